/*
 * Builds a gzip-compressed tar file through libarchive. Create opens the output, each Add writes
 * one header and its bytes, and Close finishes the archive; they share one libarchive handle,
 * which the writer owns and its deleter frees. Failures come back as errors carrying libarchive's
 * own text where it has any.
 */
#include "internal/platform/archive/write.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <ctime>

namespace platform::archive {

namespace {

platform::Error Failed(struct ::archive* a, std::string_view what) {
  const char* why = archive_error_string(a);
  return platform::Error(std::string(what) + ": " + (why != nullptr ? why : "write failed"));
}

}  // namespace

// Defined here because the header only forward-declares the archive struct and does not include
// libarchive.
void TarGzWriter::Free::operator()(struct ::archive* a) const { archive_write_free(a); }

platform::Result<TarGzWriter> TarGzWriter::Create(const std::filesystem::path& file) {
  std::unique_ptr<struct ::archive, Free> a(archive_write_new());
  archive_write_set_format_pax_restricted(a.get());
  archive_write_add_filter_gzip(a.get());
  if (archive_write_open_filename(a.get(), file.c_str()) != ARCHIVE_OK)
    return platform::Fail(Failed(a.get(), "cannot write " + file.string()));
  return TarGzWriter(std::move(a));
}

TarGzWriter::~TarGzWriter() = default;

platform::Error TarGzWriter::Add(std::string_view name, std::string_view bytes) {
  struct archive_entry* entry = archive_entry_new();
  const std::string path(name);
  archive_entry_set_pathname(entry, path.c_str());
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  // The tar header holds the size and goes out before the data, so it must be known here.
  archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
  archive_entry_set_mtime(entry, std::time(nullptr), 0);
  const int header = archive_write_header(archive_.get(), entry);
  // Freed before the result is looked at, so that both outcomes release it.
  archive_entry_free(entry);
  if (header != ARCHIVE_OK) return Failed(archive_.get(), path);
  if (!bytes.empty() && archive_write_data(archive_.get(), bytes.data(), bytes.size()) !=
                            static_cast<la_ssize_t>(bytes.size()))
    return Failed(archive_.get(), path);
  return {};
}

platform::Error TarGzWriter::Close() {
  if (archive_write_close(archive_.get()) != ARCHIVE_OK) return Failed(archive_.get(), "close");
  return {};
}

}  // namespace platform::archive
