/*
 * Splits a request's target into path and query once, at construction, and gives handlers ways to
 * fill the response. The raw path and query are views into the request's target, so the request
 * must outlive the context.
 */
#include "internal/platform/http/context.hpp"

#include "internal/platform/http/client_address.hpp"
#include "internal/platform/http/match_path.hpp"
#include "internal/platform/http/views.hpp"

namespace platform::http {

Context::Context(const Request& request, const Views* views, RouteWalk& walk,
                 std::span<const compress::Encoding> compression, std::string_view trustedProxy)
    : request_(request),
      views_(views),
      walk_(walk),
      compression_(compression),
      clientAddress_(http::ClientAddress(request.peer, request.headers, trustedProxy)),
      method_(ParseMethod(request.method)) {
  std::string_view target = request_.target;
  std::size_t cut = target.find_first_of("?#");
  rawPath_ = target.substr(0, cut);
  // For "/a?x=1#y" the path is "/a" and the query "x=1"; for "/a#b?c" the cut falls on "#", so the
  // query stays empty.
  if (cut != std::string_view::npos && target[cut] == '?') {
    std::string_view query = target.substr(cut + 1);
    rawQuery_ = query.substr(0, query.find('#'));
  }
  matchPath_ = MatchPathOf(rawPath_);
}

platform::Error Context::Render(std::string_view name, const platform::Value& data,
                                std::string_view layout) {
  if (!views_) return platform::Error("render: no views configured");
  std::string out;
  // Rendering into a local string keeps partial output of a failed template out of the response.
  if (platform::Error err = views_->Render(out, name, data, layout)) return err;
  response_.SetHeader("Content-Type", kTextHtml);
  response_.SetBody(std::move(out));
  return {};
}

void Context::Redirect(std::string_view location) {
  response_.SetHeader("Location", location);
  response_.SetStatus(302);
}

}  // namespace platform::http
