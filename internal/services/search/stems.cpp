#include "internal/services/search/stems.hpp"

#include <optional>
#include <unordered_map>

#include "internal/platform/text/utf8.hpp"
#include "internal/platform/words/stemmer.hpp"

namespace blog::search {

namespace {

using platform::words::Stemmer;

// Cyrillic letters take two bytes whose first is 0xD0-0xD4; no other script uses those.
bool HasCyrillic(std::string_view word) {
  for (char c : word) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0xD0 && b <= 0xD4) return true;
  }
  return false;
}

bool HasLetter(std::string_view word) {
  for (char c : word) {
    if (c < '0' || c > '9') return true;
  }
  return false;
}

// The stemmers and the stems already worked out, per thread (stemmers keep state). Articles
// repeat their words, so most words are looked up instead of stemmed again.
struct ThreadStemmers {
  std::optional<Stemmer> russian;
  std::optional<Stemmer> english;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> known;

  static constexpr std::size_t kMaxKnown = 50'000;

  ThreadStemmers() {
    if (auto s = Stemmer::Open("russian")) russian.emplace(std::move(*s));
    if (auto s = Stemmer::Open("english")) english.emplace(std::move(*s));
  }

  std::string Stem(std::string_view folded) {
    if (!HasLetter(folded)) return std::string(folded);
    if (auto it = known.find(folded); it != known.end()) return it->second;
    std::optional<Stemmer>& stemmer = HasCyrillic(folded) ? russian : english;
    std::string stem = stemmer ? stemmer->Stem(folded) : std::string(folded);
    // A stemmer never empties a word, but an empty stem would be no token at all.
    if (stem.empty()) stem = folded;
    if (known.size() >= kMaxKnown) known.clear();
    known.emplace(std::string(folded), stem);
    return stem;
  }
};

}  // namespace

std::string StemOf(std::string_view folded) {
  thread_local ThreadStemmers stemmers;
  return stemmers.Stem(folded);
}

std::string IndexStem(std::string_view folded) {
  std::string stem = StemOf(folded);
  std::u32string letters;
  for (std::string_view rest = stem; !rest.empty();) {
    const platform::text::CodePoint cp = platform::text::DecodeFirst(rest);
    if (!cp.valid) return stem;
    letters += cp.value;
    rest.remove_prefix(cp.size);
  }
  constexpr std::u32string_view kVowels = U"аеиоуыэюяё";
  const auto consonant = [&](char32_t c) {
    return c >= U'а' && c <= U'я' && kVowels.find(c) == std::u32string_view::npos && c != U'ь' &&
           c != U'ъ' && c != U'й';
  };
  const std::size_t n = letters.size();
  if (n < 4 || !consonant(letters[n - 1]) || !consonant(letters[n - 3])) return stem;
  if (letters[n - 2] != U'е' && letters[n - 2] != U'о') return stem;
  letters.erase(n - 2, 1);
  std::string out;
  for (char32_t c : letters) out += platform::text::EncodeUtf8(c);
  return out;
}

std::vector<StemmedWord> StemWords(std::string_view text) {
  std::vector<StemmedWord> out;
  for (auto& word : platform::words::Split(text, kMaxWordLetters)) {
    std::string stem = StemOf(word.folded);
    out.push_back({std::move(word), std::move(stem)});
  }
  return out;
}

}  // namespace blog::search
