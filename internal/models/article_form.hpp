#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace blog::models {

// The article form of the administration area.
struct ArticleForm {
  std::int64_t ID = 0;
  std::string Title;
  std::string Image;
  std::string URL;
  std::string Text;
  std::string PreviewText;
  std::string MetaKeywords;
  std::string MetaDescription;
  bool IsActive = false;
  std::string PublishTime;  // YYYY-MM-DD when filled from a stored article
  std::vector<std::string> Tags;            // posted tag ids as texts, in body order
  std::map<std::int64_t, bool> ActiveTags;  // ids shown as chosen; every entry holds true
};

}  // namespace blog::models
