#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::xmlstream {

// Cuts a large XML file into the elements of one name ("item"), reading it a piece at a time,
// so that each can be parsed on its own and the file is never whole in memory. The scan knows
// comments, CDATA sections and processing instructions, so markup inside them is not taken
// for elements. A document type declaration or an entity declaration anywhere refuses the
// file (no outside entities, no expansion), as does a cut file: an element, comment or
// section left open, or no end tag of the root `root`.
// The error of a document type or entity declaration, recognised with Is().
const platform::Error& ErrDeclaration();

class ElementStream {
 public:
  struct Limits {
    std::size_t element = 64u << 20;  // one element's text
    std::size_t head = 64u << 20;     // the text before the first element
  };

  static platform::Result<ElementStream> Open(const std::string& path, std::string element,
                                              std::string root, Limits limits);
  static platform::Result<ElementStream> Open(const std::string& path, std::string element,
                                              std::string root) {
    return Open(path, std::move(element), std::move(root), Limits{});
  }

  // The next element's whole text, from "<item" to its "</item>"; nullopt once the file has
  // ended well.
  platform::Result<std::optional<std::string>> Next();

  // The document's text before its first element (all of it when there is none), once Next
  // has been called.
  const std::string& Head() const { return head_; }
  std::uint64_t BytesRead() const { return consumed_ + scan_; }
  std::uint64_t Size() const { return size_; }

 private:
  ElementStream() = default;
  // Appends the next piece of the file to buf_; false at its end.
  bool Fill();
  // Finds `token` in buf_ from `from`, reading on as needed; npos at the file's end.
  std::size_t Find(std::string_view token, std::size_t from);
  // Drops what is before `keep` from buf_.
  void Drop(std::size_t keep);

  std::ifstream in_;
  std::string element_;
  std::string root_;
  Limits limits_;
  std::string buf_;
  std::size_t scan_ = 0;        // where scanning goes on in buf_
  std::uint64_t consumed_ = 0;  // bytes dropped from buf_'s front
  std::uint64_t size_ = 0;
  std::string head_;
  bool inHead_ = true;
  bool rootEnded_ = false;
};

}  // namespace platform::xmlstream
