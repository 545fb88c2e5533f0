#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <thread>
#include <unordered_map>

#include "internal/platform/http/content_coding.hpp"
#include "internal/platform/http/entity_tag.hpp"
#include "internal/platform/http/file_representations.hpp"
#include "internal/platform/http/http_date.hpp"
#include "internal/platform/http/layers.hpp"
#include "internal/platform/sync/brief_shared_mutex.hpp"
#include "internal/platform/text/percent.hpp"

namespace platform::http {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSweepEvery = std::chrono::seconds(5);
constexpr auto kKeepFor = std::chrono::seconds(10);
// A path that names nothing is looked up again after this long: most requests are for pages,
// and each would otherwise walk the directory tree (and "/" try to open an index.html).
constexpr auto kMissingFor = std::chrono::seconds(1);
// Paths of nothing remembered at most: a flood of made-up paths is looked up each time.
constexpr std::size_t kMostMissing = 4096;

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

// The path as segments below the root: empty and "." segments dropped, ".." taking back the
// one before it and never climbing above the root.
std::string Normalise(std::string_view path) {
  // For example, "/a/./b/../c" keeps a, then b, drops b at "..", and gives "/a/c"; "/" and "/.."
  // both give an empty string, which stands for the root directory itself.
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
    const auto now = Clock::now();
    const std::string_view top = TopOf(path);
    {
      std::shared_lock lock(mutex_);
      if (auto it = files_.find(path); it != files_.end()) return it->second.file;
      if (Missing(path, now) || (top.size() < path.size() && Missing(top, now))) return nullptr;
    }
    auto file = Open(path);
    // Below a first segment that names nothing, nothing is: the pages' own paths (such as
    // /article/<slug>, in any letter case) cost one lookup a second, not one each.
    const bool topMissing = !file && top.size() < path.size() && !Exists(std::string(top));
    std::lock_guard lock(mutex_);
    if (!file) {
      if (missing_.size() < kMostMissing) {
        missing_.insert_or_assign(topMissing ? std::string(top) : path, now);
      }
      return nullptr;
    }
    missing_.erase(path);
    files_.insert_or_assign(path, Entry{file, now});
    return file;
  }

 private:
  struct Entry {
    std::shared_ptr<const OpenFile> file;
    Clock::time_point openedAt;
  };

  // "/a" of "/a/b/c".
  static std::string_view TopOf(std::string_view path) { return path.substr(0, path.find('/', 1)); }

  bool Missing(std::string_view path, Clock::time_point now) const {
    const auto it = missing_.find(path);
    return it != missing_.end() && now - it->second < kMissingFor;
  }

  bool Exists(const std::string& path) const {
    struct stat st {};
    return ::stat((directory_ + path).c_str(), &st) == 0;
  }

  std::shared_ptr<const OpenFile> Open(const std::string& path) const {
    std::string full = directory_ + path;
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) return nullptr;
    // A directory without a readable index.html then fails to open and counts as missing, like a
    // path that does not exist.
    if (S_ISDIR(st.st_mode)) full += "/index.html";
    auto file = OpenFile::Open(full);
    return file ? *file : nullptr;
  }

  void Sweep(std::stop_token stop) {
    std::unique_lock wait(sweepMutex_);
    while (!stop.stop_requested()) {
      wake_.wait_for(wait, stop, kSweepEvery, [] { return false; });
      if (stop.stop_requested()) break;
      std::lock_guard lock(mutex_);
      auto cutoff = Clock::now() - kKeepFor;
      std::erase_if(files_, [&](const auto& kv) { return kv.second.openedAt < cutoff; });
      const auto missingCutoff = Clock::now() - kMissingFor;
      std::erase_if(missing_, [&](const auto& kv) { return kv.second < missingCutoff; });
    }
  }

  std::string directory_;
  // Taken by every request to a path: shared for the lookups, which nearly all are.
  platform::sync::BriefSharedMutex mutex_;
  std::mutex sweepMutex_;
  std::condition_variable_any wake_;
  std::unordered_map<std::string, Entry> files_;
  // Since when nothing was there, by path.
  std::unordered_map<std::string, Clock::time_point, TextHash, std::equal_to<>> missing_;
  std::jthread sweeper_;  // last: stopped and joined before the rest goes
};

// Whether the query holds `name` with a non-empty value.
bool NamesVersion(std::string_view query, std::string_view name) {
  if (name.empty()) return false;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    std::size_t eq = pair.find('=');
    // With "v=3", eq is 1 and 2 < 3, so a value follows; with "v=" it is 2 < 2, and the empty
    // value does not count.
    if (eq != std::string_view::npos && eq + 1 < pair.size() && pair.substr(0, eq) == name) {
      return true;
    }
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
  }
  return false;
}

