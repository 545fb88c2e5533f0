#pragma once

#include <string>
#include <string_view>

namespace blog::typography {

// An article's HTML with its text set by Russian typesetting rules, as an HTML5 parser reads
// it. Only text changes, never markup, attributes, the text of code, pre, kbd, samp, var,
// script, style, textarea, svg or math, nor a word that is an address (with "://" or "www."):
//   - straight double quotes become «ёлочки», and „лапки“ inside them (also inside «» as
//     written); a quote after a digit is an inch mark and stays;
//   - " - " (or " -- ", or " — ") between words becomes a non-breaking space, "—" and a space;
//   - a hyphen between two numbers ("1990-2000", not a date or a chain) becomes "–";
//   - the space after в, к, с, и, а, на, по, за, из, от, до, не (any case) becomes
//     non-breaking;
//   - "..." becomes "…", and "(c)" (Latin or Cyrillic, either case) "©".
// Quotes pair up within a block (a paragraph, list item, cell, heading, ...). The text that
// changes is written back with its characters as they are, escaped where HTML needs it; the
// rest stays byte for byte.
std::string Set(std::string_view html);

}  // namespace blog::typography
