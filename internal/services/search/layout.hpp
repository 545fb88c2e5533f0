#pragma once

#include <string>
#include <string_view>

namespace blog::search {

// The text as it would have come out had it been typed with the other keyboard layout: a
// text with Cyrillic letters is read back as typed on the Russian ЙЦУКЕН layout with the
// US layout on ("ьфч_сщттусешщты" is "max_connections"), any other text as typed on the US
// layout with the Russian one on ("cthdth" is "сервер"). Characters on no key stay as they are.
std::string OtherLayout(std::string_view text);

}  // namespace blog::search
