#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "internal/interfaces/failure_mailer.hpp"
#include "internal/interfaces/mailer.hpp"

namespace blog::mailer {

struct FailureMailerOptions {
  // Repeats of a failure within this long after its mail are counted, not mailed.
  std::chrono::milliseconds window = std::chrono::seconds(60);
  // The most failures waiting for their mail (first mails and windows together); a new
  // failure beyond it is dropped and counted in the next mail.
  std::size_t capacity = 1000;
};

// One background sender that mails each failure to `recipient` through `mailer`:
//   - the first failure of a code and text goes at once, its body "Код: N\r\nТекст: ..." and
//     opens a window;
//   - repeats within the window are counted; when it closes with a count, one summary goes
//     (the same two lines, then the count) and opens the next window;
//   - a failed send writes its error as one line of the process log.
// What the failure mailer tells an operator.
struct FailureMailStatistics {
  std::uint64_t sent = 0;       // mails the server took, summaries included
  std::uint64_t failed = 0;     // mails the server refused or never got
  std::uint64_t coalesced = 0;  // failures counted in a summary instead of mailed
  std::uint64_t dropped = 0;    // failures dropped while the queue was full
};

// Implemented by the mailer that NewFailureMailer makes.
class FailureMailStatisticsSource {
 public:
  virtual ~FailureMailStatisticsSource() = default;
  virtual FailureMailStatistics Stats() const = 0;
};

std::shared_ptr<IFailureMailer> NewFailureMailer(std::shared_ptr<IMailer> mailer,
                                                 std::string recipient, std::string subject,
                                                 FailureMailerOptions options = {});

}  // namespace blog::mailer
