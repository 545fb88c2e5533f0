#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace import_e2e {

inline const std::filesystem::path kFixtures = BLOG_IMPORT_FIXTURES;

struct ImportRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The site of AdminSite, with its import program run beside the server, as an operator runs
// it: from cmd/app with the server's configuration file.
class ImportSite : public admin_e2e::AdminSite {
 public:
  void SetUp() override {
    admin_e2e::SiteOptions options;
    options.config = {"SITE_URL=https://blog.example.ru"};
    Open(options);
  }

  ImportRun Import(const std::vector<std::string>& args);
  // A file in the server's tree with these bytes; its path.
  std::filesystem::path File(const std::string& name, const std::string& bytes);
  // A zip of (name, bytes) entries, written by Debian's python3.
  std::filesystem::path Zip(const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& entries);
};

std::string Read(const std::filesystem::path& file);

}  // namespace import_e2e
