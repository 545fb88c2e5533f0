/*
 * Filters requests by client address, with the same test in the handler and in the head check, so
 * both need the same list to agree.
 */
#include <memory>
#include <utility>

#include "internal/platform/http/layers.hpp"

namespace platform::http {

Handler OnlyFrom(AddressList allowed) {
  // Copies of the returned handler share this one read-only list.
  auto list = std::make_shared<const AddressList>(std::move(allowed));
  return [list](Context& ctx) -> platform::Error {
    if (!list->Empty() && !list->Contains(ctx.ClientAddress())) {
      return platform::Error::Status(404, "Not Found");
    }
    return ctx.Next();
  };
}

HeadCheck OnlyFromHeadCheck(AddressList allowed) {
  auto list = std::make_shared<const AddressList>(std::move(allowed));
  return [list](const Context& ctx) {
    return list->Empty() || list->Contains(ctx.ClientAddress()) ? HeadVerdict::kPasses
                                                                : HeadVerdict::kRefuses;
  };
}

}  // namespace platform::http
