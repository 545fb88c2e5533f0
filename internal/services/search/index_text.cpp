/*
 * Turns an article's texts into the token strings stored for full-text search. Each field gets its
 * own TokenList, which splits, stems, limits repeats and joins.
 */
#include "internal/services/search/index_text.hpp"

#include <unordered_map>
#include <vector>

#include "internal/platform/words/plain_text.hpp"
#include "internal/services/search/stems.hpp"

namespace blog::search {

namespace {

// The stems of the texts as tokens separated by blanks, each stem at most kMaxRepeats times.
class TokenList {
 public:
  void Add(std::string_view text) {
    for (const platform::words::Word& w : platform::words::Split(text, kMaxWordLetters)) {
      const std::string stem = StemOf(w.folded);
      int& seen = counts_[stem];
      // The count spans all Add calls on one list: a stem twice in the preview and five times in
      // the body is stored three times.
      if (seen >= kMaxRepeats) continue;
      ++seen;
      if (!out_.empty()) out_ += ' ';
      out_ += kTokenPrefix;
      out_ += stem;
    }
  }
  // Moves the text out but keeps the counts, so call it last.
  std::string Take() { return std::move(out_); }

 private:
  std::unordered_map<std::string, int> counts_;
  std::string out_;
};

}  // namespace

std::string Token(std::string_view stem) { return std::string(kTokenPrefix) + std::string(stem); }

IndexedText IndexText(std::string_view title, std::string_view preview, std::string_view html) {
  TokenList titleTokens;
  titleTokens.Add(title);
  TokenList bodyTokens;
  bodyTokens.Add(preview);
  bodyTokens.Add(platform::words::PlainText(html));
  return {titleTokens.Take(), bodyTokens.Take()};
}

}  // namespace blog::search
