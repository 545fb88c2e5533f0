/*
 * Checks VerifySignedRequest from end to end with real RSA keys and no network. Signed plays the
 * sender and builds the header fields of a signed POST, while Peer plays the sender's server and
 * answers key lookups through the function given to RemoteKeys. Each test passes its own `now`, so
 * the date limits do not depend on how long the test runs. Peer counts its fetches, which shows
 * when a kept key was used and when the actor document was asked for again.
 */
#include "internal/services/fediverse/verify.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <map>

#include "internal/platform/http/http_date.hpp"
#include "internal/platform/httpsig/rsa.hpp"
#include "internal/platform/httpsig/signature.hpp"
#include "internal/platform/text/base64.hpp"

namespace {

using blog::fediverse::Json;
using blog::fediverse::RemoteKeys;
using blog::fediverse::SignedRequest;
using blog::fediverse::VerifySignedRequest;

constexpr const char* kActor = "https://peer.example/users/a";
constexpr const char* kKeyID = "https://peer.example/users/a#main-key";

// Both pairs are generated on the first call and shared by the tests after it, since making RSA
// keys is slow. `which` is an unchecked index and must be 0 or 1.
const platform::httpsig::RsaKeyPair& KeyOf(int which) {
  static const platform::httpsig::RsaKeyPair keys[] = {
      *platform::httpsig::GenerateRsaKeyPair(2048), *platform::httpsig::GenerateRsaKeyPair(2048)};
  return keys[which];
}

// The other server: its actor document lists the key `current`, and owner `owner`.
struct Peer {
  int current = 0;
  std::string owner = kActor;
  int fetches = 0;

  // The function captures `this`, so the Peer must outlive the RemoteKeys built from it. It reads
  // `current` and `owner` at each call, so a test can change them after RemoteKeys exists.
  blog::fediverse::FetchDocument Fetch() {
    return [this](std::string_view url) -> platform::Result<Json> {
      // Counted before the URL is looked at, so a fetch answered with an error counts too.
      ++fetches;
      // The fragment is cut off first, so ".../users/a#main-key" and ".../users/a" both get the
      // actor document. Without a '#', find gives npos and substr keeps the whole URL.
      if (url.substr(0, url.find('#')) != kActor) return platform::Fail(platform::Error("404"));
      return Json{{"id", kActor},
                  {"type", "Person"},
                  {"publicKey",
                   {{"id", kKeyID}, {"owner", owner}, {"publicKeyPem", KeyOf(current).publicPem}}}};
    };
  }
};

struct Signed {
  // The transparent comparator std::less<> lets find take a string_view without building a string.
  std::map<std::string, std::string, std::less<>> fields;
  std::string body = R"({"type":"Follow"})";

