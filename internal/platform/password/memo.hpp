#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace platform::password {

// Remembers the logins a slow verifier accepted, so that basic authentication, which sends the
// password with every request, pays for the hash once every ten minutes instead of on each
// page. Only a keyed digest (HMAC-SHA256 under a key drawn at random for this process) of the
// user and password is kept, never the password; a refused login is never remembered. Safe to
// use from several threads; the verifier runs outside the lock.
class VerificationMemo {
 public:
  using Verifier = std::function<bool(std::string_view user, std::string_view password)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::minutes kLifetime{10};
  static constexpr std::size_t kCapacity = 16;

  explicit VerificationMemo(Verifier verify, Clock now = std::chrono::steady_clock::now);
  ~VerificationMemo();
  VerificationMemo(const VerificationMemo&) = delete;
  VerificationMemo& operator=(const VerificationMemo&) = delete;

  // True when the login was accepted within the lifetime, or the verifier accepts it now.
  bool Check(std::string_view user, std::string_view password);

 private:
  using Digest = std::array<unsigned char, 32>;
  struct Entry {
    Digest digest;
    std::chrono::steady_clock::time_point expires;
  };

  bool Remembered(const Digest& digest, std::chrono::steady_clock::time_point now);
  void Remember(const Digest& digest, std::chrono::steady_clock::time_point now);

  // HMAC-SHA256 keyed once with the random key; each digest works on a copy.
  class KeyedMac;

  Verifier verify_;
  Clock now_;
  std::unique_ptr<KeyedMac> mac_;
  std::mutex mutex_;
  std::vector<Entry> entries_;  // at most kCapacity
};

}  // namespace platform::password
