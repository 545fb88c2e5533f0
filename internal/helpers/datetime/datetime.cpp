/*
 * Converts between stored date texts, points in time, form fields and Russian words. Reading goes
 * through Parse, which walks the text with a Scanner and checks the ranges at the end. The
 * formatters share DateOf and AppendPadded, and getMonthStr serves both directions: FormatDateStr
 * looks a month up in it, and DateStrToForm tries all twelve months against it. The two functions
 * for publication times at the end work on text and leave forms they do not know unchanged.
 */
#include "internal/helpers/datetime/datetime.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace blog::datetime {

namespace {

using namespace std::chrono;

// A cursor over the text that reads fixed pieces and remembers nothing but its place.
class Scanner {
 public:
  // Keeps a view and no copy, so the text must outlive the scanner.
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }

  // Moves on only when the character matches, so a caller can try one separator and then another
  // at the same place.
  bool Accept(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool AtDigit() const { return pos_ < text_.size() && IsDigit(text_[pos_]); }

  // Exactly `count` decimal digits as a number.
  std::optional<int> Digits(std::size_t count) {
    // The cursor never passes the end of the text, so this unsigned subtraction cannot wrap
    // around.
    if (text_.size() - pos_ < count) return std::nullopt;
    int n = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text_[pos_ + i];
      if (!IsDigit(c)) return std::nullopt;
      n = n * 10 + (c - '0');
    }
    // The cursor moves only after every digit has been checked, so a failed read leaves it where
    // it was.
    pos_ += count;
    return n;
  }

  // One or more digits read as the fraction of a second. Digits past the ninth are below a
  // nanosecond and are read but dropped.
  std::optional<std::int64_t> FractionNanoseconds() {
    if (!AtDigit()) return std::nullopt;
    std::int64_t ns = 0;
    int used = 0;
    for (; AtDigit(); ++pos_) {
      if (used < 9) {
        ns = ns * 10 + (text_[pos_] - '0');
        ++used;
      }
    }
    // Scales a short fraction up to nanoseconds: "5" is read as 5 with one digit used, and eight
    // multiplications make it 500000000.
    for (; used < 9; ++used) ns *= 10;
    return ns;
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::optional<TimePoint> Parse(std::string_view text) {
  Scanner s(text);
  const auto y = s.Digits(4);
  if (!y || !s.Accept('-')) return std::nullopt;
  const auto mo = s.Digits(2);
  if (!mo || !s.Accept('-')) return std::nullopt;
  const auto d = s.Digits(2);
  if (!d || !s.Accept(' ')) return std::nullopt;

  // The hour may have one digit or two, so the second is read only if it is there: "9:" gives 9
  // and "17:" gives 1 * 10 + 7. A third digit fails at the colon.
  auto h = s.Digits(1);
  if (h && s.AtDigit()) {
    const auto second = s.Digits(1);
    h = *h * 10 + *second;
  }
  if (!h || !s.Accept(':')) return std::nullopt;
  const auto mi = s.Digits(2);
  if (!mi || !s.Accept(':')) return std::nullopt;
  const auto sec = s.Digits(2);
  if (!sec) return std::nullopt;

  std::int64_t ns = 0;
  // A separator must be followed by at least one digit, so "10:00:00." is refused.
  if (s.Accept('.') || s.Accept(',')) {
    const auto fraction = s.FractionNanoseconds();
    if (!fraction) return std::nullopt;
    ns = *fraction;
  }
  // Refuses whatever follows the time, a zone such as "Z" included.
  if (!s.AtEnd()) return std::nullopt;

  // The pieces were checked only as digits so far. ok() refuses month 13 or 30 February, and the
  // comparisons refuse hour 24 and a leap second written as 60.
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)},
                            day{static_cast<unsigned>(*d)}};
  if (!date.ok() || *h > 23 || *mi > 59 || *sec > 59) return std::nullopt;
  return TimePoint{.seconds = sys_days{date} + hours{*h} + minutes{*mi} + seconds{*sec},
                   .subsecond = nanoseconds{ns}};
}

// floor rounds towards the past, so a time before 1970 falls on its own day: one hour before the
// epoch is 31 December 1969, where a truncating cast would give 1 January 1970.
year_month_day DateOf(TimePoint t) { return year_month_day{floor<days>(t.seconds)}; }

