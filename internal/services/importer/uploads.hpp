#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "internal/platform/error/error.hpp"

namespace blog::importer {

// The pictures folder of another blog, unpacked from its archive (zip or tar) into a
// temporary folder of its own, which goes with the object.
class UploadsFolder {
 public:
  static platform::Result<UploadsFolder> Unpack(const std::filesystem::path& archive);
  UploadsFolder(UploadsFolder&& other) noexcept : root_(std::exchange(other.root_, {})) {}
  UploadsFolder& operator=(UploadsFolder&&) = delete;
  ~UploadsFolder();

  // The bytes of the file that `address` names after `marker` ("/wp-content/uploads/"),
  // looked for under the archive's own "wp-content/uploads/", "uploads/" or top folder;
  // nullopt when none has it.
  std::optional<std::string> Read(std::string_view address, std::string_view marker) const;

 private:
  explicit UploadsFolder(std::filesystem::path root) : root_(std::move(root)) {}
  std::filesystem::path root_;
};

}  // namespace blog::importer
