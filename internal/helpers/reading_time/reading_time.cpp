/*
 * Estimates the reading time of an article. The parsed HTML is walked once in document order, the
 * words of its text are added to a prose or a code count, and the two counts are turned into whole
 * minutes at their own rates. The minutes can then be spelled as a Russian phrase or as a duration
 * for machines.
 */
#include "internal/helpers/reading_time/reading_time.hpp"

#include "internal/platform/html/fragment.hpp"
#include "internal/platform/text/utf8.hpp"
#include "internal/platform/words/letters.hpp"

namespace blog::reading_time {

namespace {

namespace html = platform::html;

std::size_t WordsIn(std::string_view text) {
  std::size_t words = 0;
  bool inWord = false;
  while (!text.empty()) {
    const platform::text::CodePoint cp = platform::text::DecodeFirst(text);
    text.remove_prefix(cp.size);
    const platform::words::CharClass kind =
        cp.valid ? platform::words::Classify(cp.value) : platform::words::CharClass::Separator;
    // A character that is neither a letter nor a separator changes nothing: it does not end a word
    // and does not begin one. A malformed byte separates words.
    if (kind == platform::words::CharClass::Letter) {
      if (!inWord) ++words;
      inWord = true;
    } else if (kind == platform::words::CharClass::Separator) {
      inWord = false;
    }
  }
  return words;
}

}  // namespace

Words CountWords(std::string_view source) {
  const html::Fragment fragment = html::Fragment::Parse(source);
  Words words;
  // Elements whose text nobody reads, and the end of the one entered last.
  std::size_t skipUntil = 0;
  // Nodes with an index below an element's `end` lie inside it, so one number tells whether the
  // walk is still there.
  std::size_t codeUntil = 0;
  for (std::size_t i = 0; i < fragment.Size(); ++i) {
    const html::Node& node = fragment[i];
    if (i < skipUntil) continue;
    if (node.IsElement("script") || node.IsElement("style") || node.IsElement("template")) {
      skipUntil = node.end;
      continue;
    }
    // Only the outermost <pre> sets the end; a nested one would otherwise cut the code range
    // short.
    if (node.IsElement("pre") && i >= codeUntil) codeUntil = node.end;
    if (node.kind != html::NodeKind::kText && node.kind != html::NodeKind::kCData) continue;
    (i < codeUntil ? words.code : words.prose) += WordsIn(node.text);
  }
  return words;
}

std::size_t Minutes(const Words& words) {
  // In units of a prose word's time, so that both rates add up exactly.
  static_assert(kProseWordsPerMinute % kCodeWordsPerMinute == 0);
  // A code word weighs as much as three prose words: 100 prose and 30 code words make 190 units,
  // which round up to 2 minutes.
  const std::size_t units = words.prose + words.code * (kProseWordsPerMinute / kCodeWordsPerMinute);
  const std::size_t minutes = (units + kProseWordsPerMinute - 1) / kProseWordsPerMinute;
  return minutes == 0 ? 1 : minutes;
}

std::string Phrase(std::size_t minutes) {
  // Numbers ending in 11 to 14 take "минут" whatever their last digit: 21 gives "минута" and 22
  // "минуты", but 11 and 112 give "минут".
  const std::size_t last = minutes % 10;
  const std::size_t lastTwo = minutes % 100;
  std::string_view unit = "минут";
  if (last == 1 && lastTwo != 11) {
    unit = "минута";
  } else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) {
    unit = "минуты";
  }
  return std::to_string(minutes) + " " + std::string(unit) + " чтения";
}

std::string Duration(std::size_t minutes) { return "PT" + std::to_string(minutes) + "M"; }

}  // namespace blog::reading_time
