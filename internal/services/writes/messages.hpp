#pragma once

#include <map>
#include <string>
#include <string_view>

namespace blog::writes {

// Field key ("ArticleForm.URL") to the one Russian message shown next to the field. A save
// that returns messages wrote nothing.
using Messages = std::map<std::string, std::string>;

// A save whose COMMIT was sent when the connection to the database broke: the change may be
// stored or not.
inline constexpr std::string_view kMayHaveBeenWritten =
    "Связь с базой данных прервалась при сохранении: изменения могли сохраниться, проверьте их.";

}  // namespace blog::writes
