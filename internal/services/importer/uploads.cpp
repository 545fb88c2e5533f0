/*
 * Unpacks an archive of pictures into a temporary folder and serves single files from it by their
 * old web addresses. The object owns the folder: Unpack creates it, Read only looks in it, and the
 * destructor of the object that holds root_ last removes it.
 */
#include "internal/services/importer/uploads.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "internal/platform/archive/read.hpp"
#include "internal/platform/text/percent.hpp"

namespace blog::importer {

namespace {

// A picture of the media library is at most what its column holds.
constexpr std::uintmax_t kLargestPicture = 16u << 20;

}  // namespace

platform::Result<UploadsFolder> UploadsFolder::Unpack(const std::filesystem::path& archive) {
  std::string pattern = (std::filesystem::temp_directory_path() / "blog-uploads-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    return platform::Fail(platform::Error("cannot make a temporary folder for the uploads"));
  // Owning the folder before extraction means that a failed or partial extraction is removed on
  // return.
  UploadsFolder folder{std::filesystem::path(pattern)};
  platform::archive::Limits limits;
  limits.entryBytes = kLargestPicture;
  if (platform::Error err = platform::archive::ExtractInto(archive, folder.root_, limits))
    return platform::Fail(err);
  return folder;
}

UploadsFolder::~UploadsFolder() {
  // A moved-from object has an empty root_ and must delete nothing.
  if (root_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::optional<std::string> UploadsFolder::Read(std::string_view address,
                                               std::string_view marker) const {
  const std::size_t at = address.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = address.substr(at + marker.size());
  // Without a query or fragment find_first_of gives npos, and substr then keeps everything.
  rest = rest.substr(0, rest.find_first_of("?#"));
  auto decoded = platform::text::PercentDecode(rest, platform::text::Plus::Kept,
                                               platform::text::BadEscape::Fails);
  if (!decoded || decoded->find("..") != std::string::npos) return std::nullopt;
  // Without its leading "/" the marker can be joined below root_; an empty marker would make
  // substr throw.
  const std::string_view marked = marker.substr(1);  // "wp-content/uploads/"
  // For "/wp-content/uploads/2020/a.jpg" this tries wp-content/uploads/2020/a.jpg,
  // uploads/2020/a.jpg and then 2020/a.jpg; the first fit wins.
  for (const std::filesystem::path& base :
       {root_ / std::filesystem::path(marked), root_ / "uploads", root_}) {
    const std::filesystem::path file = base / *decoded;
    std::error_code ec;
    // On an error file_size returns the largest value, so a file of unknown size is passed over
    // like an oversized one.
    if (!std::filesystem::is_regular_file(file, ec) ||
        std::filesystem::file_size(file, ec) > kLargestPicture)
      continue;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
  }
  return std::nullopt;
}

}  // namespace blog::importer
