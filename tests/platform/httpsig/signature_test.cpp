/*
 * Signs a request, then takes the verifier's side: parses the Signature field, rebuilds the
 * signing string from the header names it lists, and checks the RSA signature over it. Further
 * tests feed the parser accepted and broken fields and compare body digests. The signing string
 * must come out identical on both sides, so the order of names in the field matters as much as
 * their values.
 */
#include "internal/platform/httpsig/signature.hpp"

#include <gtest/gtest.h>

#include <map>

#include "internal/platform/httpsig/rsa.hpp"

namespace {

using platform::httpsig::ParseSignature;

// The pair is generated on the first call and then shared, since making a 2048-bit RSA key is
// slow.
const platform::httpsig::RsaKeyPair& Keys() {
  static const platform::httpsig::RsaKeyPair keys = *platform::httpsig::GenerateRsaKeyPair(2048);
  return keys;
}

TEST(HttpSignatureTest, SignedRequestVerifiesUnderItsPublicKeyOnly) {
  const std::string body = R"({"type":"Follow"})";
  auto fields = platform::httpsig::SignRequest("https://blog.example.ru/ap/actor#main-key",
                                               Keys().privatePem, "POST", "/inbox", "peer.example",
                                               "Sun, 03 Jan 2027 18:00:00 GMT", body);
  ASSERT_TRUE(fields) << fields.error().Text();
  EXPECT_TRUE(platform::httpsig::DigestMatches(fields->digest, body));

  auto params = ParseSignature(fields->signature);
  ASSERT_TRUE(params) << params.error().Text();
  EXPECT_EQ(params->keyId, "https://blog.example.ru/ap/actor#main-key");
  EXPECT_EQ(params->algorithm, "rsa-sha256");
  const std::vector<std::string> covered = {"(request-target)", "host", "date", "digest"};
  EXPECT_EQ(params->headers, covered);

  // std::less<> lets find() take a string_view without building a std::string.
  const std::map<std::string, std::string, std::less<>> sent = {
      {"host", "peer.example"},
      {"date", "Sun, 03 Jan 2027 18:00:00 GMT"},
      {"digest", fields->digest}};
  // An empty view means the header is absent. The returned views point into sent, which must
  // outlive the calls.
  auto lookup = [&](std::string_view name) -> std::string_view {
    auto it = sent.find(name);
    return it == sent.end() ? std::string_view() : std::string_view(it->second);
  };
  // "(request-target)" is not looked up: it is composed of the method in lower case and the path.
  // Lines are joined by a newline, with none after the last.
  auto signing = platform::httpsig::SigningString(params->headers, "POST", "/inbox", lookup);
  ASSERT_TRUE(signing);
  EXPECT_EQ(*signing,
            "(request-target): post /inbox\nhost: peer.example\ndate: Sun, 03 Jan 2027 18:00:00 "
            "GMT\ndigest: " +
                fields->digest);
  EXPECT_TRUE(platform::httpsig::VerifyRsaSha256(Keys().publicPem, *signing, params->signature));

  // Three separate reasons to refuse: a valid but different key, a text longer by one character,
  // and a key that cannot be read, which yields false like the others.
  auto other = platform::httpsig::GenerateRsaKeyPair(2048);
  ASSERT_TRUE(other);
  EXPECT_FALSE(platform::httpsig::VerifyRsaSha256(other->publicPem, *signing, params->signature));
  EXPECT_FALSE(
      platform::httpsig::VerifyRsaSha256(Keys().publicPem, *signing + "x", params->signature));
  EXPECT_FALSE(platform::httpsig::VerifyRsaSha256("not a key", *signing, params->signature));

  // One listed header without a value fails the whole string; it is not skipped.
  auto missing = platform::httpsig::SigningString({"host", "x-missing"}, "POST", "/inbox", lookup);
  EXPECT_FALSE(missing);
}

TEST(HttpSignatureTest, ParsesTheDraftFormAndRefusesBrokenFields) {
  // A space after the comma is allowed, an algorithm other than rsa-sha256 still parses, and
  // header names are lowered so they match the signing string.
  auto params = ParseSignature(
      R"(keyId="https://peer/a#k", algorithm="hs2019",headers="(request-target) Host Date",signature="AAAA")");
  ASSERT_TRUE(params) << params.error().Text();
  EXPECT_EQ(params->keyId, "https://peer/a#k");
  const std::vector<std::string> lowered = {"(request-target)", "host", "date"};
  EXPECT_EQ(params->headers, lowered);
  // Four base64 characters "A" are 24 zero bits, so three zero bytes.
  EXPECT_EQ(params->signature, std::string(3, '\0'));

  // Without a headers parameter the signature covers date alone.
  auto onlyDate = ParseSignature(R"(keyId="k",signature="AAAA")");
  ASSERT_TRUE(onlyDate);
  EXPECT_EQ(onlyDate->headers, std::vector<std::string>{"date"});

  // In order: no keyId, no signature, an unquoted value, invalid base64, a missing comma, and an
  // unclosed quote.
  for (const char* bad : {R"(signature="AAAA")", R"(keyId="k")", R"(keyId=k,signature="AAAA")",
                          R"(keyId="k",signature="not base64!")", R"(keyId="k" signature="AAAA")",
                          R"(keyId="k,signature="AAAA)"}) {
    EXPECT_FALSE(ParseSignature(bad)) << bad;
  }
}

TEST(HttpSignatureTest, DigestMatchesOnlyTheSha256OfTheBody) {
  const std::string digest = platform::httpsig::BodyDigest("body");
  EXPECT_TRUE(platform::httpsig::DigestMatches(digest, "body"));
  EXPECT_TRUE(platform::httpsig::DigestMatches("sha-512=xyz, " + digest, "body"));
  // substr(8) cuts the eight-character algorithm prefix. The name is matched without regard to
  // case, but the last check shows that the right value under another algorithm's name does not
  // count.
  EXPECT_TRUE(platform::httpsig::DigestMatches("sha-256=" + digest.substr(8), "body"));
  EXPECT_FALSE(platform::httpsig::DigestMatches(digest, "bodY"));
  EXPECT_FALSE(platform::httpsig::DigestMatches("", "body"));
  EXPECT_FALSE(platform::httpsig::DigestMatches("SHA-512=" + digest.substr(8), "body"));
}

}  // namespace
