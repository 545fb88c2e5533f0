/*
 * Loads named templates from a directory or from memory, analyses them as one set, and renders a
 * page together with a layout. Functions belong before loading, because Parse is given Resolve to
 * look up their names. Loading happens once, and Render then only reads the shared set.
 */
#include "internal/platform/template/engine.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "internal/platform/template/parse.hpp"
#include "internal/platform/template/set.hpp"

namespace platform::tmpl {

namespace fs = std::filesystem;

struct Engine::Impl {
  std::string dir;
  std::string extension;
  Set set;
  std::vector<std::string> order;  // template names in load order
  bool loaded = false;

  // Returns the function's id, or -1 if the name is unknown. Registered functions are looked up
  // first, so one named "len" hides the built-in. A built-in's id is its position in the list
  // ("len" 0, "eq" 2), so the order matters.
  int Resolve(std::string_view name) const {
    static constexpr std::array<std::string_view, kFirstUserFunc> kBuiltins = {
        "len", "index", "eq", "ne", "lt", "le", "gt", "ge", "and", "or", "not"};
    if (auto it = set.funcIds.find(name); it != set.funcIds.end()) return it->second;
    auto b = std::find(kBuiltins.begin(), kBuiltins.end(), name);
    return b == kBuiltins.end() ? -1 : static_cast<int>(b - kBuiltins.begin());
  }

  // Parses before touching the set, so a failed parse leaves an earlier template of that name in
  // place. Adding a name again replaces its tree but keeps its first place in `order`.
  Error Add(const std::string& name, std::string_view text) {
    auto tree = Parse(name, text, [this](std::string_view f) { return Resolve(f); });
    if (!tree) return tree.error();
    Template& t = set.templates[name];
    t.tree = std::move(*tree);
    t.instances.clear();
    if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
    return {};
  }

  // Reads the templates under `root`, entries of each directory in lexical order.
  Error Walk(const fs::path& root, const std::string& prefix) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(root, ec);
    if (ec) return Error("template: cannot read directory " + root.string() + ": " + ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec)
        return Error("template: cannot read directory " + root.string() + ": " + ec.message());
      entries.push_back(*it);
    }
    // directory_iterator gives no fixed order; sorting makes the load order repeatable.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.path().filename().string() < b.path().filename().string();
    });
    for (const auto& entry : entries) {
      const std::string file = entry.path().filename().string();
      if (entry.is_directory(ec)) {
        if (Error e = Walk(entry.path(), prefix + file + "/")) return e;
        continue;
      }
      if (file.size() < extension.size() || !file.ends_with(extension)) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      // Tests the file stream, not `text`: an empty file sets the fail bit only on `text`, so it
      // loads as an empty template.
      if (!in || in.bad()) {
        return Error("template: cannot read " + entry.path().string() + ": " +
                     std::error_code(errno, std::generic_category()).message());
      }
      // With extension ".html", "user/list.html" becomes "user/list".
      std::string name = prefix + file.substr(0, file.size() - extension.size());
      if (Error e = Add(name, text.view())) return e;
    }
    return {};
  }
};

Engine::Engine(std::string dir, std::string extension) : impl_(std::make_unique<Impl>()) {
  impl_->dir = std::move(dir);
  impl_->extension = std::move(extension);
}

Engine::~Engine() = default;

namespace {

void Register(Set& set, std::string name, Func f) {
  auto [it, added] = set.funcIds.try_emplace(std::move(name), 0);
  if (added) {
    // Ids follow the built-ins: the third function added gets kFirstUserFunc + 2 and sits at
    // funcs[2]. Registering a name again replaces the function under the same id.
    it->second = kFirstUserFunc + static_cast<int>(set.funcs.size());
    set.funcs.push_back(std::move(f));
  } else {
    set.funcs[static_cast<std::size_t>(it->second - kFirstUserFunc)] = std::move(f);
  }
}

}  // namespace

void Engine::AddFunc(std::string name, Function f) {
  Register(impl_->set, std::move(name), Func{std::move(f), false});
}

void Engine::AddMarkupFunc(std::string name) {
  // Only the flag is set; the callable stays empty.
  Register(impl_->set, std::move(name), Func{{}, true});
}

Error Engine::Load() {
  if (impl_->loaded) return {};
  // Set before the work and shared with LoadTexts, so whichever runs first is the only load, even
  // if it fails.
  impl_->loaded = true;
  Error walked = impl_->Walk(impl_->dir, "");
  // Analysis also runs after a failed walk, over the templates added so far; the walk's error
  // takes precedence.
  Error analysed = Analyze(impl_->set, impl_->order);
  return walked ? walked : analysed;
}

Error Engine::LoadTexts(const std::vector<std::pair<std::string, std::string>>& templates) {
  if (impl_->loaded) return {};
  impl_->loaded = true;
  Error parsed;
  for (const auto& [name, text] : templates) {
    // Stops at the first text that fails to parse; the ones before it stay in the set.
    if ((parsed = impl_->Add(name, text))) break;
  }
  Error analysed = Analyze(impl_->set, impl_->order);
  return parsed ? parsed : analysed;
}

Error Engine::Render(std::string& out, std::string_view name, const Value& data,
                     std::string_view layout) const {
  // Both names must exist before Execute runs, so a missing one leaves `out` untouched.
  const auto& templates = impl_->set.templates;
  auto page = templates.find(name);
  if (page == templates.end())
    return Error("render: template " + std::string(name) + " does not exist");
  auto outer = templates.find(layout);
  if (outer == templates.end())
    return Error("render: layout " + std::string(layout) + " does not exist");
  return Execute(impl_->set, out, page->second, outer->second, data);
}

}  // namespace platform::tmpl
