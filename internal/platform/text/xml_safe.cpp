#include "internal/platform/text/xml_safe.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "internal/platform/text/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How many of the eight bytes at `p` stay as they are, judged a word at a time: 8 (or 7, when
// the last byte begins a sequence that the next word ends) when they are ASCII from the space
// on and whole two-byte sequences, as Russian text is; 0 when any byte needs a closer look.
std::size_t PlainWord(const char* p) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  // A byte below the space is the only one that borrows, so this is exact when it is zero.
  if (((w - kOnes * 0x20) & ~w & kHigh) != 0) return 0;
  const std::uint64_t high = w & kHigh;
  const std::uint64_t bit6 = (w << 1) & kHigh;
  const std::uint64_t leads = high & bit6;
  const std::uint64_t continuations = high & ~bit6;
  // Leads of two-byte sequences only (C2 to DF): bit 5 clear, and not the overlong C0 and C1.
  const std::uint64_t bit5 = (w << 2) & kHigh;
  const std::uint64_t anyOfBits1To4 = ((w & kOnes * 0x1E) + kOnes * 0x7F) & kHigh;
  if ((leads & (bit5 | ~anyOfBits1To4)) != 0) return 0;
  // Each continuation right after a lead, and each lead but the last byte's followed by one.
  if (continuations != ((leads << 8) & kHigh)) return 0;
  return 8 - static_cast<std::size_t>(leads >> 63);
}

#if defined(__SSE2__)
// Which of the 64 bytes at `p` are of each kind, a bit per byte.
struct Kinds {
  std::uint64_t control = 0;        // below the space, but tab, line feed and carriage return
  std::uint64_t high = 0;           // 80 and up
  std::uint64_t leads = 0;          // leads of two-byte sequences (C2 to DF)
  std::uint64_t continuations = 0;  // 80 to BF
};

Kinds KindsOf(const char* p) {
  const auto mask = [](__m128i v) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)));
  };
  // Unsigned "v - base <= span" for each byte.
  const auto within = [](__m128i v, char base, char span) {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(base));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(span)), d);
  };
  Kinds k;
  for (int i = 0; i < 4; ++i) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i spaces = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\t')),
                                                     _mm_cmpeq_epi8(b, _mm_set1_epi8('\n'))),
                                        _mm_cmpeq_epi8(b, _mm_set1_epi8('\r')));
    const std::uint64_t high = mask(b);
    const int shift = 16 * i;
    k.high |= high << shift;
    k.control |= (mask(_mm_cmplt_epi8(b, _mm_set1_epi8(0x20))) & ~high & ~mask(spaces)) << shift;
    k.leads |= mask(within(b, static_cast<char>(0xC2), 0x1D)) << shift;
    k.continuations |= mask(within(b, static_cast<char>(0x80), 0x3F)) << shift;
  }
  return k;
}
#endif

// How far from `at` the bytes stay as they are, judged 64 at a time: ASCII from the space on
// (tab, line feed and carriage return too) and whole two-byte sequences, as Russian text is.
// Stops short of a run that needs a closer look, and never inside a sequence.
std::size_t PlainRun([[maybe_unused]] std::string_view s, std::size_t at) {
#if defined(__SSE2__)
  std::uint64_t carry = 0;  // the run so far ends on a lead
  while (at + 64 <= s.size()) {
    const Kinds k = KindsOf(s.data() + at);
    if (k.control != 0 || (k.leads | k.continuations) != k.high) break;
    if (k.continuations != ((k.leads << 1) | carry)) break;
    carry = k.leads >> 63;
    at += 64;
  }
  return at - carry;
#else
  return at;
#endif
}

// What stays of the code point at `at` of `s`: its size when it is kept as it is, and when
// not, how many bytes it takes and what goes in their place.
struct Judged {
  std::size_t size;
  bool kept;
  std::string_view instead;
};

Judged Judge(std::string_view s, std::size_t at) {
  const auto byte = static_cast<unsigned char>(s[at]);
  if (byte >= 0x20 && byte < 0x80) return {1, true, {}};
  if (byte < 0x20) return {1, byte == '\t' || byte == '\n' || byte == '\r', {}};
  const CodePoint cp = DecodeFirst(s.substr(at));
  if (!cp.valid || cp.value == 0xFFFE || cp.value == 0xFFFF) return {cp.size, false, kReplacement};
  return {cp.size, true, {}};
}

// Where the first byte that must change is, or the size of `s` when none must: checked a word
// at a time where it can be, as stored text is nearly always clean already.
std::size_t CleanPrefix(std::string_view s, std::size_t at = 0) {
  // Past a stride that needs a closer look, the next one is judged eight bytes or one code
  // point at a time.
  std::size_t closerUntil = at;
  while (at < s.size()) {
    if (at >= closerUntil) {
      const std::size_t run = PlainRun(s, at);
      closerUntil = run + 64;
      if (run != at) {
        at = run;
        continue;
      }
    }
    if (at + 8 <= s.size()) {
      if (const std::size_t plain = PlainWord(s.data() + at)) {
        at += plain;
        continue;
      }
    }
    const Judged judged = Judge(s, at);
    if (!judged.kept) return at;
    at += judged.size;
  }
  return at;
}

}  // namespace

// Runs of bytes that stay as they are go out in one copy each.
std::string XmlSafe(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t copied = 0;
  for (std::size_t at = CleanPrefix(s); at < s.size(); at = CleanPrefix(s, at)) {
    const Judged judged = Judge(s, at);
    out.append(s.substr(copied, at - copied)).append(judged.instead);
    at += judged.size;
    copied = at;
  }
  out.append(s.substr(copied));
  return out;
}

void MakeXmlSafe(std::string& s) {
  if (CleanPrefix(s) < s.size()) s = XmlSafe(s);
}

}  // namespace platform::text
