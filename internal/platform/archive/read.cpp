/*
 * Walks an archive through libarchive as a stream and checks each entry's name, kind and size
 * before its bytes reach a callback. ForEachFile does the checking and holds one unpacked file at
 * a time in a reused buffer; ExtractInto is a visitor on top of it that writes each file below a
 * folder. Errors travel back as values: the first one, from a check, from libarchive or from the
 * visitor, ends the walk, and the reader is freed on every return.
 */
#include "internal/platform/archive/read.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace platform::archive {

namespace {

struct ReaderFree {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<struct archive, ReaderFree>;

platform::Error Refused(std::string_view name, std::string_view why) {
  return platform::Error("archive entry \"" + std::string(name) + "\": " + std::string(why));
}

// A name that stays inside the folder it is unpacked into.
bool SafeName(std::string_view name) {
  // Backslashes are refused outright because the walk below splits at forward slashes only.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos)
    return false;
  std::size_t at = 0;
  while (at <= name.size()) {
    // Without a further slash, find gives npos, which min turns into the name's end, so the last
    // segment is checked too. In "a/../b" the second segment starts at 2 and is "..", so the name
    // is refused; "a..b" is one segment and passes.
    const std::size_t slash = std::min(name.find('/', at), name.size());
    if (name.substr(at, slash - at) == "..") return false;
    at = slash + 1;
  }
  return true;
}

}  // namespace

platform::Error ForEachFile(const std::filesystem::path& archive, const Limits& limits,
                            const EntryVisitor& visit) {
  Reader reader(archive_read_new());
  archive_read_support_filter_all(reader.get());
  archive_read_support_format_zip(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_read_support_format_gnutar(reader.get());
  if (archive_read_open_filename(reader.get(), archive.c_str(), 1 << 16) != ARCHIVE_OK)
    return platform::Error("archive " + archive.string() + ": " +
                           archive_error_string(reader.get()));
  std::uint64_t total = 0;
  std::uint64_t entries = 0;
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int next = archive_read_next_header(reader.get(), &entry);
    if (next == ARCHIVE_EOF) return {};
    if (next != ARCHIVE_OK && next != ARCHIVE_WARN)
      return platform::Error("archive " + archive.string() + ": " +
                             archive_error_string(reader.get()));
    const char* raw = archive_entry_pathname(entry);
    // A missing name becomes the empty one, which SafeName refuses.
    const std::string name = raw == nullptr ? "" : raw;
    if (++entries > limits.entries) return Refused(name, "too many entries");
    if (!SafeName(name)) return Refused(name, "the name leads outside its folder");
    // A hard link is marked by its target, not by its file type, so the type checks below could
    // let it through as a regular file.
    if (archive_entry_hardlink(entry) != nullptr) return Refused(name, "a hard link");
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFDIR) continue;
    if (type == AE_IFLNK) return Refused(name, "a symbolic link");
    if (type != AE_IFREG) return Refused(name, "not a regular file");
    // The declared size is only an early way out: it may be absent, so the loop below counts the
    // real bytes as well.
    if (archive_entry_size_is_set(entry) &&
        static_cast<std::uint64_t>(archive_entry_size(entry)) > limits.entryBytes)
      return Refused(name, "larger than an entry may be");
    bytes.clear();
    for (;;) {
      const la_ssize_t got = archive_read_data(reader.get(), buffer, sizeof buffer);
      if (got < 0) return Refused(name, archive_error_string(reader.get()));
      if (got == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
      total += static_cast<std::uint64_t>(got);
      if (bytes.size() > limits.entryBytes) return Refused(name, "larger than an entry may be");
      if (total > limits.totalBytes) return Refused(name, "the archive unpacks to too much");
      const auto read = static_cast<std::uint64_t>(archive_filter_bytes(reader.get(), -1));
      // With the default limits, 17 MiB unpacked from 64 KiB read is refused, since 200 times 64
      // KiB is 12.5 MiB; up to 16 MiB in total the ratio is not looked at.
      if (total > limits.ratioFrom && total > limits.ratio * std::max<std::uint64_t>(read, 1))
        return Refused(name, "unpacks to too much for its size (an archive bomb)");
    }
    if (platform::Error err = visit(name, bytes)) return err;
  }
}

platform::Error ExtractInto(const std::filesystem::path& archive,
                            const std::filesystem::path& folder, const Limits& limits) {
  return ForEachFile(archive, limits, [&](std::string_view name, std::string_view bytes) {
    const std::filesystem::path target = folder / std::filesystem::path(name);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return Refused(name, ec.message());
    // Never through a link, never over a file that is there: the folder is the caller's own
    // fresh one, and the archive may name a file twice.
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Refused(name, "cannot be written (named twice?)");
    std::size_t done = 0;
    // write may take fewer bytes than asked, so each turn carries on after those already written.
    while (done < bytes.size()) {
      const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (wrote <= 0) {
        ::close(fd);
        return Refused(name, "cannot be written");
      }
      done += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
    return platform::Error{};
  });
}

}  // namespace platform::archive
