/*
 * Answers a repeated login from a short list of keyed digests and asks the slow verifier only when
 * no live entry matches. Check digests the user and password, looks the digest up, and on a miss
 * runs the verifier and stores the digest if it accepts. The list is touched only under the mutex,
 * while digest and verifier run outside it, so two threads may verify the same login at once.
 */
#include "internal/platform/password/memo.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace platform::password {

namespace {

struct MacFree {
  void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};
using MacContext = std::unique_ptr<EVP_MAC_CTX, MacFree>;

}  // namespace

class VerificationMemo::KeyedMac {
 public:
  // Without a key the digests could be tried offline; a process that cannot draw one, or key
  // the digest with it, must not run.
  KeyedMac() {
    std::array<unsigned char, 32> key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) std::abort();
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (mac == nullptr) std::abort();
    keyed_.reset(EVP_MAC_CTX_new(mac));
    // The new context holds its own reference to the algorithm, so the fetched one can go.
    EVP_MAC_free(mac);
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end()};
    if (!keyed_ || EVP_MAC_init(keyed_.get(), key.data(), key.size(), params) != 1) std::abort();
    OPENSSL_cleanse(key.data(), key.size());
  }

  // The user's length goes first, so that no other split of the same bytes digests alike.
  Digest Of(std::string_view user, std::string_view password) const {
    // User ab with password c is digested as 2:abc, while user a with password bc is 1:abc.
    const std::string userSize = std::to_string(user.size()) + ":";
    // Working on a duplicate leaves keyed_ in its freshly keyed state, ready for the next call.
    MacContext mac(EVP_MAC_CTX_dup(keyed_.get()));
    Digest digest{};
    std::size_t size = 0;
    if (!mac || !Update(mac.get(), userSize) || !Update(mac.get(), user) ||
        !Update(mac.get(), password) ||
        EVP_MAC_final(mac.get(), digest.data(), &size, digest.size()) != 1) {
      std::abort();
    }
    return digest;
  }

 private:
  static bool Update(EVP_MAC_CTX* mac, std::string_view bytes) {
    return EVP_MAC_update(mac, reinterpret_cast<const unsigned char*>(bytes.data()),
                          bytes.size()) == 1;
  }

  MacContext keyed_;
};

VerificationMemo::VerificationMemo(Verifier verify, Clock now)
    : verify_(std::move(verify)), now_(std::move(now)), mac_(std::make_unique<KeyedMac>()) {}

VerificationMemo::~VerificationMemo() = default;

bool VerificationMemo::Check(std::string_view user, std::string_view password) {
  const Digest digest = mac_->Of(user, password);
  if (Remembered(digest, now_())) return true;
  if (!verify_(user, password)) return false;
  // The clock is read again because the verifier may have taken long; the lifetime counts from the
  // acceptance.
  Remember(digest, now_());
  return true;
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
  // Removing an equal digest keeps one entry per login even when two threads have just verified
  // the same one, and removing expired entries first may spare a live one from eviction.
  std::erase_if(entries_, [&](const Entry& entry) {
    return now >= entry.expires ||
           CRYPTO_memcmp(entry.digest.data(), digest.data(), digest.size()) == 0;
  });
  if (entries_.size() >= kCapacity) {
    // With one lifetime for all, the earliest expiry is the oldest acceptance. A full list of 16
    // drops to 15 here, and the push below fills it again.
    entries_.erase(std::ranges::min_element(entries_, {}, &Entry::expires));
  }
  entries_.push_back({digest, now + kLifetime});
}

}  // namespace platform::password