  // A non-empty `signedBody` is digested and signed in place of `body`, which is still what gets
  // sent. That is how a digest of another body is made.
  explicit Signed(int key, std::int64_t date, std::string signedBody = {}) {
    if (signedBody.empty()) signedBody = body;
    const std::string dateText = platform::http::FormatHttpDate(date);
    // The key id is the same for either key, so a request signed with key 1 still claims to be
    // signed by the key the peer lists under that id.
    auto made = platform::httpsig::SignRequest(kKeyID, KeyOf(key).privatePem, "POST", "/ap/inbox",
                                               "blog.example.ru", dateText, signedBody);
    fields = {{"host", "blog.example.ru"},
              {"date", dateText},
              {"digest", made->digest},
              {"signature", made->signature}};
  }
  // The `field` function points back into this object, so the Signed must live as long as the
  // request is used. A temporary inside the call's argument list is enough, as it lives until the
  // whole expression ends.
  SignedRequest Request() const {
    return {.method = "POST",
            .target = "/ap/inbox",
            .body = body,
            .field = [this](std::string_view name) -> std::string_view {
              auto it = fields.find(name);
              return it == fields.end() ? std::string_view() : std::string_view(it->second);
            }};
  }
};

TEST(VerifySignedRequestTest, AGoodSignatureNamesItsKeysOwner) {
  Peer peer;
  RemoteKeys keys(peer.Fetch());
  const std::int64_t now = std::time(nullptr);
  auto actor = VerifySignedRequest(Signed(0, now).Request(), keys, now);
  ASSERT_TRUE(actor) << actor.error().Text();
  EXPECT_EQ(*actor, kActor);
  // A second request with a date one hour old still passes, and it needs no new fetch.
  ASSERT_TRUE(VerifySignedRequest(Signed(0, now - 3600).Request(), keys, now));
  EXPECT_EQ(peer.fetches, 1) << "the key is kept";
}

TEST(VerifySignedRequestTest, RefusesWhatIsNotSignedAsItMustBe) {
  Peer peer;
  RemoteKeys keys(peer.Fetch());
  const std::int64_t now = std::time(nullptr);
  struct Case {
    const char* what;
    Signed request;
  };
  // The cases at index 3, 5 and 6 start as good requests and are spoiled below by position, so
  // keep the order when adding one. The two date cases lie 43,201 seconds from `now`, one second
  // past twelve hours.
  Case cases[] = {
      {"another key", Signed(1, now)},
      {"a stale date", Signed(0, now - 12 * 3600 - 1)},
      {"a date from the future", Signed(0, now + 12 * 3600 + 1)},
      {"a body that is not the digested one", Signed(0, now)},
      {"a digest of another body", Signed(0, now, "{}")},
      {"no signature", Signed(0, now)},
      {"a signature that leaves out the digest", Signed(0, now)},
  };
  cases[3].request.body = "{}";
  cases[5].request.fields.erase("signature");
  {
    // Signed properly, but over (request-target), host and date alone: the body is not covered.
    Signed& request = cases[6].request;
    // The names must stand in the same order as in the `headers` parameter written below, because
    // the signing string is joined in that order.
    const std::vector<std::string> covered = {"(request-target)", "host", "date"};
    auto signing = platform::httpsig::SigningString(covered, "POST", "/ap/inbox",
                                                    [&](std::string_view name) -> std::string_view {
                                                      return request.fields[std::string(name)];
                                                    });
    auto signature = platform::httpsig::SignRsaSha256(KeyOf(0).privatePem, *signing);
    // The digest field stays in place and still matches the body, so the signature's failure to
    // cover it is the only thing wrong here.
    request.fields["signature"] = std::string("keyId=\"") + kKeyID +
                                  "\",algorithm=\"rsa-sha256\",headers=\"(request-target) host "
                                  "date\",signature=\"" +
                                  platform::text::Base64Encode(*signature) + "\"";
  }
  for (const Case& c : cases) {
    EXPECT_FALSE(VerifySignedRequest(c.request.Request(), keys, now)) << c.what;
  }
}

TEST(VerifySignedRequestTest, ARotatedKeyIsFetchedAgainOnce) {
  Peer peer;
  RemoteKeys keys(peer.Fetch());
  const std::int64_t now = std::time(nullptr);
  ASSERT_TRUE(VerifySignedRequest(Signed(0, now).Request(), keys, now));
  // The peer now lists key 1 under the unchanged key id. The kept key 0 cannot verify the next
  // request, which forces the second fetch.
  peer.current = 1;
  auto actor = VerifySignedRequest(Signed(1, now).Request(), keys, now);
  ASSERT_TRUE(actor) << actor.error().Text();
  EXPECT_EQ(peer.fetches, 2);
  // Key 1 is kept by now, so a signature by key 0 fails, and the third fetch brings key 1 again.
  EXPECT_FALSE(VerifySignedRequest(Signed(0, now).Request(), keys, now));
  EXPECT_EQ(peer.fetches, 3) << "one refetch for a signature that fails, no more";
}

TEST(VerifySignedRequestTest, AKeyThatNamesAnotherOwnerIsNotTheActors) {
  Peer peer;
  // The signature and key id are still right; only the owner named inside the key differs from the
  // actor.
  peer.owner = "https://peer.example/users/someone-else";
  RemoteKeys keys(peer.Fetch());
  const std::int64_t now = std::time(nullptr);
  EXPECT_FALSE(VerifySignedRequest(Signed(0, now).Request(), keys, now));
}

}  // namespace
