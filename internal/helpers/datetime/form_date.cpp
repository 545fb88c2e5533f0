#include <cctype>
#include <chrono>
#include <optional>

#include "internal/helpers/datetime/datetime.hpp"

namespace blog::datetime {

namespace {

// Reads the pieces of a posted date the way the database does: numbers of one or two digits
// (four for a year) apart by any one punctuation character.
class DateReader {
 public:
  explicit DateReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }

  // A number of at least `min` and at most `max` digits.
  std::optional<int> Number(std::size_t min, std::size_t max) {
    std::size_t n = 0;
    int value = 0;
    while (n < max && pos_ + n < text_.size() && IsDigit(text_[pos_ + n]))
      value = value * 10 + (text_[pos_ + n++] - '0');
    if (n < min || (pos_ + n < text_.size() && IsDigit(text_[pos_ + n]))) return std::nullopt;
    pos_ += n;
    return value;
  }

  // Exactly `count` digits, whatever follows them.
  std::optional<int> Fixed(std::size_t count) {
    if (text_.size() - pos_ < count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!IsDigit(text_[pos_ + i])) return std::nullopt;
      value = value * 10 + (text_[pos_ + i] - '0');
    }
    pos_ += count;
    return value;
  }

  bool Punctuation() {
    if (pos_ >= text_.size() || !std::ispunct(static_cast<unsigned char>(text_[pos_])))
      return false;
    ++pos_;
    return true;
  }

  bool Accept(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  std::size_t DigitsAhead() const {
    std::size_t n = 0;
    while (pos_ + n < text_.size() && IsDigit(text_[pos_ + n])) ++n;
    return n;
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Two-digit years are those of 1970 to 2069, as the database reads them.
int FullYear(int year, bool twoDigits) {
  if (!twoDigits) return year;
  return year < 70 ? 2000 + year : 1900 + year;
}

bool IsDay(int year, int month, int day) {
  using namespace std::chrono;
  if (month < 1 || day < 1) return false;
  return year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                        std::chrono::day{static_cast<unsigned>(day)}}
      .ok();
}

// "YYYYMMDD" or "YYMMDD".
bool ReadCompactDate(DateReader& r, std::size_t digits, int& y, int& m, int& d) {
  const bool shortYear = digits == 6;
  const auto year = r.Fixed(shortYear ? 2 : 4);
  const auto month = r.Fixed(2);
  const auto day = r.Fixed(2);
  if (!year || !month || !day) return false;
  y = FullYear(*year, shortYear);
  m = *month;
  d = *day;
  return true;
}

// "Y-M-D" with a year of two or four digits and any punctuation between the parts.
bool ReadDelimitedDate(DateReader& r, std::size_t digits, int& y, int& m, int& d) {
  if (digits != 2 && digits != 4) return false;
  const auto year = r.Number(digits, digits);
  if (!year || !r.Punctuation()) return false;
  const auto month = r.Number(1, 2);
  if (!month || !r.Punctuation()) return false;
  const auto day = r.Number(1, 2);
  if (!day) return false;
  y = FullYear(*year, digits == 2);
  m = *month;
  d = *day;
  return true;
}

// " H", " H:M", " H:M:S" or " H:M:S.fraction", after a blank or a "T".
bool ReadTime(DateReader& r) {
  if (!r.Accept(' ') && !r.Accept('T')) return false;
  const auto hour = r.Number(1, 2);
  if (!hour || *hour > 23) return false;
  if (r.AtEnd()) return true;
  if (!r.Punctuation()) return false;
  const auto minute = r.Number(1, 2);
  if (!minute || *minute > 59) return false;
  if (r.AtEnd()) return true;
  if (!r.Punctuation()) return false;
  const auto second = r.Number(1, 2);
  if (!second || *second > 59) return false;
  if (r.AtEnd()) return true;
  return r.Accept('.') && r.Number(1, 6) && r.AtEnd();
}

}  // namespace

bool IsRealDay(std::string_view posted) {
  DateReader r(TrimBlanks(posted));
  const std::size_t digits = r.DigitsAhead();
  int y = 0, m = 0, d = 0;
  const bool read = digits == 8 || digits == 6 ? ReadCompactDate(r, digits, y, m, d)
                                               : ReadDelimitedDate(r, digits, y, m, d);
  if (!read || !IsDay(y, m, d)) return false;
  return r.AtEnd() || ReadTime(r);
}

}  // namespace blog::datetime
