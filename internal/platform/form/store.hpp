#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/platform/form/schema.hpp"

namespace platform::form {

// Values gathered per key, keys in the order of their first occurrence.
using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;
Groups GroupByKey(std::vector<std::pair<std::string, std::string>> pairs);

enum class MatchBy { FormName, FieldName };

// The field a key names, ignoring ASCII letter case; by form name a field without one is
// named by its field name. By field name an exact match is preferred.
const BoundField* FindField(std::span<const BoundField> fields, std::string_view key, MatchBy by);

std::optional<bool> ParseBool(std::string_view s);         // the empty text is false
std::optional<std::int64_t> ParseInt(std::string_view s);  // the empty text is 0

// Stores the values of one key: a single field takes the last one, a list field all of them.
// False when the value does not convert; the field is then left as it was.
bool Store(const BoundField& field, std::vector<std::string> values);

}  // namespace platform::form
