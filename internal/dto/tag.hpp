#pragma once

#include <cstdint>
#include <string>

namespace blog::dto {

// One tag for a page.
struct TagDTO {
  std::int64_t ID = 0;
  std::string URL;
  std::string Tag;
};

}  // namespace blog::dto