std::string FileTag(const OpenFile& file) {
  static constexpr char kHex[] = "0123456789abcdef";
  auto hex = [](std::uint64_t v) {
    std::string out;
    // Runs at least once, so that zero gives "0" and not an empty part; 26 gives "1a".
    do {
      out.insert(out.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v != 0);
    return out;
  };
  return "\"" + hex(file.Inode()) + "-" + hex(static_cast<std::uint64_t>(file.ModifiedAtNanos())) +
         "-" + hex(file.Size()) + "\"";
}

// Clears what earlier code may have set for an answer of its own, so the next handler starts from
// status 200 without a body.
void PassOnCleared(Response& res) {
  res.SetStatus(200);
  res.SetBody({});
  res.EraseHeader("Content-Type");
  res.EraseHeader("Last-Modified");
}

// Answers with a file that the path names.
void ServeFile(Context& ctx, std::shared_ptr<const OpenFile> file, const std::string& path,
               const StaticCaching& caching, FileRepresentations& kept) {
  Response& res = ctx.Res();
  res.SetStatus(200);
  res.SetHeader("Last-Modified", FormatHttpDate(file->ModifiedAt()));
  const std::string& cacheControl = NamesVersion(ctx.RawQuery(), caching.versionParameter)
                                        ? caching.versionedCacheControl
                                        : caching.cacheControl;
  if (!cacheControl.empty()) res.SetHeader("Cache-Control", cacheControl);

  // A tag is made when caching is configured or compression is on, since compressed and plain
  // forms of one file need telling apart.
  const bool validated = !caching.cacheControl.empty() || !caching.versionedCacheControl.empty() ||
                         !ctx.Compression().empty();
  const std::string tag = validated ? FileTag(*file) : std::string();
  compress::Encoding encoding = compress::Encoding::kIdentity;
  std::shared_ptr<const Representation> compressed;
  if (!ctx.Compression().empty() && file->Size() >= kMinCompressedSize &&
      file->Size() <= kMaxCompressedFileSize && IsCompressibleType(file->MediaType())) {
    // Set even when the plain file is sent in the end, because the choice depends on the request's
    // Accept-Encoding and caches must know it.
    VaryOnAcceptEncoding(res);
    encoding = ChooseEncoding(ctx.RequestHeaders(), ctx.Compression());
    if (encoding != compress::Encoding::kIdentity) compressed = kept.Find(path, *file, tag);
    // Without a compressed form at hand the answer falls back to the plain file, and this must
    // come before the ETag is built from the encoding.
    if (!compressed) encoding = compress::Encoding::kIdentity;
  }

  bool notModified = false;
  if (validated) {
    const std::string etag = EncodedEntityTag(tag, encoding);
    res.SetHeader("ETag", etag);
    if (ctx.RequestHeaders().Has("If-None-Match")) {
      notModified = IfNoneMatchNames(ctx.RequestHeaders(), etag);
    }
  }
  // If-Modified-Since counts only when no If-None-Match was compared: a tag that differs must not
  // be overruled by a date.
  if (!validated || !ctx.RequestHeaders().Has("If-None-Match")) {
    auto since = ParseHttpDate(ctx.Header("If-Modified-Since"));
    notModified = since && *since >= file->ModifiedAt();
  }
  if (notModified) {
    res.SetStatus(304);
    // The 304 leaves with the Last-Modified, Cache-Control, Vary and ETag set so far, but without
    // Content-Type or a body.
    return;
  }
  res.SetHeader("Content-Type", file->MediaType());
  if (compressed) {
    res.SetHeader("Content-Encoding", compress::Name(encoding));
    res.SetSharedBody(compressed->Encoded(encoding));
  } else {
    res.SetFile(std::move(file));
  }
}

}  // namespace

Handler StaticFiles(std::string directory, StaticCaching caching) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  auto files = std::make_shared<OpenFiles>(std::move(directory));
  auto kept = std::make_shared<FileRepresentations>();
  return [files, kept, caching = std::move(caching)](Context& ctx) -> platform::Error {
    if (ctx.Method() != "GET" && ctx.Method() != "HEAD") return ctx.Next();
    std::optional<std::string> decoded =
        text::PercentDecode(ctx.RawPath(), text::Plus::Kept, text::BadEscape::Fails);
    // A NUL would end the path early in the C string given to stat, so that another file than the
    // one asked for could be looked up.
    if (decoded && decoded->find('\0') != std::string::npos) {
      Response& res = ctx.Res();
      res.SetStatus(400);
      res.SetHeader("Content-Type", kTextPlain);
      res.SetBody("Are you a hacker?");
      return {};
    }
    // Decoding comes first, so an escaped "%2e%2e" is treated as ".." and cannot climb above the
    // directory. A path with a bad escape finds no file and goes to the next handler.
    const std::string path = decoded ? Normalise(*decoded) : std::string();
    std::shared_ptr<const OpenFile> file = decoded ? files->Find(path) : nullptr;
    if (!file) {
      PassOnCleared(ctx.Res());
      return ctx.Next();
    }
    ServeFile(ctx, std::move(file), path, caching, *kept);
    return {};
  };
}

}  // namespace platform::http
