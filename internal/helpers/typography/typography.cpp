/*
 * Applies Russian typesetting to the text of an article. Its text nodes are laid out as one stream
 * of characters, the words that are addresses are marked, one pass decides what each character
 * becomes, and the nodes that changed are spliced back into the source. A single stream lets a
 * rule see across inline tags, so a quote before <b> and the letter inside it are neighbours.
 * Characters taken from text remember their node, which is how replacements find their way back.
 * Addresses have to be marked before the pass, since it reads those marks.
 */
#include "internal/helpers/typography/typography.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "internal/platform/html/fragment.hpp"
#include "internal/platform/text/utf8.hpp"
#include "internal/platform/words/letters.hpp"

namespace blog::typography {

namespace {

namespace html = platform::html;

constexpr char32_t kNoBreakSpace = U'\u00A0';
constexpr char32_t kBoundary = U'\n';    // between blocks
constexpr char32_t kOpaque = U'\uFFFC';  // code and the like: a word nobody may change

constexpr std::array<std::string_view, 11> kUntouched = {
    "code", "pre", "kbd", "samp", "var", "script", "style", "textarea", "svg", "math", "tt"};
// Tags in neither list, such as b or a, leave the stream unbroken, so words and quotes may run
// across them.
constexpr std::array<std::string_view, 26> kBlocks = {
    "p",  "li",  "h1",         "h2", "h3",         "h4",      "h5",      "h6",     "td",
    "th", "div", "blockquote", "dd", "dt",         "section", "figure",  "table",  "tr",
    "ul", "ol",  "br",         "hr", "figcaption", "caption", "summary", "details"};
// Kept in lower case, because ShortWordBefore compares folded letters. That function gives up on
// words of more than two letters, so a longer entry here would never match unless its limit is
// raised too.
constexpr std::array<std::u32string_view, 12> kShortWords = {
    U"в", U"к", U"с", U"и", U"а", U"на", U"по", U"за", U"из", U"от", U"до", U"не"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, const std::string& tag) {
  for (std::string_view name : names) {
    if (name == tag) return true;
  }
  return false;
}

// One character of the text stream: its code point (or, for a stray byte, the byte itself
// with `raw` set), which text node it came from (none for boundaries and opaque words).
struct Char {
  char32_t c;
  // The character as the node's text spells it, copied back when no rule changes it.
  std::string_view bytes;
  std::size_t segment;
  bool protectedWord = false;
};
constexpr std::size_t kNoSegment = static_cast<std::size_t>(-1);

class Stream {
 public:
  explicit Stream(std::vector<Char> chars) : chars_(std::move(chars)) {}

  std::size_t Size() const { return chars_.size(); }
  const Char& operator[](std::size_t i) const { return chars_[i]; }
  Char& operator[](std::size_t i) { return chars_[i]; }
  // Takes a signed index so that rules can look past either end without range checks; out there
  // they see a block boundary.
  char32_t At(std::ptrdiff_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= chars_.size()) return kBoundary;
    return chars_[static_cast<std::size_t>(i)].c;
  }
  // Boundaries and opaque words have no text node to write to, and addresses must stay as they
  // are. An index past the end is refused as well, so callers may pass i + 2 unchecked.
  bool Changeable(std::size_t i) const {
    return i < chars_.size() && chars_[i].segment != kNoSegment && !chars_[i].protectedWord;
  }

