/*
 * Turns a client's file name into a short lower-case one, cutting off the path and the extension
 * before filtering character by character.
 */
#include "internal/platform/media/safe_name.hpp"

#include "internal/platform/text/ascii.hpp"

namespace platform::media {

namespace {
constexpr std::size_t kMaxLength = 64;
}

std::string SafeName(std::string_view clientName) {
  if (const std::size_t slash = clientName.find_last_of("/\\"); slash != std::string_view::npos)
    clientName.remove_prefix(slash + 1);
  // A leading dot starts no extension, so ".png" gives "png", while "a.tar.gz" loses only ".gz"
  // and gives "a-tar".
  if (const std::size_t dot = clientName.rfind('.'); dot != std::string_view::npos && dot > 0)
    clientName = clientName.substr(0, dot);

  std::string name;
  for (char ch : clientName) {
    if (name.size() == kMaxLength) break;
    ch = text::LowerAscii(ch);
    const bool kept = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    if (kept) {
      name += ch;
    } else if (!name.empty() && name.back() != '-') {
      name += '-';
    }
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name;
}

}  // namespace platform::media
