#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/helpers/visibility/visibility.hpp"
#include "internal/platform/mysql/param.hpp"

namespace blog::repositories {

// The SQL form of visibility::Visibility, the one rule of which articles readers see now:
//
//   const std::string now = visible.Now();
//   std::vector<Param> params;
//   visible.Bind(params, now);  // where Condition("a.") stands among the placeholders
//   db->QueryList(ctx, "... WHERE " + visible.Condition("a.") + " ...", params, ...);
//
// Without scheduled publishing the condition is the statement's "is_active = 1" as it always
// was, and binds nothing.
class PublicArticles {
 public:
  explicit PublicArticles(visibility::Visibility visibility = {})
      : visibility_(std::move(visibility)) {}

  bool Scheduled() const { return visibility_.Scheduled(); }
  // "a.is_active = 1", and with scheduled publishing " AND a.publish_time <= ?" after it.
  std::string Condition(std::string_view alias = "") const {
    std::string condition = std::string(alias) + "is_active = 1";
    if (visibility_.Scheduled()) condition += " AND " + std::string(alias) + "publish_time <= ?";
    return condition;
  }
  // The time now for Bind, which must outlive the statement's call.
  std::string Now() const { return visibility_.Scheduled() ? visibility_.Now() : std::string(); }
  // Adds the parameter the condition takes, if any.
  void Bind(std::vector<platform::mysql::Param>& params, const std::string& now) const {
    if (visibility_.Scheduled()) params.emplace_back(now);
  }

 private:
  visibility::Visibility visibility_;
};

}  // namespace blog::repositories
