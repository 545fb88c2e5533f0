/*
 * Takes the body size from the response, or zero for head-only answers.
 */
#include "internal/platform/http/exchange.hpp"

namespace platform::http {

std::uint64_t Exchange::BodyBytes() const { return headOnly ? 0 : response.ContentLength(); }

}  // namespace platform::http
