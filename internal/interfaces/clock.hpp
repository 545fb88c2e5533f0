#pragma once

#include <chrono>

namespace blog {

// The time now, as everything that depends on it reads it; tests hand in one they set.
class IClock {
 public:
  virtual ~IClock() = default;
  virtual std::chrono::sys_seconds Now() const = 0;
};

// The system's clock.
class SystemClock final : public IClock {
 public:
  std::chrono::sys_seconds Now() const override {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  }
};

}  // namespace blog
