#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "internal/interfaces/clock.hpp"

namespace blog::visibility {

// The one rule of which articles readers see now. Without scheduled publishing every active
// article shows; with it (SCHEDULED_PUBLISHING=on) an active article shows once its
// publication time, read as UTC like every stored time, has come. The SQL form of the same rule
// is repositories::PublicArticles; pages, feeds, the sitemap, search and anything else that
// shows articles to readers go through one of the two.
class Visibility {
 public:
  // Every active article, whatever the time.
  Visibility() = default;
  Visibility(bool scheduled, std::shared_ptr<const IClock> clock)
      : scheduled_(scheduled), clock_(std::move(clock)) {}

  bool Scheduled() const { return scheduled_ && clock_; }

  // `publishTime` as stored ("YYYY-MM-DD HH:MM:SS"); one that does not parse counts as come.
  bool IsPublic(bool isActive, std::string_view publishTime) const;
  // Active, and its time still ahead: hidden until then.
  bool IsScheduled(bool isActive, std::string_view publishTime) const;

  // The time now as the database stores times: "YYYY-MM-DD HH:MM:SS" in UTC.
  std::string Now() const;

 private:
  bool scheduled_ = false;
  std::shared_ptr<const IClock> clock_;
};

}  // namespace blog::visibility