 private:
  std::vector<Char> chars_;
};

// A boundary counts as a space, so a quote at the very start of a paragraph is seen as opening.
bool IsSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\r' || c == U'\f' || c == kNoBreakSpace ||
         c == kBoundary;
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// An opaque word counts as a letter, so a number or a short word that touches <code> is not taken
// for one standing alone.
bool IsLetter(char32_t c) {
  return c == kOpaque || platform::words::Classify(c) == platform::words::CharClass::Letter;
}

// Marks the words that are addresses, so that no rule touches them.
void ProtectAddresses(Stream& s) {
  std::size_t start = 0;
  // Runs one step past the last character, so that a word at the end of the stream is checked too.
  for (std::size_t i = 0; i <= s.Size(); ++i) {
    if (i < s.Size() && !IsSpace(s[i].c)) continue;
    std::u32string word;
    for (std::size_t k = start; k < i; ++k) word += s[k].c;
    // The mark covers everything between two spaces, so brackets, quotes and dots touching the
    // address stay as well.
    if (word.find(U"://") != std::u32string::npos || word.starts_with(U"www.")) {
      for (std::size_t k = start; k < i; ++k) s[k].protectedWord = true;
    }
    start = i + 1;
  }
}

// The digits must form a number of their own. In "2020-01-15" the second hyphen is refused here
// because "01" follows a hyphen, and the first is refused by WholeNumberAfter because "01" is
// followed by one.
bool WholeNumberBefore(const Stream& s, std::ptrdiff_t dash) {
  std::ptrdiff_t k = dash - 1;
  if (!IsDigit(s.At(k))) return false;
  while (IsDigit(s.At(k))) --k;
  const char32_t before = s.At(k);
  return !IsLetter(before) && before != U'-' && before != U'.' && before != U',' &&
         before != U'/' && before != U':' && before != U'+' && before != U'–';
}

bool WholeNumberAfter(const Stream& s, std::ptrdiff_t dash) {
  std::ptrdiff_t k = dash + 1;
  if (!IsDigit(s.At(k))) return false;
  while (IsDigit(s.At(k))) ++k;
  const char32_t after = s.At(k);
  if (IsLetter(after) || after == U'-' || after == U'/' || after == U'–') return false;
  // Punctuation may close the number unless digits continue after it: "10-20." gets a dash,
  // "10-20.5" does not.
  return !((after == U'.' || after == U',' || after == U':') && IsDigit(s.At(k + 1)));
}

// The one- or two-letter word that ends just before `space`, when it is one of kShortWords
// and starts a word.
bool ShortWordBefore(const Stream& s, std::ptrdiff_t space) {
  std::u32string word;
  std::ptrdiff_t k = space - 1;
  // Reads at most three letters, since a third already shows that the word is too long.
  while (k >= 0 && IsLetter(s.At(k)) && word.size() <= 2) {
    word.insert(word.begin(), platform::words::FoldLetter(s.At(k)));
    --k;
  }
  // The hyphen test keeps the second half of "из-за" from passing as the word "за".
  if (word.empty() || word.size() > 2 || IsLetter(s.At(k)) || s.At(k) == U'-') return false;
  for (std::u32string_view shortWord : kShortWords) {
    if (word == shortWord) return true;
  }
  return false;
}

// What each character of the stream becomes: itself (nullopt), other text, or nothing.
class Typesetter {
 public:
  // The two arrays run parallel to the stream, which is held by reference and must outlive this
  // object. The stream itself is not modified here, so a rule sees its neighbours as they were
  // written, not as an earlier rule left them.
  explicit Typesetter(Stream& s) : s_(s), out_(s.Size()), replaced_(s.Size(), false) {}

  void Run() {
    int depth = 0;
    for (std::size_t i = 0; i < s_.Size(); ++i) {
      const char32_t c = s_[i].c;
      // An unclosed quote must not affect the next block, so the count of open quotes starts
      // again.
      if (c == kBoundary) depth = 0;
      // Guillemets already in the text are counted before the check for changeable characters, so
      // straight quotes inside them come out as the inner pair.
      if (c == U'«') ++depth;
      if (c == U'»' && depth > 0) --depth;
      if (!s_.Changeable(i) || replaced_[i]) continue;
      const auto at = static_cast<std::ptrdiff_t>(i);
      if (c == U'"') {
        Quote(i, depth);
      } else if (c == U'.' && s_.At(at + 1) == U'.' && s_.At(at + 2) == U'.' &&
                 s_.At(at - 1) != U'.' && s_.At(at + 3) != U'.' && s_.Changeable(i + 2)) {
        // Only a run of exactly three dots gets here. The dots may lie in different text nodes:
        // the first takes the new text and the others are emptied.
        Set(i, "…");
        Drop(i + 1);
        Drop(i + 2);
      } else if (c == U'(' &&
                 (s_.At(at + 1) == U'c' || s_.At(at + 1) == U'C' || s_.At(at + 1) == U'с' ||
                  s_.At(at + 1) == U'С') &&
                 s_.At(at + 2) == U')' && s_.Changeable(i + 2)) {
        Set(i, "©");
        Drop(i + 1);
        Drop(i + 2);
      } else if (c == U' ' || c == kNoBreakSpace) {
        Space(i);
      } else if (c == U'-' && WholeNumberBefore(s_, at) && WholeNumberAfter(s_, at)) {
        Set(i, "–");
      }
    }
  }

  // The new text of each character; nullopt where it stays.
  const std::vector<std::optional<std::string>>& Out() const { return out_; }

 private:
  void Set(std::size_t i, std::string_view text) {
    out_[i] = std::string(text);
    replaced_[i] = true;
  }
  // An empty text removes the character, while nullopt would keep it.
  void Drop(std::size_t i) { Set(i, ""); }

  // The character before the mark decides whether it opens or closes, and the depth decides which
  // pair it belongs to. In "a "b "c" d"" without the outer marks, the quotes before b and c open
  // at depths 0 and 1 as « and „, and those after c and d close as “ and ».
  void Quote(std::size_t i, int& depth) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    const char32_t before = s_.At(at - 1);
    const char32_t after = s_.At(at + 1);
    const bool opens = IsSpace(before) || before == U'(' || before == U'[' || before == U'«' ||
                       before == U'„' || before == U'—' || before == U'–' || before == U'"' ||
                       before == U'-';
    if (opens) {
      if (IsSpace(after)) return;  // a quote standing alone
      Set(i, depth == 0 ? "«" : "„");
      ++depth;
      return;
    }
    // Inside an open quotation a digit no longer matters, so the last mark of "глава 7" closes it.
    if (IsDigit(before) && depth == 0) return;  // 27" is inches
    // Lowered before the choice, so that the closing mark matches the one that opened this level.
    if (depth > 0) --depth;
    Set(i, depth == 0 ? "»" : "“");
  }

