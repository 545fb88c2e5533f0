/*
 * Sends one HTTP request through libcurl and follows redirects by hand, so that each hop gets its
 * own address check. Send loops over SendOnce, which splits the URL, resolves the host and checks
 * its addresses, and then gives curl both the URL and the checked addresses. Everything a hop
 * needs is built anew and released when it ends; just the request carries over, with its URL and
 * sometimes its method and body changed. Failures come back as error results, while an HTTP error
 * status counts as a response.
 */
#include "internal/platform/http_client/client.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "internal/platform/http_client/public_address.hpp"

namespace platform::http_client {

namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct AddrInfoDeleter {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};
// Owns a string that curl allocates. A failed curl_url_get leaves the pointer null, which
// curl_free accepts.
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

// curl's global setup has to finish before other curl calls; with call_once, threads sending at
// the same time wait for the first one to complete it.
void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct ParsedUrl {
  std::string scheme;
  std::string host;  // without brackets
  std::string port;
  std::string pathQuery;
  bool defaultPort = true;
};

Result<ParsedUrl> ParseUrl(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return Fail(Error("not an address: " + url));
  }
  // A part the URL lacks reads as an empty string, so absence is no error here; the checks below
  // decide which parts are required.
  auto part = [&](CURLUPart which, unsigned flags) -> std::string {
    CurlText text;
    if (curl_url_get(handle.get(), which, &text.text, flags) != CURLUE_OK) return {};
    return text.text;
  };
  ParsedUrl parsed;
  parsed.scheme = part(CURLUPART_SCHEME, 0);
  if (parsed.scheme != "http" && parsed.scheme != "https") {
    return Fail(Error("only http and https are fetched: " + url));
  }
  parsed.host = part(CURLUPART_HOST, 0);
  // curl returns an IPv6 host in brackets, but getaddrinfo wants it bare. Whoever writes the host
  // into a URL-like form puts the brackets back, recognising IPv6 by its colon.
  if (parsed.host.size() > 2 && parsed.host.front() == '[') {
    parsed.host = parsed.host.substr(1, parsed.host.size() - 2);
  }
  // Without flags the port is empty when the URL names none; with CURLU_DEFAULT_PORT the scheme
  // supplies it, 80 or 443, so `port` can always go into the resolve entry.
  parsed.defaultPort = part(CURLUPART_PORT, 0).empty();
  parsed.port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  parsed.pathQuery = part(CURLUPART_PATH, 0);
  if (const std::string query = part(CURLUPART_QUERY, 0); !query.empty()) {
    parsed.pathQuery += "?" + query;
  }
  if (parsed.host.empty()) return Fail(Error("an address without a host: " + url));
  return parsed;
}

// Puts both families into one 16-byte form: IPv4 becomes ten zero bytes, ff ff, then its four
// bytes, as the range table expects. Anything but AF_INET is read as IPv6, so callers must filter
// out other families first.
AddressBytes BytesOf(const sockaddr* address) {
  AddressBytes bytes{};
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    bytes[10] = bytes[11] = 0xff;
    std::memcpy(&bytes[12], &v4->sin_addr, 4);
  } else {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    std::memcpy(bytes.data(), &v6->sin6_addr, 16);
  }
  return bytes;
}

// The host's addresses as curl's resolve list takes them ("host:port:a,b"), every one checked.
Result<std::string> ResolveEntry(const ParsedUrl& url, bool allowPrivate) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(url.host.c_str(), url.port.c_str(), &hints, &found) != 0 || found == nullptr) {
    return Fail(Error("cannot resolve " + url.host));
  }
  std::unique_ptr<addrinfo, AddrInfoDeleter> list(found);
  std::string addresses;
  for (const addrinfo* info = list.get(); info != nullptr; info = info->ai_next) {
    if (info->ai_family != AF_INET && info->ai_family != AF_INET6) continue;
    // One address that is not public fails the whole host, even beside public ones, because curl
    // may connect to whichever address in the list it likes.
    if (!allowPrivate && !IsPublicAddress(BytesOf(info->ai_addr))) {
      return Fail(Error("refused: " + url.host + " has an address that is not public"));
    }
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = info->ai_family == AF_INET
                          ? static_cast<const void*>(
                                &reinterpret_cast<const sockaddr_in*>(info->ai_addr)->sin_addr)
                          : static_cast<const void*>(
                                &reinterpret_cast<const sockaddr_in6*>(info->ai_addr)->sin6_addr);
    inet_ntop(info->ai_family, raw, text, sizeof text);
    if (!addresses.empty()) addresses += ',';
    // IPv6 addresses are bracketed so that their colons are not taken for the entry's separators.
    addresses += info->ai_family == AF_INET6 ? "[" + std::string(text) + "]" : std::string(text);
  }
  if (addresses.empty()) return Fail(Error("cannot resolve " + url.host));
  const std::string host =
      url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
  return host + ":" + url.port + ":" + addresses;
}

