/*
 * Keeps the three body forms exclusive: each setter drops the other two before storing its own, so
 * a reader need only test which pointer is set.
 */
#include "internal/platform/http/response.hpp"

#include <utility>

namespace platform::http {

void Response::SetBody(std::string body) {
  file_.reset();
  shared_.reset();
  body_ = std::move(body);
}

void Response::SetSharedBody(std::shared_ptr<const std::string> body) {
  file_.reset();
  std::string().swap(body_);
  shared_ = std::move(body);
}

void Response::AppendBody(std::string_view more) {
  file_.reset();
  // Nothing is lost by overwriting body_: it is empty whenever shared_ is set, because
  // SetSharedBody clears it.
  if (shared_) body_ = *std::exchange(shared_, nullptr);
  body_.append(more);
}

std::string Response::TakeBody() {
  if (shared_) return *std::exchange(shared_, nullptr);
  return std::exchange(body_, {});
}

void Response::SetFile(std::shared_ptr<const OpenFile> file) {
  std::string().swap(body_);
  shared_.reset();
  file_ = std::move(file);
}

std::uint64_t Response::ContentLength() const { return file_ ? file_->Size() : Body().size(); }

void Response::Reset() { *this = Response(); }

}  // namespace platform::http
