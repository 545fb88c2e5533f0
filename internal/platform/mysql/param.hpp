#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform::mysql {

// One statement parameter. It refers to text it does not own, so it lives no longer than the
// call it is passed to.
class Param {
 public:
  using Value = std::variant<std::monostate, std::int64_t, bool, std::string_view>;

  Param(std::nullptr_t) {}
  template <std::integral I>
  requires(!std::same_as<I, bool>) Param(I v) : value_(static_cast<std::int64_t>(v)) {}
  Param(bool v) : value_(v) {}
  Param(std::string_view v) : value_(v) {}
  Param(const std::string& v) : value_(std::string_view(v)) {}
  Param(const char* v) : value_(std::string_view(v)) {}
  // Absent goes as NULL.
  Param(const std::optional<std::string>& v) {
    if (v) value_ = std::string_view(*v);
  }

  const Value& Get() const { return value_; }

 private:
  Value value_;
};

}  // namespace platform::mysql
