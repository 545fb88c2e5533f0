// The path of a GET request for a static file: percent-decoded and normalised by the static-file
// layer, which must never open a file outside its directory. The input's first line is the
// request target, an optional second line the If-Modified-Since header. The directory is made
// for the run: web/ with a few files, and a file beside web/ that must never be served.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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
    Write(web_ / "site.css", "p{}");
    Write(web_ / "sub" / "index.html", "sub");
    Write(web_ / "sub" / "a b%.txt", "odd name");
    Write(web_ / "sub" / "deeper" / "noext", "\x89PNG\r\n\x1a\n");
    Write(root_ / "secret.txt", "outside");
    app_.Layer(platform::http::kGetHead, "/", platform::http::StaticFiles(web_.string()));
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
  platform::http::App app_{platform::http::Config{}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const StaticSite site;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t eol = input.find('\n');
  platform::http::Request request;
  request.method = "GET";
  request.target = std::string(input.substr(0, eol));
  if (eol != input.npos) request.headers.Add("If-Modified-Since", input.substr(eol + 1));
  const platform::http::Response response = site.App().Serve(request);
  if (response.File() && !site.Inside(response.File()->Fd())) std::abort();
  return 0;
}
