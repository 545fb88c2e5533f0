#include "internal/platform/value/bytes.hpp"

#include <string>

namespace platform {

namespace {

// Heap blocks carry a header and are rounded up; 16 bytes covers both for small blocks.
constexpr std::size_t kBlockOverhead = 16;
// A map node: the tree links and colour beside the key and the value.
constexpr std::size_t kMapNodeLinks = 32;

std::size_t TextBytes(const std::string& text) {
  // Short texts live inside the string object itself.
  if (text.capacity() <= std::string().capacity()) return 0;
  return text.capacity() + 1 + kBlockOverhead;
}

std::size_t HeldBytes(const Value& value);

std::size_t ListBytes(const Value::List& list) {
  std::size_t bytes = kBlockOverhead + sizeof(Value::List) + list.capacity() * sizeof(Value);
  for (const Value& item : list) bytes += HeldBytes(item);
  return bytes;
}

std::size_t MapBytes(const Value::Map& map) {
  std::size_t bytes = kBlockOverhead + sizeof(Value::Map);
  for (const auto& [key, item] : map) {
    bytes += kBlockOverhead + kMapNodeLinks + sizeof(std::string) + sizeof(Value) + TextBytes(key) +
             HeldBytes(item);
  }
  return bytes;
}

std::size_t RecordBytes(const Value& record) {
  const Value::Fields& fields = record.AsFields();
  std::size_t bytes = kBlockOverhead + sizeof(std::string) + sizeof(Value::Fields) +
                      TextBytes(record.RecordType()) + kBlockOverhead +
                      fields.capacity() * sizeof(Value::Fields::value_type);
  for (const auto& [name, item] : fields) bytes += TextBytes(name) + HeldBytes(item);
  return bytes;
}

// What the value points to, beyond its own object.
std::size_t HeldBytes(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::String:
    case Value::Kind::Html:
      return TextBytes(value.AsString());
    case Value::Kind::List:
      return ListBytes(value.AsList());
    case Value::Kind::Map:
      return MapBytes(value.AsMap());
    case Value::Kind::Record:
      return RecordBytes(value);
    case Value::Kind::Null:
    case Value::Kind::Bool:
    case Value::Kind::Int:
      return 0;
  }
  return 0;
}

}  // namespace

std::size_t ApproximateBytes(const Value& value) { return sizeof(Value) + HeldBytes(value); }

}  // namespace platform
