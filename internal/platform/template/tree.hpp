#pragma once

#include <memory>
#include <string>
#include <vector>

#include "internal/platform/value/value.hpp"

namespace platform::tmpl {

struct Pipeline;

// One operand of a command: `.`, `.a.b`, `$x.a`, a literal, a function name, or a
// parenthesised pipeline, each optionally followed by a chain of field names.
struct Operand {
  enum class Kind { Dot, Var, Literal, Func, Sub };
  Kind kind = Kind::Dot;
  std::string name;                 // variable ("$", "$x") or function name
  int func = -1;                    // Func: the id the engine gave the function
  std::vector<std::string> fields;  // the chain of field names after the operand
  Value literal;
  std::shared_ptr<const Pipeline> sub;
};

// A function call (first operand is a function) or a single operand, possibly with
// arguments when it ends in a method name.
struct Command {
  std::vector<Operand> args;
};

// `$a, $b := cmd | cmd | ...`; each command receives the previous result as its last argument.
struct Pipeline {
  std::vector<std::string> vars;
  bool assign = false;  // `=` rather than `:=`
  std::vector<Command> cmds;
};

struct Node {
  enum class Kind { Text, Action, If, Range, With, Template, Embed };
  Kind kind = Kind::Text;
  int line = 0;
  std::string text;  // Text: the markup; Template: the name of the called template
  Pipeline pipe;     // Action, If, Range, With, Template (may be empty for Template)
  std::vector<Node> body;
  std::vector<Node> alt;  // the else branch
  int slot = -1;          // Action, Template and Embed: index of this node's escaping decision
};

// A parsed template: its name, its nodes and the number of decision slots they use.
struct Tree {
  std::string name;
  std::vector<Node> nodes;
  int slots = 0;
};

}  // namespace platform::tmpl
