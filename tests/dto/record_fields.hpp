#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "internal/platform/value/value.hpp"

namespace blog::testfields {

// One field as a template sees it: its name and a plain value of the expected kind.
struct Field {
  std::string name;
  std::variant<std::int64_t, bool, std::string> value;
};

// Checks the record's type name and its fields: names, order, kinds and values.
inline void ExpectRecord(const platform::Value& v, const std::string& type,
                         const std::vector<Field>& want) {
  ASSERT_EQ(v.kind(), platform::Value::Kind::Record);
  EXPECT_EQ(v.RecordType(), type);
  const auto& fields = v.AsFields();
  ASSERT_EQ(fields.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(fields[i].first, want[i].name);
    const platform::Value& got = fields[i].second;
    if (const auto* n = std::get_if<std::int64_t>(&want[i].value)) {
      EXPECT_EQ(got.kind(), platform::Value::Kind::Int);
      EXPECT_EQ(got.AsInt(), *n);
    } else if (const auto* b = std::get_if<bool>(&want[i].value)) {
      EXPECT_EQ(got.kind(), platform::Value::Kind::Bool);
      EXPECT_EQ(got.AsBool(), *b);
    } else {
      // Plain text, never trusted markup: the templates escape every field.
      EXPECT_EQ(got.kind(), platform::Value::Kind::String);
      EXPECT_EQ(got.AsString(), std::get<std::string>(want[i].value));
    }
  }
}

}  // namespace blog::testfields
