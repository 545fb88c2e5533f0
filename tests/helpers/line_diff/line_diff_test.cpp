/*
 * Checks the line diff of two texts by writing its result out as marked lines. Shown flattens what
 * Diff returns into one string, so a case can state lines, their order and the folded stretches at
 * once. The last test reads the lines directly, as it needs only their number and two positions.
 */
#include "internal/helpers/line_diff/line_diff.hpp"

#include <gtest/gtest.h>

#include <string>

namespace blog::line_diff {
namespace {

// The diff as text: " same", "-removed", "+added", "… N".
std::string Shown(std::string_view before, std::string_view after) {
  std::string out;
  for (const Line& line : Diff(before, after)) {
    switch (line.change) {
      case Change::Same:
        out += " " + std::string(line.text) + "\n";
        break;
      case Change::Removed:
        out += "-" + std::string(line.text) + "\n";
        break;
      case Change::Added:
        out += "+" + std::string(line.text) + "\n";
        break;
      case Change::Skipped:
        out += "… " + std::to_string(line.skipped) + "\n";
        break;
    }
  }
  return out;
}

// Both ends are included.
std::string Numbered(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += std::to_string(i) + "\n";
  return out;
}

TEST(LineDiff, ShowsAShortestEditWithContext) {
  struct Case {
    std::string name;
    std::string before, after, shown;
  };
  const Case cases[] = {
      {"equal texts fold whole", "a\nb", "a\nb", "… 2\n"},
      {"a changed line", "a\nb\nc", "a\nB\nc", " a\n-b\n+B\n c\n"},
      {"added and removed", "a\nc\nd", "a\nb\nc", " a\n+b\n c\n-d\n"},
      {"from nothing", "", "a\nb", "+a\n+b\n"},
      {"to nothing", "a", "", "-a\n"},
      {"repeated lines", "x\nx\ny", "x\ny\nx\ny", " x\n+y\n x\n y\n"},
      {"far unchanged lines fold", Numbered(1, 20), Numbered(1, 9) + "ten\n" + Numbered(11, 20),
       "… 6\n 7\n 8\n 9\n-10\n+ten\n 11\n 12\n 13\n… 7\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.before, c.after), c.shown) << c.name;
}

TEST(LineDiff, TooManyChangedLinesShowAsReplaced) {
  std::string a, b;
  for (int i = 0; i < 3000; ++i) {
    a += "a" + std::to_string(i) + "\n";
    b += "b" + std::to_string(i) + "\n";
  }
  const std::vector<Line> lines = Diff("same\n" + a, "same\n" + b);
  // One common line, then 3000 removed and 3000 added: the removed lines start at index 1 and the
  // added ones at 3001.
  ASSERT_EQ(lines.size(), 6001u);
  EXPECT_EQ(lines[1].change, Change::Removed);
  EXPECT_EQ(lines[3001].change, Change::Added);
}

}  // namespace
}  // namespace blog::line_diff
