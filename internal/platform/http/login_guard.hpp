#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::http {

// The limits on failed logins, all in one place. Tests shorten them through code; they are not
// configured.
struct LoginLimits {
  // This many failures from one address, each within `failureWindow` of the last one or of the
  // end of its last block, block that address.
  int failuresToBlock = 5;
  std::chrono::seconds failureWindow = std::chrono::minutes(15);
  // The first block lasts this long; each further failure doubles it, up to `longestBlock`.
  std::chrono::seconds firstBlock = std::chrono::minutes(1);
  std::chrono::seconds longestBlock = std::chrono::hours(1);
  // More than this many failures from all addresses together within one `ceilingWindow` make
  // each further failure wait `ceilingPause` before its answer.
  int ceilingFailures = 100;
  std::chrono::seconds ceilingWindow = std::chrono::minutes(1);
  std::chrono::milliseconds ceilingPause = std::chrono::seconds(1);
  // How long a check of an address that has failed holds back its next one at most, should it
  // never end (a check that throws).
  std::chrono::seconds longestCheck = std::chrono::seconds(10);
  // The addresses followed at most; the one whose last failure is oldest is dropped first.
  std::size_t trackedAddresses = 100'000;
};

// Counts failed logins per client address and blocks an address that fails too often. A
// success clears the address's count. Safe to use from every thread.
class LoginGuard {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  // Told once for each block as it starts: the address as given and how long the block lasts.
  using OnBlock = std::function<void(std::string_view address, std::chrono::seconds length)>;

  struct Counts {
    std::uint64_t failed = 0;   // failures counted
    std::uint64_t blocked = 0;  // attempts refused because their address was blocked
  };

  explicit LoginGuard(LoginLimits limits = {}, OnBlock onBlock = {}, Now now = Clock::now);

  // How much longer `address` is blocked, rounded up to whole seconds; zero when it is not.
  std::chrono::seconds BlockedFor(std::string_view address) const;
  // Whether an attempt from `address` is refused, and for how long: while it is blocked, and
  // (1 s) while another check of an address that has failed is under way. With `checks`, the
  // attempt's credentials are checked next unless it is refused, and Failed or Succeeded must
  // follow. A refused attempt is counted.
  std::chrono::seconds Refuse(std::string_view address, bool checks);
  // Counts a failed check of `address`; true when the failures of all addresses are over the
  // ceiling, so that the answer should wait `Limits().ceilingPause`.
  bool Failed(std::string_view address);
  // A valid login: the address's count is cleared.
  void Succeeded(std::string_view address);

  const LoginLimits& Limits() const { return limits_; }
  Counts Totals() const;
  std::size_t TrackedAddresses() const;

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point checkingUntil;  // a check from the address is under way until then
    Clock::time_point lastFailure;
    Clock::time_point blockedUntil;
    std::list<std::string>::iterator age;
  };

  std::chrono::seconds Left(const std::string& key, Clock::time_point now) const;
  Entry& Touch(const std::string& key);

  const LoginLimits limits_;
  const OnBlock onBlock_;
  const Now now_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> oldestFirst_;
  Clock::time_point ceilingStart_;
  int ceilingCount_ = 0;
  Counts counts_;
};

}  // namespace platform::http
