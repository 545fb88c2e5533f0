/*
 * Checks Parse on hand-written stat lines and ReadSelf on the running process. Fields are indexed
 * by their number, with an empty string in slot 0, so the pid stands at 1 and the name, without
 * its outer parentheses, at 2.
 */
#include "internal/platform/procstat/procstat.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace platform::procstat {
namespace {

using ::testing::ElementsAreArray;

TEST(ProcStat, FieldsStandAtTheirNumbersWhateverTheCommandNameHolds) {
  struct Case {
    const char* line;
    std::vector<std::string> want;
  };
  // The name runs from the first "(" to the last ")", so "9 (a) b (c)) R 7" yields "a) b (c)". A
  // line lacking either parenthesis yields no fields at all, not a partial list.
  const Case cases[] = {
      {"812 (app) S 1 812 812 0 -1 4194560\n",
       {"", "812", "app", "S", "1", "812", "812", "0", "-1", "4194560"}},
      {"9 (a) b (c)) R 7", {"", "9", "a) b (c)", "R", "7"}},
      {"9 ((x) y) ) Z  3", {"", "9", "(x) y) ", "Z", "3"}},
      {"9 () S", {"", "9", "", "S"}},
      {"9 (cut)", {"", "9", "cut"}},
      {"", {}},
      {"9 no name S 1", {}},
      {"9 cut) S 1", {}},
      {"9 (cut S 1", {}},
  };
  for (const Case& c : cases) EXPECT_THAT(Parse(c.line), ElementsAreArray(c.want)) << c.line;
}

TEST(ProcStat, TimesAfterANameWithBlanksAndParentheses) {
  const auto fields =
      Parse("77 (my (odd) name) S 1 2 3 4 5 6 7 8 9 10 250 31 0 0 20 0 4 0 900 1000 55");
  // Twenty-four fields plus the empty slot 0.
  ASSERT_EQ(fields.size(), 25u);
  EXPECT_EQ(fields[14], "250");  // user time
  EXPECT_EQ(fields[15], "31");   // system time
  EXPECT_EQ(fields[20], "4");    // threads
  EXPECT_EQ(fields[24], "55");   // resident pages
}

TEST(ProcStat, ReadSelfIsThisProcess) {
  const auto fields = ReadSelf();
  ASSERT_GT(fields.size(), 24u);
  EXPECT_EQ(fields[1], std::to_string(::getpid()));
  EXPECT_THAT(fields[3], ::testing::MatchesRegex("[A-Za-z]"));
}

}  // namespace
}  // namespace platform::procstat
