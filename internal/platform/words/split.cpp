#include "internal/platform/words/split.hpp"

#include "internal/platform/text/utf8.hpp"
#include "internal/platform/words/letters.hpp"

namespace platform::words {

std::vector<Word> Split(std::string_view text, std::size_t maxLetters) {
  std::vector<Word> words;
  Word word;
  std::size_t letters = 0;
  bool inWord = false;
  const auto finish = [&](std::size_t at) {
    if (!inWord) return;
    word.end = at;
    words.push_back(std::move(word));
    word = Word{};
    letters = 0;
    inWord = false;
  };

  std::size_t i = 0;
  while (i < text.size()) {
    const text::CodePoint cp = text::DecodeFirst(text.substr(i));
    const CharClass kind = cp.valid ? Classify(cp.value) : CharClass::Separator;
    if (kind == CharClass::Separator) {
      finish(i);
    } else if (kind == CharClass::Letter) {
      if (!inWord) {
        inWord = true;
        word.begin = i;
      }
      if (letters < maxLetters) {
        const char32_t folded = FoldLetter(cp.value);
        // Most letters fold to themselves: their bytes are copied as they stand.
        if (folded == cp.value)
          word.folded.append(text.substr(i, cp.size));
        else
          word.folded += text::EncodeUtf8(folded);
        ++letters;
      }
    }
    // An ignorable mark neither starts nor ends a word, and adds nothing to it.
    i += cp.size;
  }
  finish(i);
  return words;
}

}  // namespace platform::words
