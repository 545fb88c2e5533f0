/*
 * Builds and reads the shared, immutable state behind Error; without one, Text() refers to a
 * static empty string, so its reference is valid either way.
 */
#include "internal/platform/error/error.hpp"

namespace platform {

Error::Error(std::string text) : impl_(std::make_shared<const Impl>(Impl{std::move(text), {}})) {}

Error Error::Status(int code, std::string text) {
  Error e;
  e.impl_ = std::make_shared<const Impl>(Impl{std::move(text), code});
  return e;
}

const std::string& Error::Text() const {
  static const std::string empty;
  return impl_ ? impl_->text : empty;
}

std::optional<int> Error::StatusCode() const { return impl_ ? impl_->status : std::nullopt; }

}  // namespace platform
