#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::search_index {

// What one indexed document holds, built by the caller and written by Index: terms with their
// positions (for phrases) and weights, boolean terms that only filter, the words its spelling
// dictionary learns, stored values and the stored data returned with each match.
class Document {
 public:
  struct Posting {
    std::string term;
    std::uint32_t position = 0;  // 0: the term has no position (it takes part in no phrase)
    std::uint32_t weight = 1;    // added to the term's within-document frequency
  };

  void AddPosting(std::string_view term, std::uint32_t position, std::uint32_t weight = 1) {
    postings_.push_back({std::string(term), position, weight});
  }
  void AddTerm(std::string_view term, std::uint32_t weight = 1) {
    postings_.push_back({std::string(term), 0, weight});
  }
  void AddBooleanTerm(std::string_view term) { booleans_.emplace_back(term); }
  void AddSpelling(std::string_view word) { spellings_.emplace_back(word); }
  void SetValue(unsigned slot, std::string value) { values_.emplace_back(slot, std::move(value)); }
  void SetData(std::string data) { data_ = std::move(data); }

  const std::vector<Posting>& Postings() const { return postings_; }
  const std::vector<std::string>& BooleanTerms() const { return booleans_; }
  const std::vector<std::string>& Spellings() const { return spellings_; }
  const std::vector<std::pair<unsigned, std::string>>& Values() const { return values_; }
  const std::string& Data() const { return data_; }

 private:
  std::vector<Posting> postings_;
  std::vector<std::string> booleans_;
  std::vector<std::string> spellings_;
  std::vector<std::pair<unsigned, std::string>> values_;
  std::string data_;
};

}  // namespace platform::search_index
