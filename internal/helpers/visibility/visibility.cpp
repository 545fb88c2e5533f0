/*
 * Decides whether an article is shown now, from its active flag and stored publication time, and
 * gives the current time in the stored form. IsPublic rests on IsScheduled, so an active article
 * is in one state or the other.
 */
#include "internal/helpers/visibility/visibility.hpp"

#include <cstdio>

#include "internal/helpers/datetime/datetime.hpp"

namespace blog::visibility {

bool Visibility::IsScheduled(bool isActive, std::string_view publishTime) const {
  // Scheduled() also confirms that clock_ is set, so it must come before the clock is read below.
  if (!isActive || !Scheduled()) return false;
  auto at = datetime::ParseDateTime(publishTime);
  // The comparison is strict: at the very second of publication the article is already public.
  return at && at->seconds > clock_->Now();
}

bool Visibility::IsPublic(bool isActive, std::string_view publishTime) const {
  return isActive && !IsScheduled(isActive, publishTime);
}

std::string Visibility::Now() const {
  const std::chrono::sys_seconds now = clock_ ? clock_->Now() : SystemClock().Now();
  // Rounding down keeps the time of day from being negative.
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day ymd(day);
  const std::chrono::hh_mm_ss time(now - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace blog::visibility
