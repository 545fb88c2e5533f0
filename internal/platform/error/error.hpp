#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The one error value of the system. An empty Error means success. Copies share their
// identity, so a shared error (such as the database's no-rows error) is recognised with Is()
// wherever it travels, while two errors with equal texts made apart stay different.
class Error {
 public:
  Error() = default;
  explicit Error(std::string text);

  // An error that carries an HTTP status code.
  static Error Status(int code, std::string text);

  explicit operator bool() const { return impl_ != nullptr; }
  const std::string& Text() const;
  std::optional<int> StatusCode() const;

  // True when both are the very same error value (not merely equal texts).
  bool Is(const Error& other) const { return impl_ != nullptr && impl_ == other.impl_; }

 private:
  struct Impl {
    std::string text;
    std::optional<int> status;
  };
  std::shared_ptr<const Impl> impl_;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }

}  // namespace platform
