#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::form {

// One validation rule of a text field.
struct Rule {
  enum class Kind { Required, Max, Uri };
  Kind kind;
  std::int64_t limit = 0;  // Max only: the most characters allowed

  std::string_view Name() const;
  std::string Param() const;  // the limit in digits for Max, empty otherwise
};

inline constexpr Rule Required{Rule::Kind::Required};
inline constexpr Rule Uri{Rule::Kind::Uri};
constexpr Rule Max(std::int64_t n) { return Rule{Rule::Kind::Max, n}; }

// Where a decoded value goes in one record object.
using Target = std::variant<std::string*, bool*, std::int64_t*, std::vector<std::string>*>;

// One field of one record object as the decoder sees it.
struct BoundField {
  std::string_view name;      // the record's field name ("Title")
  std::string_view formName;  // the name in form bodies ("title"); empty: matched by name
  Target target;
};

// One text field of one record object as the validator sees it.
struct CheckedText {
  std::string_view name;
  const std::string* value;
  std::span<const Rule> rules;
};

// The description of a record type R: its name and its fields in declaration order. Only
// text fields carry rules, so a rule on a field of another kind cannot be written at all.
// Fields left out (such as a map of chosen ids) are never filled from a body.
template <class R>
class Schema {
 public:
  struct Field {
    Field(std::string_view name, std::string_view formName, std::string R::*member,
          std::initializer_list<Rule> rules = {})
        : name(name), formName(formName), member(member), rules(rules) {}
    Field(std::string_view name, std::string_view formName, bool R::*member)
        : name(name), formName(formName), member(member) {}
    Field(std::string_view name, std::string_view formName, std::int64_t R::*member)
        : name(name), formName(formName), member(member) {}
    Field(std::string_view name, std::string_view formName, std::vector<std::string> R::*member)
        : name(name), formName(formName), member(member) {}

    std::string_view name;
    std::string_view formName;
    std::variant<std::string R::*, bool R::*, std::int64_t R::*, std::vector<std::string> R::*>
        member;
    std::vector<Rule> rules;
  };

  Schema(std::string_view name, std::initializer_list<Field> fields)
      : name_(name), fields_(fields) {}

  std::string_view Name() const { return name_; }

  std::vector<BoundField> Bind(R& record) const {
    std::vector<BoundField> out;
    out.reserve(fields_.size());
    for (const Field& f : fields_) {
      Target target = std::visit([&](auto m) -> Target { return &(record.*m); }, f.member);
      out.push_back({f.name, f.formName, target});
    }
    return out;
  }

  std::vector<CheckedText> Texts(const R& record) const {
    std::vector<CheckedText> out;
    for (const Field& f : fields_) {
      if (const auto* m = std::get_if<std::string R::*>(&f.member); m && !f.rules.empty()) {
        out.push_back({f.name, &(record.**m), f.rules});
      }
    }
    return out;
  }

 private:
  std::string_view name_;
  std::vector<Field> fields_;
};

}  // namespace platform::form
