// The path of a GET request for a static file: percent-decoded and normalised by the static-file
// layer, which must never open a file outside its directory. The input's lines are the request
// target and then, each optional, If-Modified-Since, If-None-Match and Accept-Encoding; the
// layer runs with caching and compression on, as the site can configure it. The directory is
// made for the run: web/ with a few files, and a file beside web/ that must never be served.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "internal/platform/compress/encoding.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/platform/http/layers.hpp"

namespace {

namespace fs = std::filesystem;

class StaticSite {
 public:
  StaticSite() {
    std::string dir = (fs::temp_directory_path() / "fuzz-static.XXXXXX").string();
    if (!mkdtemp(dir.data())) std::abort();
    root_ = dir;
    web_ = fs::canonical(root_) / "web";
    fs::create_directories(web_ / "sub" / "deeper");
    Write(web_ / "index.html", "<p>index</p>");
    Write(web_ / "site.css", std::string(2048, 'p'));
    Write(web_ / "sub" / "index.html", "sub");
    Write(web_ / "sub" / "a b%.txt", "odd name");
    Write(web_ / "sub" / "deeper" / "noext", "\x89PNG\r\n\x1a\n");
    Write(root_ / "secret.txt", "outside");
    app_.Layer(platform::http::kGetHead, "/",
               platform::http::StaticFiles(web_.string(), {"v", "max-age=31536000", "max-age=60"}));
  }
  ~StaticSite() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const platform::http::App& App() const { return app_; }
  // Whether an open descriptor names a file under web/.
  bool Inside(int fd) const {
    std::error_code ec;
    fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    std::string prefix = web_.string() + "/";
    return !ec && file.string().starts_with(prefix);
  }

 private:
  static void Write(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  fs::path root_;
  fs::path web_;
  platform::http::App app_{[] {
    platform::http::Config config;
    config.compression = {platform::compress::Encoding::kBrotli,
                          platform::compress::Encoding::kGzip};
    return config;
  }()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const StaticSite site;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto line = [&input] {
    const std::size_t eol = input.find('\n');
    std::string_view first = input.substr(0, eol);
    input.remove_prefix(eol == input.npos ? input.size() : eol + 1);
    return first;
  };
  platform::http::Request request;
  request.method = "GET";
  request.target = std::string(line());
  for (const char* name : {"If-Modified-Since", "If-None-Match", "Accept-Encoding"}) {
    if (!input.empty()) request.headers.Add(name, line());
  }
  const platform::http::Response response = site.App().Serve(request);
  if (response.File() && !site.Inside(response.File()->Fd())) std::abort();
  return 0;
}
