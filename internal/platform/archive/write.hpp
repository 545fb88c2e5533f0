#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "internal/platform/error/error.hpp"

struct archive;

namespace platform::archive {

// A gzip-compressed tar file written entry by entry, each entry's bytes handed over whole, so
// that what is held in memory is one entry at a time.
class TarGzWriter {
 public:
  static platform::Result<TarGzWriter> Create(const std::filesystem::path& file);
  TarGzWriter(TarGzWriter&&) noexcept = default;
  TarGzWriter& operator=(TarGzWriter&&) noexcept = default;
  ~TarGzWriter();

  platform::Error Add(std::string_view name, std::string_view bytes);
  // Writes the end of the archive; an error here means the file is not whole.
  platform::Error Close();

 private:
  struct Free {
    void operator()(struct ::archive* a) const;
  };
  explicit TarGzWriter(std::unique_ptr<struct ::archive, Free> a) : archive_(std::move(a)) {}
  std::unique_ptr<struct ::archive, Free> archive_;
};

}  // namespace platform::archive
