#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// A value that page data is made of: null, boolean, integer, text, trusted markup, list, map
// (keyed by text, iterated in key order) or record (named fields in declaration order).
// Lists, maps and records are immutable once built and shared by copies, so copying a Value
// never copies a page.
class Value {
 public:
  using List = std::vector<Value>;
  using Map = std::map<std::string, Value, std::less<>>;
  using Fields = std::vector<std::pair<std::string, Value>>;

  enum class Kind { Null, Bool, Int, String, Html, List, Map, Record };

  Value() = default;
  Value(bool b) : v_(b) {}                           // NOLINT: implicit by design
  Value(int i) : v_(std::int64_t{i}) {}              // NOLINT
  Value(long i) : v_(std::int64_t{i}) {}             // NOLINT
  Value(long long i) : v_(std::int64_t{i}) {}        // NOLINT
  Value(std::string s) : v_(std::move(s)) {}         // NOLINT
  Value(std::string_view s) : v_(std::string(s)) {}  // NOLINT
  Value(const char* s) : v_(std::string(s)) {}       // NOLINT
  Value(List list) : v_(std::make_shared<const List>(std::move(list))) {}  // NOLINT
  Value(Map map) : v_(std::make_shared<const Map>(std::move(map))) {}      // NOLINT

  // Text marked as trusted markup: printed without escaping.
  static Value Html(std::string markup);
  // A record: its type name (such as "Point") and its fields in declaration order.
  static Value Record(std::string_view type, Fields fields);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool IsNull() const { return kind() == Kind::Null; }

  // Accessors return the empty value of their kind when the value is of another kind.
  bool AsBool() const;
  std::int64_t AsInt() const;
  const std::string& AsString() const;  // text or markup
  const List& AsList() const;
  const Map& AsMap() const;
  const Fields& AsFields() const;
  const std::string& RecordType() const;

  // A map entry or a record field by name; nullptr when absent or not a map or record.
  const Value* Find(std::string_view key) const;

  // False for null, false, 0, empty text, empty list and empty map; true otherwise.
  bool Truthy() const;

 private:
  struct HtmlText {
    std::string text;
  };
  struct RecordData {
    std::string type;
    Fields fields;
  };
  std::variant<std::monostate, bool, std::int64_t, std::string, HtmlText,
               std::shared_ptr<const List>, std::shared_ptr<const Map>,
               std::shared_ptr<const RecordData>>
      v_;
};

}  // namespace platform
