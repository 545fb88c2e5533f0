/*
 * Judges from a request's head alone whether a layer would refuse it. RefusesByHead wraps the head
 * in a Context with a stub walk and goes through the routes of its method in order until one
 * settles the answer.
 */
#include "internal/platform/http/head_check.hpp"

#include "internal/platform/http/app.hpp"

namespace platform::http {

namespace {

// The head is only looked at: nothing runs the rest of the walk.
class NoWalk final : public RouteWalk {
 public:
  platform::Error Next(Context&) override { return platform::Error("head check: no walk"); }
  std::string_view Param(std::string_view) const override { return {}; }
};

}  // namespace

HeadCheck PassesOn() {
  return [](const Context&) { return HeadVerdict::kPasses; };
}

bool App::RefusesByHead(const Request& head) const {
  NoWalk walk;
  Context ctx(head, nullptr, walk, {}, config_.trustedProxy);
  if (!ctx.KnownMethod()) return false;
  Params params;
  for (std::size_t index : byMethod_[static_cast<std::size_t>(*ctx.KnownMethod())]) {
    const Route& route = routes_[index];
    if (!route.layer) {
      // A matching endpoint ends the search, so layers listed after it have no say.
      if (MatchEndpoint(route, ctx, params)) return false;
      continue;
    }
    if (!LayerMatches(route, ctx)) continue;
    // A layer without a check counts as kMayAnswer, which also ends the search with false.
    HeadVerdict verdict = route.headCheck ? route.headCheck(ctx) : HeadVerdict::kMayAnswer;
    if (verdict != HeadVerdict::kPasses) return verdict == HeadVerdict::kRefuses;
  }
  return false;
}

}  // namespace platform::http
