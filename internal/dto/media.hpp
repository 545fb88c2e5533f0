#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blog::dto {

// One copy of a picture, for the media library's page.
struct MediaVariantDTO {
  std::string Address;
  std::string Label;  // AVIF 960×1280, обложка JPEG 1200×630
  std::string Size;   // in words: 12,5 КБ
};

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
  std::vector<MediaVariantDTO> Variants;
  std::string Responsive;  // the HTML snippet as a <picture> of its copies
};

}  // namespace blog::dto
