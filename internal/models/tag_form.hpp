#pragma once

#include <cstdint>
#include <string>

namespace blog::models {

// The tag form of the administration area.
struct TagForm {
  std::int64_t ID = 0;
  std::string Tag;
  std::string URL;
};

}  // namespace blog::models
