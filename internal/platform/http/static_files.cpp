#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <unordered_map>

#include "internal/platform/http/http_date.hpp"
#include "internal/platform/http/layers.hpp"
#include "internal/platform/text/percent.hpp"

namespace platform::http {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSweepEvery = std::chrono::seconds(5);
constexpr auto kKeepFor = std::chrono::seconds(10);

// The path as segments below the root: empty and "." segments dropped, ".." taking back the
// one before it and never climbing above the root.
std::string Normalise(std::string_view path) {
  std::vector<std::string_view> kept;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(seg);
  }
  std::string out;
  for (std::string_view seg : kept) {
    out += '/';
    out += seg;
  }
  return out;
}

// Files opened for serving, shared by every thread, with the sweep that lets go of them.
class OpenFiles {
 public:
  explicit OpenFiles(std::string directory)
      : directory_(std::move(directory)), sweeper_([this](std::stop_token stop) { Sweep(stop); }) {}

  // The file for a normalised path (a directory gives its index.html); nullptr when the path
  // names nothing servable.
  std::shared_ptr<const OpenFile> Find(const std::string& path) {
    {
      std::lock_guard lock(mutex_);
      if (auto it = files_.find(path); it != files_.end()) return it->second.file;
    }
    std::string full = directory_ + path;
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) return nullptr;
    if (S_ISDIR(st.st_mode)) full += "/index.html";
    auto file = OpenFile::Open(full);
    if (!file) return nullptr;
    std::lock_guard lock(mutex_);
    files_.insert_or_assign(path, Entry{*file, Clock::now()});
    return *file;
  }

 private:
  struct Entry {
    std::shared_ptr<const OpenFile> file;
    Clock::time_point openedAt;
  };

  void Sweep(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      wake_.wait_for(lock, stop, kSweepEvery, [] { return false; });
      if (stop.stop_requested()) break;
      auto cutoff = Clock::now() - kKeepFor;
      std::erase_if(files_, [&](const auto& kv) { return kv.second.openedAt < cutoff; });
    }
  }

  std::string directory_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::unordered_map<std::string, Entry> files_;
  std::jthread sweeper_;  // last: stopped and joined before the rest goes
};

void PassOnCleared(Response& res) {
  res.SetStatus(200);
  res.SetBody({});
  res.EraseHeader("Content-Type");
  res.EraseHeader("Last-Modified");
}

}  // namespace

Handler StaticFiles(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  auto files = std::make_shared<OpenFiles>(std::move(directory));
  return [files](Context& ctx) -> platform::Error {
    if (ctx.Method() != "GET" && ctx.Method() != "HEAD") return ctx.Next();
    std::optional<std::string> decoded =
        text::PercentDecode(ctx.RawPath(), text::Plus::Kept, text::BadEscape::Fails);
    if (decoded && decoded->find('\0') != std::string::npos) {
      Response& res = ctx.Res();
      res.SetStatus(400);
      res.SetHeader("Content-Type", kTextPlain);
      res.SetBody("Are you a hacker?");
      return {};
    }
    std::shared_ptr<const OpenFile> file = decoded ? files->Find(Normalise(*decoded)) : nullptr;
    Response& res = ctx.Res();
    if (!file) {
      PassOnCleared(res);
      return ctx.Next();
    }
    res.SetStatus(200);
    res.SetHeader("Last-Modified", FormatHttpDate(file->ModifiedAt()));
    if (auto since = ParseHttpDate(ctx.Header("If-Modified-Since"));
        since && *since >= file->ModifiedAt()) {
      res.SetStatus(304);
      return {};
    }
    res.SetHeader("Content-Type", file->MediaType());
    res.SetFile(std::move(file));
    return {};
  };
}

}  // namespace platform::http
