/*
 * Generates RSA keys, signs bytes and checks signatures through OpenSSL's EVP interface, with keys
 * passed in and out as PEM text. Signing and verifying parse their PEM anew on each call, so no
 * key or context is shared between calls. The OpenSSL objects sit in unique_ptrs whose deleters
 * call the matching free function, which releases them on early returns too. Generation and
 * signing report failure as an error, while verification turns it into false.
 */
#include "internal/platform/httpsig/rsa.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace platform::httpsig {

namespace {

struct FreeKey {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeKeyContext {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct FreeDigestContext {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct FreeBio {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;
using Bio = std::unique_ptr<BIO, FreeBio>;

// The BIO reads straight from the caller's bytes without copying them, so `pem` must outlive it.
Bio ReadingBio(std::string_view pem) {
  return Bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

// The pointer leads into the BIO's own buffer, hence the copy before the BIO is freed.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

Key PublicKey(std::string_view pem) {
  Bio bio = ReadingBio(pem);
  if (!bio) return nullptr;
  return Key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

Key PrivateKey(std::string_view pem) {
  Bio bio = ReadingBio(pem);
  if (!bio) return nullptr;
  return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

}  // namespace

Result<RsaKeyPair> GenerateRsaKeyPair(int bits) {
  std::unique_ptr<EVP_PKEY_CTX, FreeKeyContext> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
  EVP_PKEY* made = nullptr;
  // The order matters: the context must be initialised for key generation before it accepts a
  // size, and a failed step skips the later ones.
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) <= 0 ||
      EVP_PKEY_keygen(ctx.get(), &made) <= 0) {
    return Fail(Error("RSA key generation failed"));
  }
  Key key(made);
  Bio publicBio(BIO_new(BIO_s_mem()));
  Bio privateBio(BIO_new(BIO_s_mem()));
  // With no cipher or passphrase given, the private PEM is written unencrypted.
  if (!publicBio || !privateBio || PEM_write_bio_PUBKEY(publicBio.get(), key.get()) != 1 ||
      PEM_write_bio_PrivateKey(privateBio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                               nullptr) != 1) {
    return Fail(Error("RSA key could not be written as PEM"));
  }
  return RsaKeyPair{.publicPem = BioText(publicBio.get()), .privatePem = BioText(privateBio.get())};
}

Result<std::string> SignRsaSha256(std::string_view privatePem, std::string_view data) {
  Key key = PrivateKey(privatePem);
  if (!key) return Fail(Error("the private key does not parse"));
  std::unique_ptr<EVP_MD_CTX, FreeDigestContext> ctx(EVP_MD_CTX_new());
  std::size_t size = 0;
  // No padding is set, so an RSA key uses its default, PKCS #1 v1.5. The null output buffer makes
  // this first EVP_DigestSign report the space needed without signing.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(data.data()),
                     data.size()) != 1) {
    return Fail(Error("signing failed"));
  }
  std::string signature(size, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
    return Fail(Error("signing failed"));
  }
  // The first size is an upper bound, and the second call stores the length really written.
  signature.resize(size);
  return signature;
}

bool VerifyRsaSha256(std::string_view publicPem, std::string_view data,
                     std::string_view signature) {
  Key key = PublicKey(publicPem);
  // Without the type check an elliptic-curve key would be accepted and verified under its own
  // scheme.
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return false;
  std::unique_ptr<EVP_MD_CTX, FreeDigestContext> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
    return false;
  }
  // OpenSSL may return a negative value for an error, which a plain conversion to bool would turn
  // into true.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                          data.size()) == 1;
}

}  // namespace platform::httpsig
