/*
 * Builds and reads the variant behind a value. Kind is the variant's index, so the enum and the
 * list of alternatives must keep the same order. The accessors look for their own alternative and
 * fall back to an empty result without converting between kinds.
 */
#include "internal/platform/value/value.hpp"

namespace platform {

namespace {
// The accessors return references, so their fallbacks must outlive the call.
const std::string kEmptyText;
const Value::List kEmptyList;
const Value::Map kEmptyMap;
const Value::Fields kEmptyFields;
}  // namespace

Value Value::Html(std::string markup) {
  Value v;
  // Set directly, because the string constructor would make this plain text, which is a different
  // kind.
  v.v_ = HtmlText{std::move(markup)};
  return v;
}

Value Value::Record(std::string_view type, Fields fields) {
  Value v;
  v.v_ = std::make_shared<const RecordData>(RecordData{std::string(type), std::move(fields)});
  return v;
}

bool Value::AsBool() const {
  const bool* b = std::get_if<bool>(&v_);
  return b != nullptr && *b;
}

// A boolean is not converted: AsInt of true is 0.
std::int64_t Value::AsInt() const {
  const std::int64_t* i = std::get_if<std::int64_t>(&v_);
  return i ? *i : 0;
}

const std::string& Value::AsString() const {
  if (const std::string* s = std::get_if<std::string>(&v_)) return *s;
  if (const HtmlText* h = std::get_if<HtmlText>(&v_)) return h->text;
  return kEmptyText;
}

const Value::List& Value::AsList() const {
  const auto* l = std::get_if<std::shared_ptr<const List>>(&v_);
  // The reference points into the shared list, so it stays usable only while some value still
  // holds that list.
  return l ? **l : kEmptyList;
}

const Value::Map& Value::AsMap() const {
  const auto* m = std::get_if<std::shared_ptr<const Map>>(&v_);
  return m ? **m : kEmptyMap;
}

const Value::Fields& Value::AsFields() const {
  const auto* r = std::get_if<std::shared_ptr<const RecordData>>(&v_);
  return r ? (*r)->fields : kEmptyFields;
}

const std::string& Value::RecordType() const {
  const auto* r = std::get_if<std::shared_ptr<const RecordData>>(&v_);
  return r ? (*r)->type : kEmptyText;
}

// A map is searched by its ordering, without building a string for the key. A record is scanned in
// field order, so the first of two fields with the same name wins.
const Value* Value::Find(std::string_view key) const {
  if (const auto* m = std::get_if<std::shared_ptr<const Map>>(&v_)) {
    auto it = (*m)->find(key);
    return it == (*m)->end() ? nullptr : &it->second;
  }
  if (const auto* r = std::get_if<std::shared_ptr<const RecordData>>(&v_)) {
    for (const auto& [name, value] : (*r)->fields) {
      if (name == key) return &value;
    }
  }
  return nullptr;
}

bool Value::Truthy() const {
  switch (kind()) {
    case Kind::Null:
      return false;
    case Kind::Bool:
      return AsBool();
    case Kind::Int:
      return AsInt() != 0;
    case Kind::String:
    case Kind::Html:
      return !AsString().empty();
    case Kind::List:
      return !AsList().empty();
    case Kind::Map:
      return !AsMap().empty();
    case Kind::Record:
      // A record counts as true even with no fields.
      return true;
  }
  return false;
}

}  // namespace platform
