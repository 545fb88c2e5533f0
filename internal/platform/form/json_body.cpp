/*
 * Decodes a JSON object into bound fields in two phases. The parser's events first fill a flat
 * list of top-level members, with the nesting depth deciding what each event means; the list is
 * then matched to fields and stored. Since storing starts after the parse has succeeded, malformed
 * JSON leaves the record untouched.
 */
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "internal/platform/form/bodies.hpp"
#include "internal/platform/form/quote.hpp"
#include "internal/platform/form/store.hpp"

namespace platform::form {
namespace {

using json = nlohmann::json;

// A member of the top-level object, reduced to what a field can take. Anything else
// (objects, nested arrays, arrays of non-texts, numbers out of range) is Other.
struct Null {};
struct Other {};
using Member = std::variant<Null, bool, std::int64_t, std::string, std::vector<std::string>, Other>;

// Reads the body as a stream of events and keeps only the top-level members, so that deep
// nesting costs a depth counter and never builds a tree.
class TopLevel : public nlohmann::json_sax<json> {
 public:
  // Kept in body order with repeated keys included, so a later duplicate is stored over an earlier
  // one.
  std::vector<std::pair<std::string, Member>> members;
  std::string error;

  bool null() override { return Scalar(Null{}); }
  bool boolean(bool b) override { return Scalar(b); }
  bool number_integer(number_integer_t n) override { return Scalar(std::int64_t{n}); }
  bool number_unsigned(number_unsigned_t n) override {
    // The largest accepted number is 9223372036854775807; one more would not fit the signed field
    // type and becomes Other.
    if (n > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
      return Scalar(Other{});
    }
    return Scalar(static_cast<std::int64_t>(n));
  }
  bool number_float(number_float_t, const string_t&) override { return Scalar(Other{}); }
  bool string(string_t& s) override {
    if (depth_ == 2) {
      // Appends only while the member is still a list. Once it has turned into Other it stays so:
      // ["a", 1, "b"] does not become a list again at "b".
      if (auto* list = std::get_if<std::vector<std::string>>(&Current())) list->push_back(s);
      return true;
    }
    return Scalar(std::move(s));
  }
  bool binary(binary_t&) override { return Scalar(Other{}); }
  bool start_object(std::size_t) override { return Open(false); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_array() override { return Close(); }
  bool key(string_t& k) override {
    // Keys of nested objects are ignored, so they cannot replace the name of the top-level member
    // being read.
    if (depth_ == 1) key_ = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error = std::string("json: ") + e.what();
    return false;
  }

 private:
  Member& Current() { return members.back().second; }

  // Returning false stops the parser. Values deeper than 2 are dropped, because the member holding
  // them is already Other.
  bool Scalar(Member value) {
    if (depth_ == 0) return NotObject();
    if (depth_ == 1) {
      members.emplace_back(key_, std::move(value));
    } else if (depth_ == 2) {
      Current() = Other{};  // an array holding something other than texts
    }
    return true;
  }

  // For {"tags": ["a", ["b"]]} the outer array adds an empty list at depth 1, "a" joins it at
  // depth 2, the inner array turns the member into Other, and "b" at depth 3 is ignored.
  bool Open(bool array) {
    if (depth_ == 0 && array) return NotObject();
    if (depth_ == 1)
      members.emplace_back(key_, array ? Member{std::vector<std::string>{}} : Other{});
    if (depth_ == 2) Current() = Other{};
    ++depth_;
    return true;
  }

  bool Close() {
    --depth_;
    return true;
  }

  bool NotObject() {
    error = "json: body is not an object";
    return false;
  }

  // 0 outside the body's object, 1 among its members, 2 directly inside a member's array or
  // object.
  std::size_t depth_ = 0;
  std::string key_;
};

// The kinds must match exactly, with no conversion: the text "1" does not fill an integer field.
// On a mismatch the field keeps its value.
bool StoreMember(const BoundField& field, Member& value) {
  if (std::holds_alternative<Null>(value)) return true;  // null leaves the field alone
  return std::visit(
      [&](auto* target) {
        using T = std::remove_pointer_t<decltype(target)>;
        auto* v = std::get_if<T>(&value);
        if (!v) return false;
        *target = std::move(*v);
        return true;
      },
      field.target);
}

}  // namespace

Error DecodeJson(std::string_view body, std::span<const BoundField> fields) {
  TopLevel reader;
  if (!json::sax_parse(body.begin(), body.end(), &reader)) {
    return Error(reader.error.empty() ? "json: malformed body" : reader.error);
  }
  std::string firstFailure;
  for (auto& [key, value] : reader.members) {
    const BoundField* field = FindField(fields, key, MatchBy::FieldName);
    // A mismatch does not stop the loop: the remaining members are still stored, and the error
    // names the first key that failed.
    if (field && !StoreMember(*field, value) && firstFailure.empty()) firstFailure = key;
  }
  if (firstFailure.empty()) return {};
  return Error("json: value of the wrong kind for field " + Quote(firstFailure));
}

}  // namespace platform::form
