#pragma once

#include <chrono>
#include <string_view>

namespace blog {

// The failure mails to the administrator, sent off the request path: Report only queues.
// Repeats of one failure (the same code and text) within a window give one mail with a count.
class IFailureMailer {
 public:
  virtual ~IFailureMailer() = default;
  virtual void Report(int code, std::string_view text) = 0;
  // At shutdown: sends what is pending, the counts of open windows included, for at most
  // `limit`, then stops. Reports after it are dropped.
  virtual void Drain(std::chrono::milliseconds limit) = 0;
};

}  // namespace blog
