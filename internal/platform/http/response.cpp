#include "internal/platform/http/response.hpp"

namespace platform::http {

void Response::SetBody(std::string body) {
  file_.reset();
  body_ = std::move(body);
}

void Response::AppendBody(std::string_view more) {
  file_.reset();
  body_.append(more);
}

void Response::SetFile(std::shared_ptr<const OpenFile> file) {
  body_.clear();
  file_ = std::move(file);
}

std::uint64_t Response::ContentLength() const { return file_ ? file_->Size() : body_.size(); }

void Response::Reset() { *this = Response(); }

}  // namespace platform::http
