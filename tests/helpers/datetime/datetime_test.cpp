/*
 * Checks the date helpers in both directions: stored text is parsed into a UTC time point, and
 * time points are written as Russian words, form dates or RFC 3339. Most tests walk a table of
 * inputs and expected results, with At building the expected time points independently of the
 * parser. The last test covers a separate check, IsRealDay, which takes a much wider range of
 * spellings than ParseDateTime does.
 */
#include "internal/helpers/datetime/datetime.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace blog::datetime {
namespace {

using namespace std::chrono;

// Adds the clock fields to a sys_days date, so the result is UTC whatever the process's zone.
// Whole seconds and the fraction stay in separate members: 10:00:00.5 is the second 10:00:00 plus
// 500'000'000 ns. The fields are summed without range checks, so callers pass real dates and
// times.
TimePoint At(int y, unsigned mo, unsigned d, int h, int mi, int s, std::int64_t ns = 0) {
  return {.seconds = sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s},
          .subsecond = nanoseconds{ns}};
}

struct ParseCase {
  std::string text;
  std::optional<TimePoint> want;  // nullopt: refused
};

TEST(DateTimeParse, AcceptsExactlyTheStoredFormAsUtc) {
  // The upper group is accepted, the lower one refused. The hour may have one digit, but month,
  // day, minute and second need two. A fraction may follow a dot or a comma, and digits past the
  // ninth are cut, not rounded: .1234567891 becomes 123'456'789 ns. A bare date, a T separator, a
  // zone suffix or extra blanks are all refused.
  const ParseCase cases[] = {
      {"2021-03-05 00:00:00", At(2021, 3, 5, 0, 0, 0)},
      {"2021-12-31 23:59:59", At(2021, 12, 31, 23, 59, 59)},
      {"2020-02-29 12:30:45", At(2020, 2, 29, 12, 30, 45)},
      {"2021-03-05 7:05:09", At(2021, 3, 5, 7, 5, 9)},
      {"2021-03-05 10:00:00.5", At(2021, 3, 5, 10, 0, 0, 500'000'000)},
      {"2021-03-05 10:00:00,25", At(2021, 3, 5, 10, 0, 0, 250'000'000)},
      {"2021-03-05 10:00:00.123456789", At(2021, 3, 5, 10, 0, 0, 123'456'789)},
      {"2021-03-05 10:00:00.1234567891", At(2021, 3, 5, 10, 0, 0, 123'456'789)},
      {"0001-01-01 00:00:00", At(1, 1, 1, 0, 0, 0)},
      {"1000-01-01 00:00:00", At(1000, 1, 1, 0, 0, 0)},
      {"9999-12-31 23:59:59.999999999", At(9999, 12, 31, 23, 59, 59, 999'999'999)},

      {"2021-02-29 00:00:00", std::nullopt},
      {"2021-04-31 00:00:00", std::nullopt},
      {"0000-00-00 00:00:00", std::nullopt},
      {"2021-13-01 00:00:00", std::nullopt},
      {"2021-03-05", std::nullopt},
      {"2021-03-05T10:00:00", std::nullopt},
      {"2021-03-05 24:00:00", std::nullopt},
      {"2021-03-05 10:60:00", std::nullopt},
      {"2021-03-05 10:00:60", std::nullopt},
      {"2021-03-05 010:00:00", std::nullopt},
      {"2021-03-05 10:0:00", std::nullopt},
      {"2021-3-05 10:00:00", std::nullopt},
      {"2021-03-05 10:00:00.", std::nullopt},
      {"2021-03-05 10:00:00Z", std::nullopt},
      {" 2021-03-05 10:00:00", std::nullopt},
      {"2021-03-05 10:00:00 ", std::nullopt},
      {"2021-03-05  10:00:00", std::nullopt},
      {"+021-03-05 10:00:00", std::nullopt},
      {"2021-03-05 -1:00:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = ParseDateTime(c.text);
    if (c.want) {
      ASSERT_TRUE(got.has_value()) << got.error().Text();
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got.has_value());
      // The error has to quote the refused text exactly, so a bad row can be found from the
      // message. For the empty input this means a pair of quotes with nothing between them.
      EXPECT_NE(got.error().Text().find('"' + c.text + '"'), std::string::npos)
          << got.error().Text();
    }
  }
}

