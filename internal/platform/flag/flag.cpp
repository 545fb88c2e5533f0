/*
 * Parses string options from the command line and prints their usage. String registers an option
 * and hands out a reference to its stored value; Parse later writes into that same value, so
 * options must be registered before parsing and read after it. ParseOrExit wraps Parse for a
 * program's main, returning only on success.
 */
#include "internal/platform/flag/flag.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform::flag {

FlagSet::FlagSet(std::string program) : program_(std::move(program)) {}

const std::string& FlagSet::String(std::string name, std::string default_value, std::string help) {
  // The copy comes first: braces evaluate left to right, so default_value is moved from only after
  // value has its copy.
  Option option{default_value, std::move(default_value), std::move(help)};
  return options_.insert_or_assign(std::move(name), std::move(option)).first->second.value;
}

platform::Result<Parsed> FlagSet::Parse(std::span<const std::string_view> args) {
  std::size_t i = 0;
  while (i < args.size()) {
    std::string_view arg = args[i];
    // Options end at the first argument without a dash, or at a lone "-".
    if (arg.size() < 2 || arg[0] != '-') break;
    ++i;
    if (arg == "--") break;

    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return platform::Fail(platform::Error("bad flag syntax: " + std::string(arg)));
    }
    std::string_view value;
    bool has_value = false;
    // Splits at the first '=': "-a=b=c" sets a to "b=c". "-a=" sets an empty value, which
    // has_value tells apart from a missing one.
    if (auto eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }

    auto option = options_.find(name);
    if (option == options_.end()) {
      // Reached only when the program has not registered an option of that name itself.
      if (name == "h" || name == "help") return Parsed::kHelp;
      return platform::Fail(
          platform::Error("flag provided but not defined: -" + std::string(name)));
    }
    if (!has_value) {
      if (i == args.size()) {
        return platform::Fail(platform::Error("flag needs an argument: -" + std::string(name)));
      }
      // The next argument is taken whatever it looks like: "-a -b" sets a to "-b".
      value = args[i++];
    }
    option->second.value = value;
  }
  return Parsed::kOptions;
}

void FlagSet::ParseOrExit(int argc, const char* const argv[]) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto parsed = Parse(args);
  if (parsed && *parsed == Parsed::kOptions) return;

  std::string text = parsed ? "" : parsed.error().Text() + "\n";
  text += Usage();
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  // Help exits with 0, a parse error with 2.
  std::exit(parsed ? 0 : 2);
}

std::string FlagSet::Usage() const {
  std::string text = "Usage of " + program_ + ":\n";
  for (const auto& [name, option] : options_) {
    text += "  -" + name + " string\n    \t" + option.help;
    if (!option.default_value.empty()) text += " (default \"" + option.default_value + "\")";
    text += "\n";
  }
  return text;
}

}  // namespace platform::flag
