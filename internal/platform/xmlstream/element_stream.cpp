/*
 * Cuts the elements of one name out of an XML file, one per call of Next, reading in pieces so
 * that the whole file need not be in memory. Next hops from "<" to "<" in buf_, Find calls Fill
 * when the bytes run short, and Drop discards what has been passed. Text before the first element
 * gathers in head_. The buffer and scan_ carry over between calls, so each goes on where the last
 * stopped.
 */
#include "internal/platform/xmlstream/element_stream.hpp"

#include <filesystem>

namespace platform::xmlstream {

namespace {

constexpr std::size_t kPiece = 1 << 20;

bool IsNameEnd(char c) {
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

const platform::Error& ErrDeclaration() {
  static const platform::Error err(
      "a document type or entity declaration is refused (no entities)");
  return err;
}

platform::Result<ElementStream> ElementStream::Open(const std::string& path, std::string element,
                                                    std::string root, Limits limits) {
  ElementStream stream;
  stream.in_.open(path, std::ios::binary);
  if (!stream.in_) return platform::Fail(platform::Error("cannot open " + path));
  std::error_code ec;
  stream.size_ = std::filesystem::file_size(path, ec);
  stream.element_ = std::move(element);
  stream.root_ = std::move(root);
  stream.limits_ = limits;
  return stream;
}

bool ElementStream::Fill() {
  const std::size_t had = buf_.size();
  // Grown first so that read can write in place, then cut to what arrived. This may move the
  // buffer, so a view into buf_ must not be used afterwards.
  buf_.resize(had + kPiece);
  in_.read(buf_.data() + had, kPiece);
  buf_.resize(had + static_cast<std::size_t>(in_.gcount()));
  return buf_.size() > had;
}

std::size_t ElementStream::Find(std::string_view token, std::size_t from) {
  for (;;) {
    const std::size_t at = buf_.find(token, from);
    if (at != std::string::npos) return at;
    // A token may straddle two pieces, so the tail is searched again: with "-->" and 10 bytes
    // held, the search resumes at 8.
    from = buf_.size() >= token.size() ? buf_.size() - token.size() + 1 : 0;
    if (!Fill()) return std::string::npos;
  }
}

void ElementStream::Drop(std::size_t keep) {
  // keep counts the bytes that go, not those that stay, and must not exceed scan_, which is
  // rebased to the new front.
  if (inHead_) head_.append(buf_, 0, keep);
  buf_.erase(0, keep);
  consumed_ += keep;
  scan_ -= keep;
}

platform::Result<std::optional<std::string>> ElementStream::Next() {
  const std::string open = "<" + element_;
  const std::string close = "</" + element_;
  const std::string rootClose = "</" + root_;
  std::optional<std::size_t> start;  // of the element being cut, in buf_
  for (;;) {
    if (!start) {
      // Done only between elements: start is an offset into buf_, which dropping bytes would
      // shift.
      Drop(scan_);
      if (inHead_ && head_.size() > limits_.head)
        return platform::Fail(platform::Error("the document's head is too large"));
    } else if (scan_ - *start > limits_.element) {
      return platform::Fail(platform::Error("an element <" + element_ + "> is too large"));
    }
    const std::size_t lt = Find("<", scan_);
    if (lt == std::string::npos) {
      if (start) return platform::Fail(platform::Error("the file ends inside an element"));
      scan_ = buf_.size();
      Drop(scan_);
      // Without the root's closing tag, the end of input counts as truncation, not as the end of
      // the elements.
      if (!rootEnded_) return platform::Fail(platform::Error("the file is cut short"));
      inHead_ = false;
      return std::optional<std::string>();
    }
    // Enough bytes after "<" to tell what it opens.
    while (buf_.size() - lt < 16 && Fill()) {
    }
    const std::string_view rest = std::string_view(buf_).substr(lt);
    auto skipTo = [&](std::string_view end) -> platform::Error {
      const std::size_t at = Find(end, lt + 1);
      if (at == std::string::npos) return platform::Error("the file is cut short");
      scan_ = at + end.size();
      return {};
    };
    // Comments and CDATA must be tested before "<!", which would refuse them as declarations.
    // Skipping them whole keeps tags inside them from being taken for real ones.
    if (rest.starts_with("<!--")) {
      if (platform::Error err = skipTo("-->")) return platform::Fail(err);
    } else if (rest.starts_with("<![CDATA[")) {
      if (platform::Error err = skipTo("]]>")) return platform::Fail(err);
    } else if (rest.starts_with("<?")) {
      if (platform::Error err = skipTo("?>")) return platform::Fail(err);
    } else if (std::string_view("<![CDATA[").starts_with(rest) ||
               std::string_view("<!--").starts_with(rest)) {
      // The file ends within the opening of a section or comment.
      return platform::Fail(platform::Error("the file is cut short"));
    } else if (rest.starts_with("<!")) {
      return platform::Fail(ErrDeclaration());
    } else if (!start && rest.starts_with(open) && rest.size() > open.size() &&
               IsNameEnd(rest[open.size()])) {
      // Drop has saved the earlier text, so only the bytes up to this tag are added; clearing
      // inHead_ stops the next Drop from adding them twice.
      if (inHead_) head_.append(buf_, 0, lt);
      inHead_ = false;
      if (head_.size() > limits_.head)
        return platform::Fail(platform::Error("the document's head is too large"));
      const std::size_t gt = Find(">", lt);
      if (gt == std::string::npos) return platform::Fail(platform::Error("the file is cut short"));
      if (buf_[gt - 1] == '/') {  // an empty element, <item/>
        scan_ = gt + 1;
        return std::optional<std::string>(buf_.substr(lt, gt + 1 - lt));
      }
      start = lt;
      scan_ = gt + 1;
    } else if (start && rest.starts_with(close) && rest.size() > close.size() &&
               IsNameEnd(rest[close.size()])) {
      const std::size_t gt = Find(">", lt);
      if (gt == std::string::npos) return platform::Fail(platform::Error("the file is cut short"));
      // The check at the top of the loop does not count the closing tag, so the full length is
      // measured here: start 10 and gt 109 make 100 bytes.
      if (gt + 1 - *start > limits_.element)
        return platform::Fail(platform::Error("an element <" + element_ + "> is too large"));
      std::string text = buf_.substr(*start, gt + 1 - *start);
      scan_ = gt + 1;
      return std::optional<std::string>(std::move(text));
    } else {
      if (rest.starts_with(rootClose) && rest.size() > rootClose.size() &&
          IsNameEnd(rest[rootClose.size()]))
        rootEnded_ = true;
      // Steps past this "<" alone; inside an element the bytes stay in buf_ as part of its text.
      scan_ = lt + 1;
    }
  }
}

}  // namespace platform::xmlstream
