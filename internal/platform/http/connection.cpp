#include "internal/platform/http/connection.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <string_view>

namespace platform::http {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr std::size_t kFileChunk = 64 * 1024;
// After an answer that ends a connection, what the client still sends is read and dropped for
// a short while, so that closing does not reset the connection before the answer is read.
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr auto kLingerTime = std::chrono::seconds(2);

}  // namespace

Connection::Connection(ConnectionShared& shared, tcp::socket socket, bool counted)
    : shared_(shared), socket_(std::move(socket)), counted_(counted) {}

Connection::~Connection() {
  if (counted_) --shared_.count;
}

void Connection::Start() { Advance(); }

void Connection::Refuse() {
  Answer answer;
  answer.close = true;
  answer.response.SetStatus(503);
  answer.response.SetHeader("Content-Type", kTextPlain);
  answer.response.SetBody("Too many open connections, please try again later.\n");
  Send(std::move(answer), {});
}

void Connection::ReadMore() {
  std::span<char> space = reader_.Space();
  socket_.async_read_some(
      asio::buffer(space.data(), space.size()),
      [self = shared_from_this()](error_code ec, std::size_t n) { self->OnRead(ec, n); });
}

void Connection::OnRead(const error_code& ec, std::size_t n) {
  if (ec == asio::error::operation_aborted) return Drop();
  reader_.Commit(n);
  if (ec == asio::error::eof) {
    reader_.EndOfInput();
  } else if (ec) {
    reader_.InputFailed();
  }
  Advance();
}

void Connection::Advance() {
  state_ = State::kReading;
  switch (reader_.Advance()) {
    case RequestReader::Step::kNeedMore:
      return ReadMore();
    case RequestReader::Step::kHead:
      return OnHead();
    case RequestReader::Step::kRequest:
      return Dispatch(reader_.TakeRequest());
    case RequestReader::Step::kRefused:
      return Unreadable(reader_.TakeRefusal());
    case RequestReader::Step::kEnded:
      return Drop();
  }
}

void Connection::OnHead() {
  if (!reader_.ExpectsContinue()) return Advance();
  static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                    [self = shared_from_this()](error_code ec, std::size_t) {
                      if (ec) return self->Drop();
                      self->Advance();
                    });
}

void Connection::Dispatch(ReadRequest read) {
  Run([&] { return AnswerRequest(shared_.app, read); });
}

void Connection::Unreadable(Refusal refusal) {
  Run([&] { return AnswerRefusal(shared_.app, refusal); });
}

// Builds the answer (handlers may block, which the loop makes up for) with the first piece
// of a file body, then sends it.
template <class Build>
void Connection::Run(Build build) {
  state_ = State::kAnswering;
  std::string chunk;
  {
    LoopThreads::Busy busy(*shared_.threads);
    answer_ = build();
    fileOffset_ = 0;
    if (answer_.SendsBody() && answer_.response.File()) ReadChunk(chunk);
  }
  Send(std::move(answer_), std::move(chunk));
}

// Reads the file piece at fileOffset_; a failed read leaves `chunk` empty, which ends the
// connection since the announced length can no longer be kept.
void Connection::ReadChunk(std::string& chunk) const {
  const auto& file = answer_.response.File();
  std::uint64_t left = file->Size() - fileOffset_;
  chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kFileChunk)));
  auto n = file->ReadAt(fileOffset_, chunk.data(), chunk.size());
  chunk.resize(n ? *n : 0);
}

void Connection::Send(Answer answer, std::string chunk) {
  state_ = State::kWriting;
  answer_ = std::move(answer);
  head_ = ResponseHead(answer_);
  std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(std::string_view{})};
  const auto& file = answer_.response.File();
  if (answer_.SendsBody() && file) {
    if (chunk.empty() && file->Size() > 0) return Drop();
    chunk_ = std::move(chunk);
    fileOffset_ = chunk_.size();
    buffers[1] = asio::buffer(chunk_);
  } else if (answer_.SendsBody()) {
    buffers[1] = asio::buffer(answer_.response.Body());
  }
  asio::async_write(socket_, buffers, [self = shared_from_this()](error_code ec, std::size_t) {
    if (ec) return self->Drop();
    self->AfterWrite();
  });
}

void Connection::AfterWrite() {
  const auto& file = answer_.response.File();
  if (answer_.SendsBody() && file && fileOffset_ < file->Size()) return SendNextChunk();
  bool close = answer_.close;
  answer_ = Answer();
  chunk_.clear();
  head_.clear();
  fileOffset_ = 0;
  if (close) return Linger();
  Advance();
}

void Connection::SendNextChunk() {
  {
    LoopThreads::Busy busy(*shared_.threads);
    ReadChunk(chunk_);
  }
  if (chunk_.empty()) return Drop();
  fileOffset_ += chunk_.size();
  asio::async_write(socket_, asio::buffer(chunk_),
                    [self = shared_from_this()](error_code ec, std::size_t) {
                      if (ec) return self->Drop();
                      self->AfterWrite();
                    });
}

void Connection::Linger() {
  state_ = State::kLingering;
  error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  timer_.emplace(socket_.get_executor());
  timer_->expires_after(kLingerTime);
  timer_->async_wait([self = shared_from_this()](error_code ec) {
    if (!ec) self->Drop();
  });
  drain_.resize(16 * 1024);
  DrainMore();
}

void Connection::DrainMore() {
  socket_.async_read_some(asio::buffer(drain_),
                          [self = shared_from_this()](error_code ec, std::size_t n) {
                            self->drained_ += n;
                            if (ec || self->drained_ > kLingerBytes) return self->Drop();
                            self->DrainMore();
                          });
}

void Connection::Drop() {
  state_ = State::kClosed;
  error_code ignored;
  if (timer_) timer_->cancel();
  socket_.close(ignored);
}

}  // namespace platform::http
