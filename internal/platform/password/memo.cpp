#include "internal/platform/password/memo.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace platform::password {

VerificationMemo::VerificationMemo(Verifier verify, Clock now)
    : verify_(std::move(verify)), now_(std::move(now)) {
  // Without a key the digests could be tried offline; a process that cannot draw one must not
  // run.
  if (RAND_bytes(key_.data(), static_cast<int>(key_.size())) != 1) std::abort();
}

bool VerificationMemo::Check(std::string_view user, std::string_view password) {
  const Digest digest = DigestOf(user, password);
  if (Remembered(digest, now_())) return true;
  if (!verify_(user, password)) return false;
  Remember(digest, now_());
  return true;
}

VerificationMemo::Digest VerificationMemo::DigestOf(std::string_view user,
                                                    std::string_view password) const {
  // The user's length goes first, so that no other split of the same bytes digests alike.
  std::string message = std::to_string(user.size()) + ":";
  message.append(user).append(password);
  Digest digest{};
  unsigned int size = 0;
  const unsigned char* done = HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
                                   reinterpret_cast<const unsigned char*>(message.data()),
                                   message.size(), digest.data(), &size);
  OPENSSL_cleanse(message.data(), message.size());
  if (done == nullptr) std::abort();
  return digest;
}

bool VerificationMemo::Remembered(const Digest& digest, std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(mutex_);
  bool found = false;
  // Every entry is compared, so that the time taken does not tell which one matched.
  for (const Entry& entry : entries_) {
    const bool same = CRYPTO_memcmp(entry.digest.data(), digest.data(), digest.size()) == 0;
    found = found || (same && now < entry.expires);
  }
  return found;
}

void VerificationMemo::Remember(const Digest& digest, std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& entry) {
    return now >= entry.expires ||
           CRYPTO_memcmp(entry.digest.data(), digest.data(), digest.size()) == 0;
  });
  if (entries_.size() >= kCapacity) {
    entries_.erase(std::ranges::min_element(entries_, {}, &Entry::expires));
  }
  entries_.push_back({digest, now + kLifetime});
}

}  // namespace platform::password
