#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace blog::reading_time {

// Russian prose is read at about 180 words a minute; code is read word by word, at a third of
// that.
inline constexpr std::size_t kProseWordsPerMinute = 180;
inline constexpr std::size_t kCodeWordsPerMinute = 60;

struct Words {
  std::size_t prose = 0;
  std::size_t code = 0;  // inside <pre>
};

// The words a reader meets in an article's HTML, as an HTML5 parser reads it: runs of letters
// and digits of text, those inside <pre> counted as code; scripts, styles and comments count
// for nothing.
Words CountWords(std::string_view html);

// The whole minutes the words take, rounded up, and at least one.
std::size_t Minutes(const Words& words);

// "1 минута чтения", "3 минуты чтения", "5 минут чтения", "21 минута чтения".
std::string Phrase(std::size_t minutes);

// The ISO 8601 duration for structured data: "PT7M".
std::string Duration(std::size_t minutes);

}  // namespace blog::reading_time