  void Space(std::size_t i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    const char32_t before = s_.At(at - 1);
    // " - ", " -- " or " — " between words.
    std::size_t dashEnd = 0;
    // dashEnd is the index just past the dash, where the second space must stand: i + 2 for a
    // single character, i + 3 for "--".
    if (s_.At(at + 1) == U'—' || (s_.At(at + 1) == U'-' && s_.At(at + 2) != U'-')) {
      dashEnd = i + 2;
    } else if (s_.At(at + 1) == U'-' && s_.At(at + 2) == U'-') {
      dashEnd = i + 3;
    }
    // Both sides need a word, so a hyphen that begins a block, as in a line of dialogue, is left
    // alone.
    if (dashEnd != 0 && !IsSpace(before) && s_.At(static_cast<std::ptrdiff_t>(dashEnd)) == U' ' &&
        !IsSpace(s_.At(static_cast<std::ptrdiff_t>(dashEnd) + 1))) {
      for (std::size_t k = i + 1; k < dashEnd; ++k) {
        if (!s_.Changeable(k)) return;
      }
      // A no-break space or "—" already in place is not set again, so text that is already right
      // does not count as changed.
      if (s_[i].c != kNoBreakSpace) Set(i, "\u00A0");
      if (s_[i + 1].c != U'—') Set(i + 1, "—");
      if (dashEnd == i + 3) Drop(i + 2);
      return;
    }
    // Before a second space or the end of a block there is no word to hold on to, so the space
    // stays plain.
    if (s_[i].c == U' ' && ShortWordBefore(s_, at) && !IsSpace(s_.At(at + 1))) Set(i, "\u00A0");
  }

  Stream& s_;
  std::vector<std::optional<std::string>> out_;
  std::vector<bool> replaced_;
};

// The eligible text nodes of the fragment as one stream of characters, with boundaries
// between blocks and one opaque character for each element whose text stays.
struct Collected {
  // Maps a Char's segment number to the index of its node in the fragment.
  std::vector<std::size_t> nodes;  // per segment
  Stream stream;
};

Collected Collect(const html::Fragment& fragment) {
  std::vector<std::size_t> nodes;
  std::vector<Char> chars;
  for (std::size_t i = 0; i < fragment.Size(); ++i) {
    const html::Node& node = fragment[i];
    if (node.kind == html::NodeKind::kElement) {
      if (OneOf(kUntouched, node.tag)) {
        chars.push_back({kOpaque, {}, kNoSegment});
        // Skips the whole element; the loop's own increment then lands on node.end.
        i = node.end - 1;
      } else if (OneOf(kBlocks, node.tag)) {
        chars.push_back({kBoundary, {}, kNoSegment});
      }
      continue;
    }
    if (node.kind != html::NodeKind::kText && node.kind != html::NodeKind::kWhitespace) continue;
    // Without a range in the source there would be nothing to replace later.
    if (node.source.Empty()) continue;
    const std::size_t segment = nodes.size();
    nodes.push_back(i);
    std::string_view text = node.text;
    while (!text.empty()) {
      const platform::text::CodePoint cp = platform::text::DecodeFirst(text);
      // A malformed byte reads as opaque to the rules but keeps its segment and bytes, so it is
      // written back as it was.
      chars.push_back({cp.valid ? cp.value : kOpaque, text.substr(0, cp.size), segment});
      text.remove_prefix(cp.size);
    }
  }
  return {std::move(nodes), Stream(std::move(chars))};
}

// Text content as HTML needs it written: only "&", "<" and ">" are references; a NUL, which a
// parser would drop, becomes U+FFFD.
void AppendText(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\0':
        out += "\uFFFD";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

std::string Set(std::string_view source) {
  const html::Fragment fragment = html::Fragment::Parse(source);
  Collected collected = Collect(fragment);
  Stream& stream = collected.stream;
  ProtectAddresses(stream);
  Typesetter typesetter(stream);
  typesetter.Run();

  // Each node's text is put together again from its characters, but only nodes with a replacement
  // are spliced. The others keep their source spelling, character references included.
  std::vector<std::string> texts(collected.nodes.size());
  std::vector<bool> changed(collected.nodes.size(), false);
  const auto& out = typesetter.Out();
  for (std::size_t i = 0; i < stream.Size(); ++i) {
    const std::size_t segment = stream[i].segment;
    if (segment == kNoSegment) continue;
    if (out[i]) {
      texts[segment] += *out[i];
      changed[segment] = true;
    } else {
      texts[segment] += stream[i].bytes;
    }
  }
  html::Splice splice;
  for (std::size_t segment = 0; segment < texts.size(); ++segment) {
    if (!changed[segment]) continue;
    std::string escaped;
    // A parsed node's text holds plain characters where the source had references, so they must be
    // escaped again before going back into HTML.
    AppendText(escaped, texts[segment]);
    splice.Replace(fragment[collected.nodes[segment]].source, std::move(escaped));
  }
  if (splice.Empty()) return std::string(source);
  return std::move(splice).Apply(source);
}

}  // namespace blog::typography
