#pragma once

#include <string>
#include <string_view>

namespace blog::translit {

// The text with Russian letters spelled in Latin ones ("Схема БД" gives "Skhema BD"), so that
// a file name written in Russian keeps its words in an address. Everything else is unchanged.
std::string ToLatin(std::string_view text);

}  // namespace blog::translit
