#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// When scheduled articles come out.
class IArticleScheduleRepository {
 public:
  virtual ~IArticleScheduleRepository() = default;
  // The earliest publication time after `after` ("YYYY-MM-DD HH:MM:SS") of an active article;
  // none when no active article has one.
  virtual platform::Result<std::optional<std::string>> NextPublication(const platform::Context& ctx,
                                                                       std::string_view after) = 0;
};

}  // namespace blog
