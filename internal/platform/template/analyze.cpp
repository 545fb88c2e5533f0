#include <set>

#include "internal/platform/template/set.hpp"

namespace platform::tmpl {

namespace {

class Analyzer {
 public:
  explicit Analyzer(Set& set) : set_(set) {}

  Result<const Instance*> InstanceFor(Template& t, const Context& start) {
    for (const auto& i : t.instances) {
      if (i->start != start) continue;
      if (i->error) return Fail(i->error);
      return i.get();  // done, or a recursive call still being analysed
    }
    auto owned = std::make_unique<Instance>();
    Instance& inst = *owned;
    inst.tree = &t.tree;
    inst.start = start;
    inst.slots.resize(static_cast<std::size_t>(t.tree.slots));
    t.instances.push_back(std::move(owned));
    auto end = Walk(t.tree, t.tree.nodes, start, inst);
    if (end && recursed_.contains(&inst) && *end != start) {
      end = Fail(Error("template: " + t.tree.name + ": calls itself but does not end in " +
                       Describe(start)));
    }
    inst.done = true;
    if (!end) {
      inst.error = end.error();
      return Fail(inst.error);
    }
    inst.end = *end;
    return &inst;
  }

  const std::set<Context>& EmbedContexts() const { return embeds_; }

 private:
  Error At(const Tree& tree, int line, const Error& e) {
    return Error("template: " + tree.name + ":" + std::to_string(line) + ": " + e.Text());
  }

  Result<Context> Walk(const Tree& tree, const std::vector<Node>& nodes, Context c,
                       Instance& inst) {
    for (const Node& n : nodes) {
      switch (n.kind) {
        case Node::Kind::Text: {
          auto next = Advance(c, n.text);
          if (!next) return Fail(At(tree, n.line, next.error()));
          c = *next;
          break;
        }
        case Node::Kind::Action: {
          if (n.slot < 0) break;  // a variable assignment prints nothing
          auto e = EscapingFor(c);
          if (!e) return Fail(At(tree, n.line, e.error()));
          inst.slots[static_cast<std::size_t>(n.slot)].escaping = *e;
          break;
        }
        case Node::Kind::If:
        case Node::Kind::With: {
          auto body = Walk(tree, n.body, c, inst);
          if (!body) return body;
          auto alt = Walk(tree, n.alt, c, inst);
          if (!alt) return alt;
          auto joined = Join(*body, *alt);
          if (!joined) return Fail(At(tree, n.line, joined.error()));
          c = *joined;
          break;
        }
        case Node::Kind::Range: {
          auto next = WalkRange(tree, n, c, inst);
          if (!next) return next;
          c = *next;
          break;
        }
        case Node::Kind::Template: {
          auto next = WalkCall(tree, n, c, inst);
          if (!next) return next;
          c = *next;
          break;
        }
        case Node::Kind::Embed:
          inst.slots[static_cast<std::size_t>(n.slot)].embed = c;
          embeds_.insert(c);
          // Pages may leave a "/" or a URL part meaning something else; what follows must
          // not rely on either.
          if (c.state >= State::Js && c.state <= State::JsBlockCmt) c.js = JsCtx::Unknown;
          if (c.url != UrlPart::None) c.url = UrlPart::Unknown;
          break;
      }
    }
    return c;
  }

  // A range: the body may run again where it ended, so it must fit both where it starts and
  // where it ends.
  Result<Context> WalkRange(const Tree& tree, const Node& n, Context c, Instance& inst) {
    auto body = Walk(tree, n.body, c, inst);
    if (!body) return body;
    auto loop = Join(c, *body);
    if (!loop) return Fail(At(tree, n.line, loop.error()));
    if (*loop != c) {
      auto again = Walk(tree, n.body, *loop, inst);
      if (!again) return again;
      auto settled = Join(*loop, *again);
      if (!settled || *settled != *loop) {
        return Fail(At(tree, n.line, Error("range body changes the context on every pass")));
      }
    }
    auto alt = Walk(tree, n.alt, c, inst);
    if (!alt) return alt;
    auto joined = Join(*loop, *alt);
    if (!joined) return Fail(At(tree, n.line, joined.error()));
    return *joined;
  }

  // A template called in context `c`; the context where it ends. A call that recurses goes on
  // in `c`, where the recursing template must then end.
  Result<Context> WalkCall(const Tree& tree, const Node& n, Context c, Instance& inst) {
    auto callee = set_.templates.find(n.text);
    if (callee == set_.templates.end()) {
      return Fail(At(tree, n.line, Error("no such template \"" + n.text + "\"")));
    }
    auto called = InstanceFor(callee->second, c);
    if (!called) return Fail(called.error());
    inst.slots[static_cast<std::size_t>(n.slot)].call = *called;
    if ((*called)->done) return (*called)->end;
    recursed_.insert(*called);
    return c;
  }

  Set& set_;
  std::set<Context> embeds_;
  std::set<const Instance*> recursed_;
};

}  // namespace

Error Analyze(Set& set, const std::vector<std::string>& order) {
  Analyzer a(set);
  Error first;
  for (const std::string& name : order) {
    auto r = a.InstanceFor(set.templates.find(name)->second, Context{});
    if (!r && !first) first = r.error();
  }
  // A page runs where its layout embeds it; pages embedded elsewhere than in element text
  // are analysed for that place too. Errors there surface when such a page is rendered.
  std::set<Context> done = {Context{}};
  for (int round = 0; round < 8; ++round) {
    std::set<Context> todo;
    for (const Context& c : a.EmbedContexts()) {
      if (!done.contains(c)) todo.insert(c);
    }
    if (todo.empty()) break;
    for (const Context& c : todo) {
      for (const std::string& name : order)
        (void)a.InstanceFor(set.templates.find(name)->second, c);
      done.insert(c);
    }
  }
  return first;
}

}  // namespace platform::tmpl
