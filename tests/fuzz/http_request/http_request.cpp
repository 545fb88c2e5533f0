// The bytes one client sends on one connection: request heads, bodies (by Content-Length or
// chunked) and pipelined requests, read by the server's own request reader and answered by a
// small application with the blog's layers (and their checks of a head before its body is
// read) and compression. The input is read twice, at once and in small pieces as a slow
// client would send it; both readings must see the same requests.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "internal/platform/compress/encoding.hpp"
#include "internal/platform/http/answer.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/platform/http/head_check.hpp"
#include "internal/platform/http/layers.hpp"
#include "internal/platform/http/request_reader.hpp"
#include "internal/platform/password/credentials.hpp"

namespace {

using namespace platform::http;
using platform::Error;

std::unique_ptr<App> TestApp() {
  Config config;
  config.errorHandler = [](Context& c, const Error& e) {
    c.Res().SetBody("error " + e.Text());
    return Error();
  };
  config.compression = {platform::compress::Encoding::kGzip};
  auto app = std::make_unique<App>(std::move(config));
  app->Layer(kAllMethods, "/", Cors(), CorsHeadCheck());
  app->Layer(kAllMethods, "/", Recover(), PassesOn());
  const auto echo = [](Context& c) {
    c.Res().SetBody(std::string(c.Method()) + " " + std::string(c.RawPath()) + " " +
                    std::string(c.Param("id")) + std::string(c.Body()));
    return Error();
  };
  app->Endpoint(kGetHead, "/", echo);
  app->Endpoint(kGetHead, "/article/:id", echo);
  app->Endpoint(kPost, "/echo", echo);
  app->Endpoint(kGetHead, "/long", [](Context& c) {  // long enough to be compressed
    c.Res().SetHeader("Content-Type", kTextHtml);
    c.Res().SetBody(std::string(2048, 'x'));
    return Error();
  });
  auto admin = app->Group("/admin");
  // Every input is checked: none blocks or waits.
  auto guard = std::make_shared<LoginGuard>(
      LoginLimits{.failuresToBlock = INT_MAX, .ceilingFailures = INT_MAX});
  admin.Layer(kAllMethods, BasicAuth(platform::password::PlainCredentials("admin", "pa:ss"), guard),
              BasicAuthHeadCheck(platform::password::PlainCredentials("admin", "pa:ss"), guard));
  admin.Layer(kAllMethods, RefuseCrossSitePosts());
  admin.Endpoint(kAllMethods, "/tag/edit/:id<int>", echo);
  return app;
}

std::string Describe(const Request& r) {
  std::string d = r.method + " " + r.target;
  for (const auto& [name, value] : r.headers.Fields()) d += "|" + name + ":" + value;
  return d + "|" + std::to_string(r.body.size()) + ":" + r.body;
}

// Reads `input` handing the reader at most `piece` bytes at a time, answers what it reads and
// returns what it read.
std::string Read(const App& app, std::string_view input, std::size_t piece) {
  RequestReader reader;
  std::string seen;
  // Every step consumes input or ends the reading; a reader stuck in place is a fault.
  const std::size_t most = 4 * input.size() + 64;
  for (std::size_t steps = 0; steps < most; ++steps) {
    switch (reader.Advance()) {
      case RequestReader::Step::kNeedMore: {
        if (input.empty()) {
          reader.EndOfInput();
          continue;
        }
        std::span<char> space = reader.Space();
        const std::size_t n = std::min({piece, space.size(), input.size()});
        std::memcpy(space.data(), input.data(), n);
        reader.Commit(n);
        input.remove_prefix(n);
        continue;
      }
      case RequestReader::Step::kHead:
        (void)reader.ExpectsContinue();
        if (!app.RefusesByHead(reader.Head())) continue;
        // Answered from its head, its body never read; the connection ends.
        seen += "refused by its head " + Describe(reader.Head());
        (void)ResponseHead(AnswerWithoutBody(app, reader.Head()));
        return seen;
      case RequestReader::Step::kRequest: {
        const ReadRequest read = reader.TakeRequest();
        seen += "request " + Describe(read.request) + (read.keepAlive ? " keep-alive\n" : "\n");
        const Answer answer = AnswerRequest(app, read);
        (void)ResponseHead(answer);
        if (answer.close) return seen;
        continue;
      }
      case RequestReader::Step::kRefused: {
        const Refusal refusal = reader.TakeRefusal();
        seen += "refused " + std::to_string(refusal.status) + " " + Describe(refusal.partial);
        (void)ResponseHead(AnswerRefusal(app, refusal));
        return seen;
      }
      case RequestReader::Step::kEnded:
        return seen + "ended";
    }
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<App> app = TestApp();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string whole = Read(*app, input, input.size() + 1);
  const std::string pieces = Read(*app, input, 1 + size % 13);
  if (whole != pieces) std::abort();
  return 0;
}
