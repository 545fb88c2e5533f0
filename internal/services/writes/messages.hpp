#pragma once

#include <map>
#include <string>

namespace blog::writes {

// Field key ("ArticleForm.URL") to the one Russian message shown next to the field. A save
// that returns messages wrote nothing.
using Messages = std::map<std::string, std::string>;

}  // namespace blog::writes
