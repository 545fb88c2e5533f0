#pragma once

#include <functional>
#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/template/tree.hpp"

namespace platform::tmpl {

// Gives the id of a function name (stored in Operand::func), or -1 when none has that name.
using FuncResolver = std::function<int(std::string_view)>;

// Parses the text of the template `name`. Calling an unknown function is a parse error, as
// is any syntax error. Error texts read "template: <name>:<line>: <what>".
Result<Tree> Parse(std::string_view name, std::string_view text, const FuncResolver& resolve);

}  // namespace platform::tmpl