TEST(DateTimeFormat, WordsAndFormDates) {
  struct Case {
    TimePoint t;
    std::string words, form;
  };
  // The rows sit on the edges of a day and a year: one nanosecond before midnight must still be 31
  // December. The day is written without a leading zero in words and with one in the form date,
  // while the year is padded to four digits in both, as 987 shows.
  const Case cases[] = {
      {At(2021, 3, 5, 0, 0, 0), "5 марта 2021", "2021-03-05"},
      {At(2021, 12, 31, 23, 59, 59, 999'999'999), "31 декабря 2021", "2021-12-31"},
      {At(1999, 12, 31, 12, 0, 0), "31 декабря 1999", "1999-12-31"},
      {At(2021, 1, 10, 0, 0, 0), "10 января 2021", "2021-01-10"},
      {At(987, 5, 1, 0, 0, 0), "1 мая 0987", "0987-05-01"},
      {At(9999, 12, 31, 23, 59, 59), "31 декабря 9999", "9999-12-31"},
  };
  // Far zones on both sides of UTC: the texts must not move to a neighbouring day.
  for (const char* tz : {"UTC0", "<+14>-14", "<-12>12"}) {
    // POSIX zone strings count west of UTC as positive, so "<+14>-14" is fourteen hours ahead and
    // "<-12>12" twelve hours behind. TZ belongs to the whole process and keeps its last value
    // after the loop.
    ASSERT_EQ(setenv("TZ", tz, 1), 0);
    tzset();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(tz) + " " + c.form);
      EXPECT_EQ(FormatDateStr(c.t), c.words);
      EXPECT_EQ(FormatDateForm(c.t), c.form);
    }
  }
}

TEST(DateTimeMonth, GenitiveNamesForTwoDigitMonthsOnly) {
  const char* names[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                         "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
  for (int m = 1; m <= 12; ++m) {
    // The function takes the month as two-digit text, so 3 is passed as "03" and must match
    // names[2].
    const std::string text = (m < 10 ? "0" : "") + std::to_string(m);
    EXPECT_EQ(getMonthStr(text), names[m - 1]) << text;
  }
  // Text that is not exactly "01" to "12" gives an empty string, with no error to test for.
  for (const char* other : {"", "00", "13", "1", "3", "003", " 3", "1a", "-1"}) {
    EXPECT_EQ(getMonthStr(other), "") << other;
  }
}

TEST(DateTimeMachine, Rfc3339AndWordsReadBack) {
  auto t = ParseDateTime("2021-03-05 7:08:09.5");
  ASSERT_TRUE(t) << t.error().Text();
  // The output has whole seconds only, so the .5 is dropped, and the one-digit hour 7 is padded to
  // 07.
  EXPECT_EQ(FormatRfc3339(*t), "2021-03-05T07:08:09Z");
  auto old = ParseDateTime("0999-12-31 23:59:59");
  ASSERT_TRUE(old);
  EXPECT_EQ(FormatRfc3339(*old), "0999-12-31T23:59:59Z");

  EXPECT_EQ(DateStrToForm("5 марта 2021"), "2021-03-05");
  EXPECT_EQ(DateStrToForm("31 декабря 1999"), "1999-12-31");
  // Each text breaks one part of the pattern: a missing year, a month in the wrong case, a
  // three-digit or non-numeric day, a two-digit year, a doubled space. All give an empty string.
  for (const char* bad : {"", "5 марта", "5 март 2021", "123 марта 2021", "5 марта 21",
                          "x марта 2021", "5  марта 2021"}) {
    EXPECT_EQ(DateStrToForm(bad), "") << bad;
  }
}

}  // namespace
}  // namespace blog::datetime

namespace blog::datetime {
namespace {

TEST(DateTimeRealDay, TheFormsTheDatabaseReadsAsADayThatExists) {
  // Slashes, dots, undivided digits, two-digit years, blanks at the ends and an hour alone are
  // accepted. 2000 is a leap year because 400 divides it; 1900 in the refused list is not.
  for (const char* day : {"2025-03-05", "2025-1-5", "2025/03/05", "2025.3.5", " 2025-03-05 ",
                          "20250305", "250305", "25-3-5", "2024-02-29", "2000-02-29",
                          "2025-03-05 10:00:00", "2025-03-05T23:59:59.5", "2025-03-05 7"}) {
    EXPECT_TRUE(IsRealDay(day)) << day;
  }
  // The calendar is checked in the undivided form too, so 20250230 fails like 2025-02-30. A valid
  // day is also refused when the time after it is out of range.
  for (const char* no : {"", "bad", "2025-02-30", "2025-13-01", "2025-00-10", "2025-01-00",
                         "1900-02-29", "2025-02-29", "05.03.2024", "2025--03-05", "12025-03-05",
                         "2025-03-05x", "2025-03-05 24:00", "2025-03-05 10:60",
                         "2025-03-05 10:00:60", "20250230"}) {
    EXPECT_FALSE(IsRealDay(no)) << no;
  }
}

}  // namespace
}  // namespace blog::datetime
