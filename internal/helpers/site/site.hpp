#pragma once

#include <string_view>

namespace blog::site {

// The fixed texts of the site: the head title of every public page and of the error page, the
// head keywords of the main page, and the domain named in the subject of failure mails.
inline constexpr std::string_view kTitle = "Записки программиста";
inline constexpr std::string_view kKeywords =
    "программирование, статьи, блог, C++, базы данных, веб";
inline constexpr std::string_view kDomain = "blog.example.ru";

}  // namespace blog::site
