/*
 * Builds a multipart request from names and bytes and posts it to the media library with the
 * admin's credentials, so that tests can send several files at once.
 */
#pragma once

// The media library's upload form, as a browser sends it.

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {

struct File {
  std::string name;
  std::string bytes;
};

inline constexpr std::string_view kBoundary = "----upload-boundary-7f3a";

inline std::string Multipart(const std::vector<File>& files) {
  std::string body;
  for (const File& f : files) {
    body += "--" + std::string(kBoundary) + "\r\n";
    body += "Content-Disposition: form-data; name=\"files\"; filename=\"" + f.name + "\"\r\n";
    // Every part claims to be image/png whatever it holds, so the site can learn the real format
    // only from the bytes.
    body += "Content-Type: image/png\r\n\r\n" + f.bytes + "\r\n";
  }
  return body + "--" + std::string(kBoundary) + "--\r\n";
}

inline HttpReply Upload(AdminSite& site, const std::vector<File>& files) {
  return site.Authed("POST", "/admin/media",
                     {{"Content-Type", "multipart/form-data; boundary=" + std::string(kBoundary)}},
                     Multipart(files));
}

}  // namespace admin_e2e
