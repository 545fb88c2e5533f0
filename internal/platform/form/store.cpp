/*
 * Groups form pairs by key, finds the field a key belongs to and converts text into that field's
 * type. Values of a repeated key stay together until they are stored, where a list field takes
 * them all and a single-valued field takes the last.
 */
#include "internal/platform/form/store.hpp"

#include <array>
#include <unordered_map>

#include "internal/platform/text/ascii.hpp"
#include "internal/platform/text/integer.hpp"

namespace platform::form {

Groups GroupByKey(std::vector<std::pair<std::string, std::string>> pairs) {
  Groups groups;
  std::unordered_map<std::string, std::size_t> index;
  for (auto& [key, value] : pairs) {
    // The index holds positions, not pointers, as groups may move when it grows. The pairs a=1,
    // b=2, a=3 give a: [1, 3] and b: [2], in order of first appearance.
    auto [it, fresh] = index.try_emplace(key, groups.size());
    if (fresh) groups.emplace_back(std::move(key), std::vector<std::string>{});
    groups[it->second].second.push_back(std::move(value));
  }
  return groups;
}

const BoundField* FindField(std::span<const BoundField> fields, std::string_view key, MatchBy by) {
  const BoundField* folded = nullptr;
  for (const BoundField& f : fields) {
    const std::string_view name =
        by == MatchBy::FormName && !f.formName.empty() ? f.formName : f.name;
    // For field names an exact match wins even after a case-insensitive one: with fields "ID" and
    // "Id", the key "Id" finds the second. Otherwise the first match ignoring case is used.
    if (by == MatchBy::FieldName && name == key) return &f;
    if (!folded && text::EqualsIgnoreCase(name, key)) folded = &f;
  }
  return folded;
}

// Compares case exactly, so "tRUE" is not a boolean, while the empty text is false.
std::optional<bool> ParseBool(std::string_view s) {
  static constexpr std::array<std::string_view, 7> kTrue{"on",   "1",    "t",   "T",
                                                         "true", "TRUE", "True"};
  static constexpr std::array<std::string_view, 7> kFalse{"",      "0",     "f",    "F",
                                                          "false", "FALSE", "False"};
  for (std::string_view t : kTrue) {
    if (s == t) return true;
  }
  for (std::string_view f : kFalse) {
    if (s == f) return false;
  }
  return std::nullopt;
}

std::optional<std::int64_t> ParseInt(std::string_view s) {
  // An empty number is read as 0 and does not count as a failed conversion.
  if (s.empty()) return 0;
  return text::ParseInt64(s);
}

// Converts before it writes, so a value that does not convert leaves the field as it was. An empty
// list of values clears a list field but leaves the other kinds alone.
bool Store(const BoundField& field, std::vector<std::string> values) {
  if (auto* list = std::get_if<std::vector<std::string>*>(&field.target)) {
    **list = std::move(values);
    return true;
  }
  if (values.empty()) return true;
  std::string& last = values.back();
  if (auto* text = std::get_if<std::string*>(&field.target)) {
    **text = std::move(last);
  } else if (auto* flag = std::get_if<bool*>(&field.target)) {
    const auto b = ParseBool(last);
    if (!b) return false;
    **flag = *b;
  } else if (auto* number = std::get_if<std::int64_t*>(&field.target)) {
    const auto n = ParseInt(last);
    if (!n) return false;
    **number = *n;
  }
  return true;
}

}  // namespace platform::form
