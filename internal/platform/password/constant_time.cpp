#include "internal/platform/password/constant_time.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstdlib>

namespace platform::password {
namespace {

// Fetched once: looking the digest up on every call takes a lock that all threads share.
const EVP_MD* Sha256() {
  static const EVP_MD* const md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (fetched == nullptr) std::abort();
    return fetched;
  }();
  return md;
}

using Digest = std::array<unsigned char, 32>;

Digest DigestOf(std::string_view text) {
  Digest digest{};
  if (EVP_Digest(text.data(), text.size(), digest.data(), nullptr, Sha256(), nullptr) != 1) {
    std::abort();
  }
  return digest;
}

}  // namespace

DigestedSecret::DigestedSecret(std::string_view secret) : digest_(DigestOf(secret)) {}

bool DigestedSecret::Matches(std::string_view given) const {
  const Digest digest = DigestOf(given);
  return CRYPTO_memcmp(digest.data(), digest_.data(), digest.size()) == 0;
}

}  // namespace platform::password
