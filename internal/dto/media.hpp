#pragma once

#include <cstdint>
#include <string>

namespace blog::dto {

// One picture of the media library for the administration pages.
struct MediaDTO {
  std::int64_t ID = 0;
  std::string Name;
  std::string Address;  // /media/<id>-<name>.<extension>
  std::string MediaType;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::string Size;      // in words: 12,5 КБ
  std::string Markdown;  // a snippet that shows the picture in a Markdown article
  std::string HTML;      // the same for an HTML article
};

}  // namespace blog::dto
