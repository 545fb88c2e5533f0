#include "internal/services/search/snippet.hpp"

#include <algorithm>
#include <functional>

#include "internal/platform/html/escape.hpp"
#include "internal/services/search/query.hpp"
#include "internal/services/search/stems.hpp"

namespace blog::search {

namespace {

// Words shown before the first match, so that it is read in its sentence.
constexpr std::size_t kWordsBefore = 8;

constexpr std::string_view kSpace = " \t\n\r\f";

// Appends the text escaped, each run of white space made one blank.
void AppendEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t space = std::min(text.find_first_of(kSpace, i), text.size());
    platform::html::AppendEscaped(out, text.substr(i, space - i));
    if (space == text.size()) break;
    out += ' ';
    i = text.find_first_not_of(kSpace, space);
  }
}

}  // namespace

namespace {

// The window of about kSnippetWords words that begins a little before word `at`.
Snippet Window(std::string_view text, const std::vector<platform::words::Word>& words,
               std::size_t at, bool matched,
               const std::function<bool(const platform::words::Word&)>& matches) {
  std::size_t begin = at > kWordsBefore ? at - kWordsBefore : 0;
  const std::size_t end = std::min(words.size(), begin + kSnippetWords);
  if (end - begin < kSnippetWords) begin = end > kSnippetWords ? end - kSnippetWords : 0;

  Snippet s;
  s.matched = matched;
  if (begin > 0) s.html += "… ";
  for (std::size_t i = begin; i < end; ++i) {
    const platform::words::Word& w = words[i];
    if (i > begin) AppendEscaped(s.html, text.substr(words[i - 1].end, w.begin - words[i - 1].end));
    const std::string_view shown = text.substr(w.begin, w.end - w.begin);
    if (matched && matches(w)) {
      s.html += "<mark>";
      AppendEscaped(s.html, shown);
      s.html += "</mark>";
    } else {
      AppendEscaped(s.html, shown);
    }
  }
  if (end < words.size()) s.html += " …";
  return s;
}

}  // namespace

Snippet MakeSnippet(std::string_view text, const std::vector<std::string>& stems) {
  // Words are stemmed only up to the first match and in the window shown: a long body is split
  // but not stemmed whole.
  const std::vector<platform::words::Word> words = platform::words::Split(text, kMaxWordLetters);
  const std::function<bool(const platform::words::Word&)> matches =
      [&](const platform::words::Word& w) {
        const std::string stem = StemOf(w.folded);
        return std::ranges::any_of(stems,
                                   [&](const std::string& q) { return StemMatches(stem, q); });
      };
  if (words.empty()) return {};
  const auto first = std::ranges::find_if(words, matches);
  const bool matched = first != words.end();
  return Window(text, words, matched ? static_cast<std::size_t>(first - words.begin()) : 0, matched,
                matches);
}

Snippet MakeBestSnippet(std::string_view text, const std::vector<std::string>& stems,
                        std::string (*stemOf)(std::string_view folded)) {
  const std::vector<platform::words::Word> words = platform::words::Split(text, kMaxWordLetters);
  if (words.empty()) return {};
  // Which query stem each word is, if any (-1: none).
  std::vector<int> which(words.size(), -1);
  // A stem begins as its word does: a word whose first two bytes begin no query stem is
  // left unstemmed, which spares stemming most of a long text.
  const auto mayMatch = [&](std::string_view folded) {
    return std::ranges::any_of(stems, [&](const std::string& q) {
      return folded.substr(0, 2) == std::string_view(q).substr(0, 2);
    });
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!mayMatch(words[i].folded)) continue;
    const std::string stem = stemOf(words[i].folded);
    const auto it =
        std::ranges::find_if(stems, [&](const std::string& q) { return StemMatches(stem, q); });
    if (it != stems.end()) which[i] = static_cast<int>(it - stems.begin());
  }
  const std::function<bool(const platform::words::Word&)> matches =
      [&](const platform::words::Word& w) { return which[&w - words.data()] >= 0; };
  std::size_t best = 0;
  std::size_t bestCount = 0;
  const std::size_t span = kSnippetWords - kWordsBefore;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (which[i] < 0) continue;
    std::vector<bool> seen(stems.size(), false);
    std::size_t count = 0;
    for (std::size_t j = i; j < words.size() && j < i + span; ++j) {
      if (which[j] >= 0 && !seen[static_cast<std::size_t>(which[j])]) {
        seen[static_cast<std::size_t>(which[j])] = true;
        ++count;
      }
    }
    if (count > bestCount) {
      best = i;
      bestCount = count;
    }
  }
  return Window(text, words, best, bestCount > 0, matches);
}

}  // namespace blog::search
