#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "internal/platform/http/headers.hpp"
#include "internal/platform/http/open_file.hpp"

namespace platform::http {

inline constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";
inline constexpr std::string_view kTextHtml = "text/html; charset=utf-8";

// The response a request builds. The body is text of its own, bytes shared with whatever keeps
// them (a cached page, sent from there without a copy), or an open file: one of the three. When
// sending it the server sets Date, Content-Length and Connection itself, adds the plain-text
// Content-Type to a body that has none, and leaves out any Server field and any field whose
// name or value holds CR, LF or NUL (which would let a value forge further header lines).
class Response {
 public:
  int Status() const { return status_; }
  void SetStatus(int status) { status_ = status; }

  std::string_view Header(std::string_view name) const { return headers_.Get(name); }
  void SetHeader(std::string_view name, std::string_view value) { headers_.Set(name, value); }
  void AddHeader(std::string_view name, std::string_view value) { headers_.Add(name, value); }
  void EraseHeader(std::string_view name) { headers_.Erase(name); }
  const Headers& HeaderList() const { return headers_; }

  const std::string& Body() const { return shared_ ? *shared_ : body_; }
  void SetBody(std::string body);
  // Sends `body` as it is, held (not copied) until the response is gone.
  void SetSharedBody(std::shared_ptr<const std::string> body);
  // A shared body becomes a copy of the response's own first.
  void AppendBody(std::string_view more);
  // The body text, moved out of the response (copied when shared); the body is then empty.
  std::string TakeBody();

  const std::shared_ptr<const OpenFile>& File() const { return file_; }
  void SetFile(std::shared_ptr<const OpenFile> file);

  // The pattern of the route that answered ("/article/:article"; a layer as "/admin*"); empty
  // when none matched. It names the route in logs and metrics and is never sent.
  std::string_view Route() const { return route_; }
  void SetRoute(std::string_view route) { route_ = route; }

  // Length of whichever body is set.
  std::uint64_t ContentLength() const;

  // Back to a fresh response: status 200, no headers, no body.
  void Reset();

 private:
  int status_ = 200;
  Headers headers_;
  std::string body_;
  std::shared_ptr<const std::string> shared_;
  std::shared_ptr<const OpenFile> file_;
  std::string_view route_;
};

}  // namespace platform::http
