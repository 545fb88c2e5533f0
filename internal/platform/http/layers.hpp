#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "internal/platform/http/address_list.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/platform/http/login_guard.hpp"

namespace platform::http {

// How browsers and proxies may keep static files; the defaults send no Cache-Control.
struct StaticCaching {
  // Cache-Control for a request whose query names a version (`versionParameter` with a
  // value), which addresses one state of the file for good; and for the other requests.
  std::string versionParameter;
  std::string versionedCacheControl;
  std::string cacheControl;
};

// Serves files under `directory` for GET and HEAD: Last-Modified, If-Modified-Since (304),
// index.html for directories, media type by extension or by sniffing the content. A path that
// names nothing passes on with a cleared response; a path with NUL is refused with 400.
// Opened files are kept and swept in the background (every 5 s, those older than 10 s).
// With caching configured or compression offered, files carry an entity tag (from their
// inode, size and modification time; one per coding) and If-None-Match is answered, taking
// precedence over If-Modified-Since. Text files of 1 KiB to 1 MiB are sent compressed as the
// request accepts, compressed once and kept until the file changes.
Handler StaticFiles(std::string directory, StaticCaching caching = {});

// Allows every origin; answers every OPTIONS request itself with 204.
Handler Cors();
// Its head check: OPTIONS is answered here, everything else passes.
HeadCheck CorsHeadCheck();

// Sets these response fields, then passes on.
Handler WithHeaders(Headers headers);

// Turns an exception escaping the rest of the walk into the request's error.
Handler Recover();

// Passes on only the requests from a client in `allowed` (Context::ClientAddress); any other
// gets the error 404 Not Found, as if nothing were there. An empty list lets every client pass.
Handler OnlyFrom(AddressList allowed);
// Its head check: refuses what OnlyFrom answers, so that such a request's body is never read.
HeadCheck OnlyFromHeadCheck(AddressList allowed);

// Whether a user name and password given with a request are valid.
using CredentialCheck = std::function<bool(std::string_view user, std::string_view password)>;

// HTTP basic authentication, realm "Restricted": credentials that `check` refuses are answered
// 401 here. Such failures are counted per client address by `guard`; an address it blocks is
// answered 429 with Retry-After, whatever it sends, and failures over the guard's ceiling
// wait before their 401. A request without an Authorization field gets its 401 uncounted.
Handler BasicAuth(CredentialCheck check, std::shared_ptr<LoginGuard> guard);
// Its head check: refuses what BasicAuth answers 401 or 429, so that such a request's body is
// never read. It counts nothing: BasicAuth then answers the request.
HeadCheck BasicAuthHeadCheck(CredentialCheck check, std::shared_ptr<const LoginGuard> guard);

// Refuses with 403 a POST that a browser sent from another site (Sec-Fetch-Site, Origin or,
// lacking it, Referer); requests that carry none of them pass.
Handler RefuseCrossSitePosts();

}  // namespace platform::http
