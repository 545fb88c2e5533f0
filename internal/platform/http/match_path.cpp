/*
 * Lowers a path's ASCII letters and cuts its trailing slashes, so "/Docs//" becomes "/docs" and
 * "//" becomes "/".
 */
#include "internal/platform/http/match_path.hpp"

#include "internal/platform/text/ascii.hpp"

namespace platform::http {

std::string MatchPathOf(std::string_view path) {
  std::string out = text::LowerAscii(path);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace platform::http
