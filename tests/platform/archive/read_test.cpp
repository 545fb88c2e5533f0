#include "internal/platform/archive/read.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct Entry {
  std::string name;
  std::string bytes;
  mode_t type = AE_IFREG;
  std::string link;  // of a symbolic or hard link
};

// Writes the entries as a zip, or a gzipped tar, as the other blogs' tools would.
void WriteArchive(const fs::path& path, const std::vector<Entry>& entries, bool zip) {
  struct archive* a = archive_write_new();
  if (zip) {
    archive_write_set_format_zip(a);
  } else {
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
  }
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const Entry& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, 0644);
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.c_str());
    if (e.type == AE_IFREG && !e.link.empty()) archive_entry_set_hardlink(entry, e.link.c_str());
    archive_entry_set_size(entry, static_cast<la_int64_t>(e.bytes.size()));
    archive_write_header(a, entry);
    if (!e.bytes.empty()) archive_write_data(a, e.bytes.data(), e.bytes.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

class Archives : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("archive-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "out");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Extract(const std::vector<Entry>& entries, platform::archive::Limits limits = {}) {
    const fs::path file = root_ / "in";
    WriteArchive(file, entries, GetParam());
    platform::Error err = platform::archive::ExtractInto(file, root_ / "out", limits);
    return std::string(err.Text());
  }

  // Every file that is anywhere under the test's folder but the archive, by relative name.
  std::map<std::string, std::string> Written() {
    std::map<std::string, std::string> files;
    for (const auto& f : fs::recursive_directory_iterator(root_)) {
      if (f.path().filename() == "in" || !f.is_regular_file()) continue;
      std::ifstream in(f.path(), std::ios::binary);
      files[fs::relative(f.path(), root_).string()] =
          std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }

  fs::path root_;
};

TEST_P(Archives, UnpacksFoldersAndFiles) {
  EXPECT_EQ(Extract({{"wp-content/", "", AE_IFDIR, ""},
                     {"wp-content/uploads/a.png", "png", AE_IFREG, ""}}),
            "");
  EXPECT_EQ(Written(),
            (std::map<std::string, std::string>{{"out/wp-content/uploads/a.png", "png"}}));
}

TEST_P(Archives, RefusesWhatWouldLeadOutOfItsFolder) {
  struct Case {
    std::vector<Entry> entries;
    std::string error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {{{"../evil.txt", "x", AE_IFREG, ""}}, "outside"},
           {{{"a/../../evil.txt", "x", AE_IFREG, ""}}, "outside"},
           {{{"/tmp/evil.txt", "x", AE_IFREG, ""}}, "outside"},
           {{{"link", "", AE_IFLNK, "../"}, {"link/evil.txt", "x", AE_IFREG, ""}}, "symbolic link"},
           {{{"a.txt", "x", AE_IFREG, ""}, {"hard", "", AE_IFREG, "/etc/passwd"}}, "hard link"},
           {{{"fifo", "", AE_IFIFO, ""}}, "not a regular file"},
           {{{"twice", "x", AE_IFREG, ""}, {"twice", "y", AE_IFREG, ""}}, "named twice"},
       }) {
    // A zip holds no hard links nor special files.
    const bool tarOnly = c.error == "hard link" || c.error == "not a regular file";
    if (GetParam() && tarOnly) continue;
    EXPECT_THAT(Extract(c.entries), HasSubstr(c.error)) << c.entries.front().name;
    for (const auto& [name, bytes] : Written()) EXPECT_TRUE(name.starts_with("out/")) << name;
    fs::remove_all(root_ / "out");
    fs::create_directories(root_ / "out");
  }
  EXPECT_FALSE(fs::exists(root_.parent_path() / "evil.txt"));
}

TEST_P(Archives, RefusesBombsBySizeAndRatio) {
  const std::string zeros(8u << 20, '\0');
  EXPECT_THAT(Extract({{"big", zeros, AE_IFREG, ""}}, {.entryBytes = 1u << 20}),
              HasSubstr("larger"));
  EXPECT_THAT(
      Extract({{"a", zeros, AE_IFREG, ""}, {"b", zeros, AE_IFREG, ""}}, {.totalBytes = 12u << 20}),
      HasSubstr("too much"));
  EXPECT_THAT(Extract({{"a", zeros, AE_IFREG, ""}, {"b", zeros, AE_IFREG, ""}},
                      {.ratio = 100, .ratioFrom = 1u << 20}),
              HasSubstr("bomb"));
}

INSTANTIATE_TEST_SUITE_P(ZipAndTar, Archives, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "zip" : "tar"; });

}  // namespace
