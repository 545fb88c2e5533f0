#pragma once

#include <string>
#include <string_view>

namespace blog::headings {

// The address fragment a heading's text gives, as slugs are spelled: Russian letters in Latin
// ones, ASCII letters lower-cased, digits kept, every other run turned into one "-", at most
// kMaxIDLength characters; "razdel" when nothing is left.
inline constexpr std::size_t kMaxIDLength = 64;
std::string HeadingID(std::string_view text);

struct Linked {
  std::string html;  // the article's HTML with its h2-h4 given ids and "#" links
  std::string toc;   // the table of contents, or empty below kTocHeadings headings
};

inline constexpr std::size_t kTocHeadings = 3;

// Every h2, h3 and h4 of an article's HTML, as an HTML5 parser reads it, keeps the id it has or
// gets one from its text (unique within the article: "-2", "-3" follow a repeat, and no other
// element's id is taken), and a "#" link to itself before its end tag. With kTocHeadings or
// more of them, `toc` is a <nav aria-label="Содержание"> whose lists nest by level. The rest of
// the text is kept byte for byte.
Linked LinkHeadings(std::string_view html);

}  // namespace blog::headings
