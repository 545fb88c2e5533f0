#pragma once

#include <cstdint>
#include <string>

namespace blog::models {

// One stored tag. The display name is the field "Tag" to templates and forms; C++ does not
// allow a member to share its class's name, so here it is Name.
struct Tag {
  std::int64_t ID = 0;
  std::string Name;
  std::string URL;
};

}  // namespace blog::models
