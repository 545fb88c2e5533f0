#pragma once

#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::httpsig {

// An RSA key pair in PEM: the public key as SubjectPublicKeyInfo ("BEGIN PUBLIC KEY"), the
// private one as PKCS #8 ("BEGIN PRIVATE KEY").
struct RsaKeyPair {
  std::string publicPem;
  std::string privatePem;
};

// A fresh key pair of `bits` bits.
Result<RsaKeyPair> GenerateRsaKeyPair(int bits);

// The RSASSA-PKCS1-v1_5 signature over SHA-256 of `data`, as raw bytes.
Result<std::string> SignRsaSha256(std::string_view privatePem, std::string_view data);

// Whether `signature` (raw bytes) is a valid RSASSA-PKCS1-v1_5 SHA-256 signature of `data` by
// the RSA public key `publicPem`; false for a key that does not parse or is not RSA.
bool VerifyRsaSha256(std::string_view publicPem, std::string_view data, std::string_view signature);

}  // namespace platform::httpsig
