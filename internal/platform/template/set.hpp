#pragma once

// The loaded template set, shared by the loader, the escaping analysis and execution.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/platform/template/context.hpp"
#include "internal/platform/template/engine.hpp"
#include "internal/platform/template/escape.hpp"
#include "internal/platform/template/tree.hpp"

namespace platform::tmpl {

struct Instance;

// What the analysis decided for one action node of a template in one start context.
struct Slot {
  Escaping escaping;               // Action: how its value is printed
  const Instance* call = nullptr;  // Template: the callee in the context of the call
  Context embed;                   // Embed: where the page lands
};

// A template analysed for one start context.
struct Instance {
  const Tree* tree = nullptr;
  Context start;
  Context end;
  std::vector<Slot> slots;
  Error error;  // the analysis failed: rendering this instance fails with this error
  bool done = false;
};

struct Template {
  Tree tree;
  std::vector<std::unique_ptr<Instance>> instances;  // one per start context met

  const Instance* Find(const Context& start) const {
    for (const auto& i : instances) {
      if (i->start == start) return i.get();
    }
    return nullptr;
  }
};

// Function ids below kFirstUserFunc are the built-ins; user function n has id kFirstUserFunc + n.
enum Builtin : int { kLen, kIndex, kEq, kNe, kLt, kLe, kGt, kGe, kAnd, kOr, kNot, kFirstUserFunc };

struct Func {
  Function call;
  bool markup = false;  // returns its argument as trusted markup (see AddMarkupFunc)
};

struct Set {
  std::map<std::string, Template, std::less<>> templates;
  std::vector<Func> funcs;
  std::map<std::string, int, std::less<>> funcIds;
};

// Decides the escaping of every template of the set for the element-text context and for
// every context a layout embeds its page in. Returns the first error met, in `order`.
Error Analyze(Set& set, const std::vector<std::string>& order);

// Executes `layout` with `data`, its embed printing `page`.
Error Execute(const Set& set, std::string& out, const Template& page, const Template& layout,
              const Value& data);

}  // namespace platform::tmpl
