/*
 * Builds the addresses of pictures and their copies, and the media library's records with Markdown
 * and HTML ready to paste. An address is computed from the record alone, so a changed name or type
 * changes it too. The name is inserted as it stands, in the address and in the markup, and has to
 * fit both already.
 */
#include "internal/mapper/media.hpp"

#include <cstdio>

namespace blog::mapper {

namespace {

// JPEG is the exception because its subtype is not its extension: "image/jpeg" gives "jpg", but
// "image/png" loses its first six characters and gives "png". That result points into `mediaType`
// and is valid only as long as its text.
std::string_view ExtensionOf(std::string_view mediaType) {
  if (mediaType == "image/jpeg") return "jpg";
  if (mediaType.starts_with("image/")) return mediaType.substr(6);
  return "bin";
}

// Bytes for people: 512 Б, 12,5 КБ, 3,2 МБ.
std::string SizeInWords(std::int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " Б";
  // 12800 / 1024 = 12.5, which is under 1024 and prints as "12,5 КБ". МБ is the largest unit, so 2
  // GiB reads "2048,0 МБ".
  double amount = static_cast<double>(bytes) / 1024;
  std::string_view unit = " КБ";
  if (amount >= 1024) {
    amount /= 1024;
    unit = " МБ";
  }
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.1f", amount);
  std::string text = digits;
  // printf follows the locale's decimal sign; where that is a comma already, no dot is found and
  // the text stays.
  if (const std::size_t dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
  return text + std::string(unit);
}

std::string VariantLabel(const models::MediaVariant& v) {
  std::string format = v.MediaType == "image/avif"   ? "AVIF"
                       : v.MediaType == "image/webp" ? "WebP"
                                                     : "JPEG";
  const std::string size = std::to_string(v.Width) + "×" + std::to_string(v.Height);
  if (v.Purpose == models::kCoverVariant) return "обложка " + format + " " + size;
  return format + " " + size;
}

}  // namespace

std::string MediaAddress(const models::Media& m) {
  return "/media/" + std::to_string(m.ID) + "-" + m.Name + "." +
         std::string(ExtensionOf(m.MediaType));
}

std::string MediaVariantAddress(const models::Media& m, const models::MediaVariant& v) {
  const std::string base = "/media/" + std::to_string(m.ID) + "-" + m.Name + ".";
  // A cover's address carries no width, so a picture has just one; other copies differ by width
  // and type, as in 7-cat.640.webp.
  if (v.Purpose == models::kCoverVariant) return base + "cover.jpg";
  return base + std::to_string(v.Width) + "." + std::string(ExtensionOf(v.MediaType));
}

std::vector<dto::MediaDTO> ConvertMediaModelsToDTO(
    const std::vector<models::Media>& m, const std::vector<models::MediaVariant>& variants) {
  std::vector<dto::MediaDTO> out;
  out.reserve(m.size());
  for (const models::Media& media : m) {
    const std::string address = MediaAddress(media);
    out.push_back({
        .ID = media.ID,
        .Name = media.Name,
        .Address = address,
        .MediaType = media.MediaType,
        .Width = media.Width,
        .Height = media.Height,
        .Size = SizeInWords(media.Size),
        .Markdown = "![" + media.Name + "](" + address + ")",
        .HTML = "<img src=\"" + address + "\" alt=\"\" width=\"" + std::to_string(media.Width) +
                "\" height=\"" + std::to_string(media.Height) + "\">",
        .Variants = {},
        .Responsive = {},
    });
    // Scans all of `variants` for each picture, so they need no grouping and keep their order. A
    // copy whose picture is not in `m` is left out.
    for (const models::MediaVariant& v : variants) {
      if (v.MediaID != media.ID) continue;
      out.back().Variants.push_back({.Address = MediaVariantAddress(media, v),
                                     .Label = VariantLabel(v),
                                     .Size = SizeInWords(v.Size)});
    }
  }
  return out;
}

}  // namespace blog::mapper
