#pragma once

#include <functional>

namespace platform::http {

class Context;

// What a layer would do with a request, judged from its head before the body is read. The
// server asks the layers in route order, for a request that announces a body: when one refuses
// it, the request is answered right away (through the walk as usual, with an empty body), its
// body is never read, and the connection closes.
enum class HeadVerdict {
  kMayAnswer,  // it may answer the request itself, or cannot tell without the body
  kPasses,     // it passes the request on
  kRefuses,    // it answers the request itself, without looking at the body
};

using HeadCheck = std::function<HeadVerdict(const Context&)>;

// For a layer that never answers a request itself.
HeadCheck PassesOn();

}  // namespace platform::http
