/*
 * Answers 403 to a POST that comes from another site, before the rest of the walk runs. CrossSite
 * goes by Sec-Fetch-Site first, then Origin, then Referer; a request with none of them passes.
 */
#include <optional>

#include "internal/platform/http/layers.hpp"

namespace platform::http {

namespace {

// The host and port of an absolute URL ("https://host:port/..."); nullopt when it has none.
std::optional<std::string_view> Authority(std::string_view url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return std::nullopt;
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (rest.empty()) return std::nullopt;
  return rest;
}

// Counts as another host whenever either side is missing. Ports are compared as text, so
// "host:443" differs from "host".
bool NamesOtherHost(std::string_view url, std::string_view host) {
  std::optional<std::string_view> authority = Authority(url);
  return !authority || host.empty() || !EqualsIgnoreCase(*authority, host);
}

bool CrossSite(const Context& ctx) {
  if (ctx.Header("Sec-Fetch-Site") == "cross-site") return true;
  std::string_view host = ctx.Header("Host");
  if (std::string_view origin = ctx.Header("Origin"); !origin.empty()) {
    return origin == "null" || NamesOtherHost(origin, host);
  }
  if (std::string_view referer = ctx.Header("Referer"); !referer.empty()) {
    return NamesOtherHost(referer, host);
  }
  return false;
}

}  // namespace

Handler RefuseCrossSitePosts() {
  return [](Context& ctx) -> platform::Error {
    if (ctx.Method() != "POST" || !CrossSite(ctx)) return ctx.Next();
    Response& res = ctx.Res();
    res.SetStatus(403);
    res.SetHeader("Content-Type", kTextPlain);
    res.SetBody("Forbidden");
    return {};
  };
}

}  // namespace platform::http
