#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::archive {

// What reading an archive from outside may cost. Past any of them the whole archive is
// refused: a zip bomb is found by the sizes it unpacks to and their ratio to what was read.
struct Limits {
  std::uint64_t entryBytes = 64ull << 20;  // one file, unpacked
  std::uint64_t totalBytes = 4ull << 30;   // every file together, unpacked
  std::uint64_t entries = 1'000'000;       // files and folders
  std::uint64_t ratio = 200;               // unpacked bytes per byte read, once past ratioFrom
  std::uint64_t ratioFrom = 16ull << 20;
};

// One regular file of the archive: its name as the archive has it ("a/b.png", never absolute,
// never with a ".." segment) and its bytes.
using EntryVisitor = std::function<platform::Error(std::string_view name, std::string_view bytes)>;

// Reads a zip, tar or compressed tar file entry by entry, handing each regular file to
// `visit`, one in memory at a time. Folders are passed over. The archive is refused, with the
// entry named, for an absolute name or one with a ".." segment, a symbolic or hard link, a
// device or other special file, an entry or total past the limits, or a read error (a cut
// file among them). An error from `visit` ends the reading and is returned.
platform::Error ForEachFile(const std::filesystem::path& archive, const Limits& limits,
                            const EntryVisitor& visit);

// Unpacks the regular files into `folder` (which must exist), with the checks of ForEachFile;
// nothing is ever written outside it, and no file there is overwritten or followed as a link.
platform::Error ExtractInto(const std::filesystem::path& archive,
                            const std::filesystem::path& folder, const Limits& limits);

}  // namespace platform::archive
