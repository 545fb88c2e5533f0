/*
 * Finds what changed between two texts line by line. Equal lines at both ends are set aside first,
 * the middle is compared through a table of longest common subsequences, and the full list is then
 * folded so that long unchanged stretches shrink to one entry. Trimming the ends matters for cost,
 * since the table grows with the product of the two middle parts. The resulting lines are views
 * into the two texts, so those must outlive the result.
 */
#include "internal/helpers/line_diff/line_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <span>

namespace blog::line_diff {

namespace {

// A final "\n" ends the last line and starts no empty one, so "a\n" and "a" split alike, while
// "a\n\n" gives "a" and an empty line. An empty text has no lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The changed middle of the texts, by the longest common subsequence.
void DiffMiddle(std::span<const std::string_view> a, std::span<const std::string_view> b,
                std::vector<Line>& out) {
  const std::size_t n = a.size(), m = b.size();
  // At the limit the table takes about 16 MB, at four bytes a cell.
  if (n * m > kMaxCompared) {
    for (std::string_view line : a) out.push_back({Change::Removed, line});
    for (std::string_view line : b) out.push_back({Change::Added, line});
    return;
  }
  // common[i][j]: the longest common subsequence of a[i..] and b[j..].
  std::vector<std::uint32_t> common((n + 1) * (m + 1), 0);
  const auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
  // Filled from the ends backwards, because a cell needs those below and to the right of it. Row n
  // and column m stay zero: nothing is common with an empty rest.
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[at(i, j)] = a[i] == b[j] ? common[at(i + 1, j + 1)] + 1
                                      : std::max(common[at(i + 1, j)], common[at(i, j + 1)]);
    }
  }
  std::size_t i = 0, j = 0;
  // Follows the longer remaining subsequence. On a tie the removal goes first, so a replaced line
  // shows as removed, then added.
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      out.push_back({Change::Same, a[i]});
      ++i;
      ++j;
    } else if (i < n && (j == m || common[at(i + 1, j)] >= common[at(i, j + 1)])) {
      out.push_back({Change::Removed, a[i++]});
    } else {
      out.push_back({Change::Added, b[j++]});
    }
  }
}

// Runs of unchanged lines farther than kContext from any change become one Skipped line.
std::vector<Line> Folded(const std::vector<Line>& lines) {
  std::vector<Line> out;
  std::size_t i = 0;
  while (i < lines.size()) {
    if (lines[i].change != Change::Same) {
      out.push_back(lines[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < lines.size() && lines[end].change == Change::Same) ++end;
    // A run at the very start or end of the texts has no change on its outer side, so no context
    // is kept there.
    const std::size_t keepStart = i == 0 ? 0 : kContext;
    const std::size_t keepEnd = end == lines.size() ? 0 : kContext;
    const std::size_t run = end - i;
    // Folding a single line would save nothing. Between two changes a run of 7 is kept whole, and
    // a run of 8 becomes 3 lines, a Skipped of 2 and 3 lines.
    if (run <= keepStart + keepEnd + 1) {
      out.insert(out.end(), lines.begin() + i, lines.begin() + end);
    } else {
      out.insert(out.end(), lines.begin() + i, lines.begin() + i + keepStart);
      out.push_back({Change::Skipped, {}, run - keepStart - keepEnd});
      out.insert(out.end(), lines.begin() + end - keepEnd, lines.begin() + end);
    }
    i = end;
  }
  return out;
}

}  // namespace

std::vector<Line> Diff(std::string_view before, std::string_view after) {
  const std::vector<std::string_view> a = SplitLines(before);
  const std::vector<std::string_view> b = SplitLines(after);
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  // Bounded by what the prefix left, so that no line is counted at both ends: "a" against "a\na"
  // gives prefix 1 and suffix 0.
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    ++suffix;
  }
  std::vector<Line> lines;
  for (std::size_t i = 0; i < prefix; ++i) lines.push_back({Change::Same, a[i]});
  DiffMiddle(std::span(a).subspan(prefix, a.size() - prefix - suffix),
             std::span(b).subspan(prefix, b.size() - prefix - suffix), lines);
  for (std::size_t i = a.size() - suffix; i < a.size(); ++i) lines.push_back({Change::Same, a[i]});
  return Folded(lines);
}

}  // namespace blog::line_diff
