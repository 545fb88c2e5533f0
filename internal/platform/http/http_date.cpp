/*
 * Turns seconds since the epoch into an HTTP date and back. Parsing tries three forms one after
 * another, each with a fresh cursor over the whole text, and takes a form only when every step
 * succeeded and nothing is left over; the numbers then go through one shared range check and
 * conversion. The weekday must be a known name but is not compared with the date. The current date
 * is cached per thread, so the cache needs no lock.
 */
#include "internal/platform/http/http_date.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace platform::http {

namespace {

// Sunday comes first because the formatter indexes this by the weekday's C encoding, where Sunday
// is 0.
constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A cursor over the header text; every step fails softly so a bad date is just "no date".
struct Reader {
  std::string_view s;
  // Once false it stays false and later steps consume nothing, so callers need to check it only at
  // the end.
  bool ok = true;

  void Literal(std::string_view lit) {
    if (ok && s.starts_with(lit)) {
      s.remove_prefix(lit.size());
    } else {
      ok = false;
    }
  }
  int Digits(std::size_t min, std::size_t max) {
    int value = 0;
    std::size_t n = 0;
    while (ok && n < max && n < s.size() && s[n] >= '0' && s[n] <= '9') {
      value = value * 10 + (s[n] - '0');
      ++n;
    }
    if (n < min) ok = false;
    if (ok) s.remove_prefix(n);
    return value;
  }
  // Counts from 0 for January; ToEpoch adds the 1 back.
  int Month() {
    for (std::size_t i = 0; ok && i < kMonths.size(); ++i) {
      if (s.starts_with(kMonths[i])) {
        s.remove_prefix(3);
        return static_cast<int>(i);
      }
    }
    ok = false;
    return 0;
  }
  template <std::size_t N>
  void OneOf(const std::array<std::string_view, N>& words) {
    for (std::string_view w : words) {
      if (ok && s.starts_with(w)) {
        s.remove_prefix(w.size());
        return;
      }
    }
    ok = false;
  }
  void Time(int& h, int& m, int& sec) {
    h = Digits(2, 2);
    Literal(":");
    m = Digits(2, 2);
    Literal(":");
    sec = Digits(2, 2);
  }
};

std::optional<std::int64_t> ToEpoch(int year, int month, int day, int h, int m, int s) {
  // Second 60 is let through for leap seconds and comes out as the first second of the next
  // minute.
  if (month < 0 || month > 11 || day < 1 || day > 31 || h > 23 || m > 59 || s > 60) {
    return std::nullopt;
  }
  using namespace std::chrono;
  year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month + 1)),
                     std::chrono::day(static_cast<unsigned>(day))};
  // Catches days that the month lacks, such as 31 April or 29 February 1995.
  if (!ymd.ok()) return std::nullopt;
  std::int64_t days = sys_days(ymd).time_since_epoch().count();
  // 06 Nov 1994 08:49:37 gives 9075 * 86400 + 31777 = 784111777.
  return days * 86400 + h * 3600 + m * 60 + s;
}

}  // namespace

std::string FormatHttpDate(std::int64_t seconds) {
  using namespace std::chrono;
  sys_seconds t{std::chrono::seconds(seconds)};
  // Rounds down rather than toward zero, so that -1 becomes 23:59:59 on 31 Dec 1969 and the time
  // of day is not negative.
  sys_days day = floor<days>(t);
  year_month_day ymd{day};
  hh_mm_ss hms{t - day};
  weekday wd{day};
  char out[40];
  std::snprintf(out, sizeof out, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                kDays[wd.c_encoding()].data(), static_cast<unsigned>(ymd.day()),
                kMonths[static_cast<unsigned>(ymd.month()) - 1].data(),
                static_cast<int>(ymd.year()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
  return out;
}

std::optional<std::int64_t> ParseHttpDate(std::string_view text) {
  int h = 0, m = 0, s = 0;
  {  // Sun, 06 Nov 1994 08:49:37 GMT
    Reader r{text};
    r.OneOf(kDays);
    r.Literal(", ");
    int day = r.Digits(2, 2);
    r.Literal(" ");
    int month = r.Month();
    r.Literal(" ");
    int year = r.Digits(4, 4);
    r.Literal(" ");
    r.Time(h, m, s);
    r.Literal(" GMT");
    // "Sunday, ..." has failed by now: after "Sun" comes "day" instead of ", ", so the next form
    // gets its turn.
    if (r.ok && r.s.empty()) return ToEpoch(year, month, day, h, m, s);
  }
  {  // Sunday, 06-Nov-94 08:49:37 GMT
    Reader r{text};
    r.OneOf(kLongDays);
    r.Literal(", ");
    int day = r.Digits(2, 2);
    r.Literal("-");
    int month = r.Month();
    r.Literal("-");
    int year = r.Digits(2, 2);
    r.Literal(" ");
    r.Time(h, m, s);
    r.Literal(" GMT");
    // 94 becomes 1994 and 69 becomes 2069.
    year += year < 70 ? 2000 : 1900;
    if (r.ok && r.s.empty()) return ToEpoch(year, month, day, h, m, s);
  }
  {  // Sun Nov  6 08:49:37 1994
    Reader r{text};
    r.OneOf(kDays);
    r.Literal(" ");
    int month = r.Month();
    r.Literal(" ");
    // A one-digit day is padded with a second blank, as in "Nov  6".
    if (r.ok && r.s.starts_with(' ')) r.s.remove_prefix(1);
    int day = r.Digits(1, 2);
    r.Literal(" ");
    r.Time(h, m, s);
    r.Literal(" ");
    int year = r.Digits(4, 4);
    if (r.ok && r.s.empty()) return ToEpoch(year, month, day, h, m, s);
  }
  return std::nullopt;
}

// The string behind the reference is rewritten by a later call on the same thread once the second
// has changed, so copy it to keep it.
const std::string& CurrentHttpDate() {
  thread_local std::int64_t second = -1;
  thread_local std::string text;
  std::int64_t now = std::time(nullptr);
  if (now != second) {
    second = now;
    text = FormatHttpDate(now);
  }
  return text;
}

}  // namespace platform::http
