#pragma once

#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/value/value.hpp"

namespace platform::http {

// Renders named templates; implemented over the application's template engine.
class Views {
 public:
  virtual ~Views() = default;
  virtual platform::Error Render(std::string& out, std::string_view name,
                                 const platform::Value& data, std::string_view layout) const = 0;
};

}  // namespace platform::http
