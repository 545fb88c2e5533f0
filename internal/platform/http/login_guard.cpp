/*
 * Keeps one entry per client address that has failed a login, held in a map together with a list
 * ordered by latest failure. An attempt goes through Refuse first, then its check reports to
 * Failed, which counts and may start a block, or to Succeeded, which drops the entry. One mutex
 * guards the entries, the list, the ceiling window and the totals; keys and the current time are
 * worked out before it is taken.
 */
#include "internal/platform/http/login_guard.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "internal/platform/http/ip_address.hpp"

namespace platform::http {

namespace {

// One key per address however it is spelled: its 16 bytes (IPv4 as mapped into IPv6), or
// the text itself when it is no address.
std::string KeyOf(std::string_view address) {
  const auto parsed = ParseIpAddress(address);
  if (!parsed) return "?" + std::string(address);
  return std::string(reinterpret_cast<const char*>(parsed->bytes.data()), parsed->bytes.size());
}

// Rounding up keeps a running block from reading as zero, which means not blocked: 200 ms left
// gives 1 s.
std::chrono::seconds RoundUp(LoginGuard::Clock::duration d) {
  return std::chrono::ceil<std::chrono::seconds>(d);
}

}  // namespace

// ceilingStart_ calls now_, so now_ must stay declared before it in the class.
LoginGuard::LoginGuard(LoginLimits limits, OnBlock onBlock, Now now)
    : limits_(limits), onBlock_(std::move(onBlock)), now_(std::move(now)), ceilingStart_(now_()) {}

std::chrono::seconds LoginGuard::Left(const std::string& key, Clock::time_point now) const {
  auto found = entries_.find(key);
  if (found == entries_.end() || found->second.blockedUntil <= now) return {};
  return RoundUp(found->second.blockedUntil - now);
}

std::chrono::seconds LoginGuard::BlockedFor(std::string_view address) const {
  const std::string key = KeyOf(address);
  const Clock::time_point now = now_();
  std::lock_guard lock(mutex_);
  return Left(key, now);
}

std::chrono::seconds LoginGuard::Refuse(std::string_view address, bool checks) {
  const std::string key = KeyOf(address);
  const Clock::time_point now = now_();
  std::lock_guard lock(mutex_);
  std::chrono::seconds left = Left(key, now);
  auto found = entries_.find(key);
  if (left.count() == 0 && checks && found != entries_.end()) {
    // An address that has failed gets one check at a time, so that parallel guesses cannot
    // outrun its count.
    if (found->second.checkingUntil > now) {
      left = std::chrono::seconds(1);
    } else {
      found->second.checkingUntil = now + limits_.longestCheck;
    }
  }
  // The one-second holds are counted here too, not just real blocks.
  if (left.count() > 0) ++counts_.blocked;
  return left;
}

// Needs the lock held. Moving a list node by splice keeps the entry's age iterator valid.
LoginGuard::Entry& LoginGuard::Touch(const std::string& key) {
  auto [at, added] = entries_.try_emplace(key);
  if (added) {
    oldestFirst_.push_back(key);
    at->second.age = std::prev(oldestFirst_.end());
    if (entries_.size() > limits_.trackedAddresses) {
      entries_.erase(oldestFirst_.front());
      oldestFirst_.pop_front();
    }
  } else {
    oldestFirst_.splice(oldestFirst_.end(), oldestFirst_, at->second.age);
  }
  return at->second;
}

bool LoginGuard::Failed(std::string_view address) {
  const std::string key = KeyOf(address);
  const Clock::time_point now = now_();
  std::chrono::seconds block{};
  bool overCeiling = false;
  {
    std::lock_guard lock(mutex_);
    ++counts_.failed;
    // A new window starts with the first failure after the old one ran out. With the defaults, the
    // 101st failure inside a window is the first over the ceiling.
    if (now - ceilingStart_ >= limits_.ceilingWindow) {
      ceilingStart_ = now;
      ceilingCount_ = 0;
    }
    overCeiling = ++ceilingCount_ > limits_.ceilingFailures;

    Entry& entry = Touch(key);
    entry.checkingUntil = {};
    // A check that began before the block does not lengthen it.
    if (entry.blockedUntil > now) return overCeiling;
    if (entry.failures > 0 &&
        now - std::max(entry.lastFailure, entry.blockedUntil) > limits_.failureWindow) {
      entry.failures = 0;
    }
    ++entry.failures;
    entry.lastFailure = now;
    if (entry.failures >= limits_.failuresToBlock) {
      // With the defaults the 5th failure blocks for 1 minute, the 6th for 2, the 10th for 32, and
      // the 11th is cut from 64 to 60. Capping the doublings bounds the shift however many
      // failures pile up.
      const int doublings = std::min(entry.failures - limits_.failuresToBlock, 20);
      block = std::min(limits_.firstBlock * (std::int64_t{1} << doublings), limits_.longestBlock);
      entry.blockedUntil = now + block;
    }
  }
  // Called after the lock is released, so a slow callback holds up no other login and may use the
  // guard itself.
  if (block.count() > 0 && onBlock_) onBlock_(address, block);
  return overCeiling;
}

void LoginGuard::Succeeded(std::string_view address) {
  const std::string key = KeyOf(address);
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return;
  // The list node goes first, since its iterator lives in the entry.
  oldestFirst_.erase(found->second.age);
  entries_.erase(found);
}

LoginGuard::Counts LoginGuard::Totals() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

std::size_t LoginGuard::TrackedAddresses() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace platform::http
