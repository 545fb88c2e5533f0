/*
 * Estimates the heap memory behind a value by walking it recursively. Each helper counts the
 * blocks its kind allocates and goes back to HeldBytes for the items inside, while HeapBlockBytes
 * turns each block's size into its estimated cost. An item's own object is counted by whatever
 * contains it, so HeldBytes adds only what lies beyond.
 */
#include "internal/platform/value/bytes.hpp"

#include <bit>
#include <string>

namespace platform {

namespace {

// The counts beside an object made by make_shared.
constexpr std::size_t kControlBlock = 16;
// A map node: the tree links and colour beside the key and the value.
constexpr std::size_t kMapNodeLinks = 32;

std::size_t TextBytes(const std::string& text) {
  // Short texts live inside the string object itself.
  if (text.capacity() <= std::string().capacity()) return 0;
  // Capacity rather than size is what was allocated; the extra byte is the terminating zero.
  return HeapBlockBytes(text.capacity() + 1);
}

std::size_t ArrayBytes(std::size_t capacity, std::size_t element) {
  return capacity == 0 ? 0 : HeapBlockBytes(capacity * element);
}

std::size_t HeldBytes(const Value& value);

// The array term already covers the Value objects, spare capacity included, so the loop adds only
// what they point to.
std::size_t ListBytes(const Value::List& list) {
  std::size_t bytes = HeapBlockBytes(kControlBlock + sizeof(Value::List)) +
                      ArrayBytes(list.capacity(), sizeof(Value));
  for (const Value& item : list) bytes += HeldBytes(item);
  return bytes;
}

std::size_t MapBytes(const Value::Map& map) {
  std::size_t bytes = HeapBlockBytes(kControlBlock + sizeof(Value::Map));
  for (const auto& [key, item] : map) {
    // One node holds both the key and value objects; only their outside storage is added after it.
    bytes += HeapBlockBytes(kMapNodeLinks + sizeof(std::string) + sizeof(Value)) + TextBytes(key) +
             HeldBytes(item);
  }
  return bytes;
}

std::size_t RecordBytes(const Value& record) {
  const Value::Fields& fields = record.AsFields();
  std::size_t bytes = HeapBlockBytes(kControlBlock + sizeof(std::string) + sizeof(Value::Fields)) +
                      TextBytes(record.RecordType()) +
                      ArrayBytes(fields.capacity(), sizeof(Value::Fields::value_type));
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

// Takes 100 to 112 and, with the third, to 149. A request for 300 has steps of 256 / 4 = 64, so it
// becomes 320 and counts 426.
std::size_t HeapBlockBytes(std::size_t requested) {
  constexpr std::size_t kSmallStep = 16;
  constexpr std::size_t kSmallest = 128;
  if (requested <= kSmallest) {
    const std::size_t block =
        requested == 0 ? kSmallStep : (requested + kSmallStep - 1) / kSmallStep * kSmallStep;
    return block + block / 3;
  }
  const std::size_t step = std::bit_floor(requested - 1) / 4;
  const std::size_t block = (requested + step - 1) / step * step;
  constexpr std::size_t kPage = 4096;
  // The test is on the rounded block, so a request just under the limit may already count as a
  // large one.
  return block < kSlabbedBelow ? block + block / 3 : block + kPage;
}

std::size_t ApproximateBytes(const Value& value) { return sizeof(Value) + HeldBytes(value); }

}  // namespace platform