struct Sink {
  std::string body;
  std::size_t limit = 0;
  bool over = false;
};

// Called by curl for each piece of the body. With a limit of 10 and 8 bytes held, 2 more are
// accepted and 3 are refused whole; returning fewer bytes than offered makes curl abort the
// transfer.
std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  if (sink->body.size() + bytes > sink->limit) {
    sink->over = true;
    return 0;
  }
  sink->body.append(data, bytes);
  return bytes;
}

struct Hop {
  Response response;
  std::string redirect;
};

Result<Hop> SendOnce(const Request& request, const Limits& limits, const PerTarget& perTarget) {
  auto url = ParseUrl(request.url);
  if (!url) return Fail(url.error());
  auto resolve = ResolveEntry(*url, limits.allowPrivate);
  if (!resolve) return Fail(resolve.error());
  Target target{
      .host = url->host.find(':') != std::string::npos ? "[" + url->host + "]" : url->host,
      .pathQuery = url->pathQuery};
  if (!url->defaultPort) target.host += ":" + url->port;
  // A copy, so fields computed for this target do not pile up in the request and reach the next
  // hop.
  Fields fields = request.fields;
  if (perTarget) {
    auto more = perTarget(request, target);
    if (!more) return Fail(more.error());
    fields.insert(fields.end(), more->begin(), more->end());
  }

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return Fail(Error("curl_easy_init failed"));
  std::unique_ptr<curl_slist, ListDeleter> resolveList(
      curl_slist_append(nullptr, resolve->c_str()));
  std::unique_ptr<curl_slist, ListDeleter> headerList;
  for (const auto& [name, value] : fields) {
    const std::string line = name + ": " + value;
    // Appending returns the head of the list, so ownership is released for the call and taken back
    // from its result.
    headerList.reset(curl_slist_append(headerList.release(), line.c_str()));
  }
  // No "Expect: 100-continue" wait before a body.
  headerList.reset(curl_slist_append(headerList.release(), "Expect:"));
  Sink sink{.body = {}, .limit = limits.maxBody, .over = false};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  // The key in this entry must match the host and port of the URL, or curl would look the name up
  // itself and skip the checked addresses.
  curl_easy_setopt(h, CURLOPT_RESOLVE, resolveList.get());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeout.count()));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.timeout.count()));
  // curl must not follow redirects itself: the next host would go unchecked. It still reports
  // where the redirect leads, read below.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  if (request.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // curl keeps just the pointer, so the body must stay unchanged until the transfer ends. The
    // explicit size lets it contain zero bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else if (request.method != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  const CURLcode code = curl_easy_perform(h);
  // Checked before the curl code, since an aborted write also ends in a curl error, with a less
  // telling message.
  if (sink.over) {
    return Fail(Error("the response from " + request.url + " is longer than " +
                      std::to_string(limits.maxBody) + " bytes"));
  }
  if (code != CURLE_OK) {
    return Fail(Error(request.method + " " + request.url + ": " + curl_easy_strerror(code)));
  }
  Hop hop;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &hop.response.status);
  char* redirect = nullptr;
  curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirect);
  // The string belongs to the curl handle, so it is copied before the handle goes.
  if (redirect != nullptr) hop.redirect = redirect;
  hop.response.body = std::move(sink.body);
  return hop;
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

Result<Response> Send(Request request, const Limits& limits, const PerTarget& perTarget) {
  GlobalInitOnce();
  for (int redirects = 0;; ++redirects) {
    auto hop = SendOnce(request, limits, perTarget);
    if (!hop) return Fail(hop.error());
    // A redirect status without a target is handed back as an ordinary response.
    if (!IsRedirect(hop->response.status) || hop->redirect.empty()) return hop->response;
    // With a limit of 3, up to four requests go out; a redirect in answer to the fourth is the
    // error.
    if (redirects == limits.maxRedirects) {
      return Fail(Error("more than " + std::to_string(limits.maxRedirects) + " redirects from " +
                        request.url));
    }
    const long status = hop->response.status;
    // A 307 or 308 keeps method and body, so a POST is sent again in full.
    if (status == 303 || (request.method == "POST" && (status == 301 || status == 302))) {
      request.method = "GET";
      request.body.clear();
    }
    request.url = hop->redirect;
  }
}

}  // namespace platform::http_client