// Appends `n` in decimal, padded with zeros to `width` digits.
void AppendPadded(std::string& out, int n, std::size_t width) {
  // The sign does not count towards the width: -5 at width 4 becomes "-0005".
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (n < 0) out += '-';
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

platform::Result<TimePoint> ParseDateTime(std::string_view text) {
  if (auto t = Parse(text)) return *t;
  return platform::Fail(platform::Error("cannot parse \"" + std::string(text) +
                                        "\" as a date and time of the form YYYY-MM-DD HH:MM:SS"));
}

std::string FormatDateStr(TimePoint t) {
  const year_month_day date = DateOf(t);
  std::string month;
  // getMonthStr accepts only two digits, so March has to be passed as "03". The day below stays
  // unpadded, as the words want it.
  AppendPadded(month, static_cast<int>(static_cast<unsigned>(date.month())), 2);

  std::string out = std::to_string(static_cast<unsigned>(date.day()));
  out += ' ';
  out += getMonthStr(month);
  out += ' ';
  AppendPadded(out, static_cast<int>(date.year()), 4);
  return out;
}

std::string FormatDateForm(TimePoint t) {
  const year_month_day date = DateOf(t);
  std::string out;
  AppendPadded(out, static_cast<int>(date.year()), 4);
  out += '-';
  AppendPadded(out, static_cast<int>(static_cast<unsigned>(date.month())), 2);
  out += '-';
  AppendPadded(out, static_cast<int>(static_cast<unsigned>(date.day())), 2);
  return out;
}

std::string FormatRfc3339(TimePoint t) {
  // Subtracting the floored day leaves 0 to 86399 seconds for times before 1970 too. The
  // nanoseconds are left out of the result.
  const hh_mm_ss<seconds> time(t.seconds - floor<days>(t.seconds));
  std::string out = FormatDateForm(t);
  out += 'T';
  AppendPadded(out, static_cast<int>(time.hours().count()), 2);
  out += ':';
  AppendPadded(out, static_cast<int>(time.minutes().count()), 2);
  out += ':';
  AppendPadded(out, static_cast<int>(time.seconds().count()), 2);
  out += 'Z';
  return out;
}

std::string DateStrToForm(std::string_view words) {
  const std::size_t first = words.find(' ');
  const std::size_t last = words.rfind(' ');
  // Two different spaces are needed to cut out three parts. A text with none or just one gives an
  // empty string.
  if (first == std::string_view::npos || first == last) return {};
  const std::string_view day = words.substr(0, first);
  const std::string_view name = words.substr(first + 1, last - first - 1);
  const std::string_view year = words.substr(last + 1);
  auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (day.empty() || day.size() > 2 || year.size() != 4 || !digits(day) || !digits(year)) {
    return {};
  }
  // Finds the month by comparing names, so the spelling and letter case must match the table
  // exactly. For "5 марта 2021" the loop stops at "03", and the one-digit day gets a zero:
  // "2021-03-05".
  for (int m = 1; m <= 12; ++m) {
    const std::string month = (m < 10 ? "0" : "") + std::to_string(m);
    if (getMonthStr(month) != name) continue;
    return std::string(year) + "-" + month + "-" + (day.size() == 1 ? "0" : "") + std::string(day);
  }
  return {};
}

std::string_view getMonthStr(std::string_view month) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "января", "февраля", "марта",    "апреля",  "мая",    "июня",
      "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
  // Lets "00" and "13" to "19" through, which the range check below refuses before the table is
  // indexed.
  if (month.size() != 2 || month[0] < '0' || month[0] > '1' || month[1] < '0' || month[1] > '9') {
    return {};
  }
  const int n = (month[0] - '0') * 10 + (month[1] - '0');
  if (n < 1 || n > 12) return {};
  // The view points into static storage, so it stays valid after the call.
  return kNames[n - 1];
}

}  // namespace blog::datetime

namespace blog::datetime {

std::string FormatDateTimeForm(std::string_view stored) {
  auto t = ParseDateTime(stored);
  // A failed parse is not reported: the caller gets the text back as it came.
  if (!t) return std::string(stored);
  // "2021-03-05T09:30:00Z" without its seconds and zone.
  return FormatRfc3339(*t).substr(0, 16);
}

std::string StoredPublishTime(std::string_view posted) {
  // Goes by length and does not check the digits. "2021-3-5" has 8 characters and comes back
  // unchanged.
  if (posted.size() == 10) return std::string(posted) + " 00:00:00";
  if (posted.size() == 16 && (posted[10] == 'T' || posted[10] == ' ')) {
    std::string stored(posted);
    stored[10] = ' ';
    return stored + ":00";
  }
  return std::string(posted);
}

}  // namespace blog::datetime
