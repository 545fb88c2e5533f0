#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error/error.hpp"

namespace test_support {

// What the fakes of one test did, in order, one short line each ("BEGIN", "articles.Add",
// "links.Add 3 1", "COMMIT", "cache.FlushAll"), and the steps made to fail.
struct Journal {
  std::vector<std::string> events;
  // A step (an event's first word) to the error it returns in place of its work.
  std::map<std::string, platform::Error, std::less<>> failures;

  // Records the step, with what it was given, and returns the error it is made to fail with.
  platform::Error Record(std::string_view step, std::string_view detail = {}) {
    std::string event(step);
    if (!detail.empty()) event += " " + std::string(detail);
    events.push_back(std::move(event));
    const auto failure = failures.find(step);
    return failure == failures.end() ? platform::Error{} : failure->second;
  }
};

// What a fake returns from a call it does not fake.
inline platform::Error NotFaked() { return platform::Error("not faked"); }

// "3 1 2"
inline std::string Ids(const std::vector<std::int64_t>& ids) {
  std::string text;
  for (std::int64_t id : ids) text += (text.empty() ? "" : " ") + std::to_string(id);
  return text;
}

}  // namespace test_support
