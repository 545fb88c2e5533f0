#pragma once

#include <optional>
#include <string>

namespace blog::models {

// A text with a presence flag: absent stands for NULL in the database and reads as the empty
// text in view and form records. An empty text can still be present.
using OptionalText = std::optional<std::string>;

inline const std::string& TextOf(const OptionalText& t) {
  static const std::string empty;
  return t ? *t : empty;
}

}  // namespace blog::models
