/*
 * Turns a text into tokens in one pass from left to right. Split supplies the folded words with
 * their byte offsets, and the original text between and around them decides which belong together.
 * Each word lands in exactly one token, so phrases over the parts keep the text's word order.
 */
#include "internal/services/search/tokens.hpp"

#include <array>

#include "internal/platform/words/split.hpp"
#include "internal/services/search/stems.hpp"

namespace blog::search {

namespace {

// What may join two words into one technical word, with no blank on either side.
constexpr std::array<std::string_view, 5> kJoiners = {"::", ".", "-", "_", "/"};
// What a technical word may end with ("C++", "C#") or begin with (".NET").
constexpr std::array<std::string_view, 2> kSuffixes = {"++", "#"};
constexpr std::string_view kLeadingDot = ".";

bool IsWordByte(char c) {
  // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so non-ASCII punctuation counts as a
  // word byte too.
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::vector<Token> Tokenize(std::string_view text) {
  const std::vector<platform::words::Word> words = platform::words::Split(text, kMaxWordLetters);
  std::vector<Token> out;
  for (std::size_t i = 0; i < words.size();) {
    Token t;
    t.begin = words[i].begin;
    t.end = words[i].end;
    t.parts.push_back(words[i].folded);
    std::string compound = words[i].folded;
    bool joined = false;
    // In "x.NET" the dot follows a word byte, so it is left to the joining loop.
    if (t.begin > 0 && text.substr(t.begin - 1, 1) == kLeadingDot &&
        (t.begin == 1 || !IsWordByte(text[t.begin - 2]))) {
      compound.insert(0, kLeadingDot);
      t.begin -= 1;
      joined = true;
    }
    std::size_t next = i + 1;
    while (next < words.size()) {
      // The whole gap must equal one joiner: "a - b" and "a--b" stay separate words.
      const std::string_view gap = text.substr(t.end, words[next].begin - t.end);
      bool joins = false;
      for (std::string_view j : kJoiners) joins = joins || gap == j;
      if (!joins) break;
      compound += gap;
      compound += words[next].folded;
      t.parts.push_back(words[next].folded);
      t.end = words[next].end;
      joined = true;
      ++next;
    }
    for (std::string_view s : kSuffixes) {
      const std::string_view after = text.substr(t.end, s.size());
      // "C++11" keeps no suffix, since a word byte follows; testing the size first prevents
      // reading past the end.
      if (after == s && (t.end + s.size() == text.size() || !IsWordByte(text[t.end + s.size()]))) {
        compound += s;
        t.end += s.size();
        joined = true;
        break;
      }
    }
    if (joined) t.compound = std::move(compound);
    out.push_back(std::move(t));
    i = next;
  }
  return out;
}

}  // namespace blog::search
