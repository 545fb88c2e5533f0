#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform::http {

// What one request may send. A larger head is answered 431, a larger body 413.
inline constexpr std::size_t kHeadLimit = 4096;
inline constexpr std::uint64_t kBodyLimit = 4'194'304;

// How long unfinished work may hold a connection. Past a limit the connection just closes:
// nothing is answered, logged or mailed.
struct TimeLimits {
  // No byte of a request yet, on a new connection or one kept alive after an answer.
  std::chrono::milliseconds idle = std::chrono::seconds(120);
  // The whole head, from its first byte.
  std::chrono::milliseconds head = std::chrono::seconds(30);
  // The body must arrive at `bodyBytesPerSecond` on average from the end of the head, after
  // `bodyGrace`: by then + grace + bytes so far / rate, the next bytes must have come.
  std::chrono::milliseconds bodyGrace = std::chrono::seconds(10);
  std::uint64_t bodyBytesPerSecond = 4096;
  // The client takes no byte of an answer being written (each write is at most 64 KiB).
  std::chrono::milliseconds unreadAnswer = std::chrono::seconds(60);
  // After an answer that ends the connection, what the client still sends is read and
  // dropped for this long, so that closing does not reset the connection before the answer
  // is read.
  std::chrono::milliseconds linger = std::chrono::seconds(2);
};

}  // namespace platform::http
