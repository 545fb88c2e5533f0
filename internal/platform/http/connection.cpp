/*
 * Drives one client connection through reading, answering, writing and, before some closes,
 * lingering, and keeps each loop's lists of connections. Advance asks the reader for its next
 * step; a complete request goes through Run, Answered, Send and Write, and AfterWrite sends
 * further pieces, closes or returns to Advance. Pending callbacks hold a shared pointer to the
 * connection, so it lives until the last of them has run. Time limits are one stored deadline that
 * Sweep compares with the clock; sweeping and eviction only post to the socket's executor, where
 * the connection checks its state again before closing.
 */
#include "internal/platform/http/connection.hpp"

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <string_view>
#include <utility>

#include "internal/platform/http/loop_waker.hpp"

namespace platform::http {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr std::size_t kPiece = 64 * 1024;  // the most one write gives of a body
// The most input thrown away while lingering before the connection is closed anyway.
constexpr std::size_t kLingerBytes = 1 << 20;

std::int64_t Ticks(Clock::time_point at) { return at.time_since_epoch().count(); }

}  // namespace

ConnectionShared::ConnectionShared(const App& a, TimeLimits t, ExchangeObserver o)
    : app(a), limits(t), observer(std::move(o)) {}
ConnectionShared::~ConnectionShared() = default;

Connection::Connection(ConnectionShared& shared, LoopConnections& loop, tcp::socket socket,
                       bool counted)
    : shared_(shared), loop_(loop), socket_(std::move(socket)), counted_(counted) {
  loop_.Add(*this);
}

// Gives back just what this connection holds: a place in the count if it was created as counted,
// and a refusal if Refuse ran.
Connection::~Connection() {
  loop_.Remove(*this);
  if (counted_) --shared_.count;
  if (refusing_) --shared_.refusing;
}

void Connection::Start() {
  error_code ec;
  const auto remote = socket_.remote_endpoint(ec);
  if (!ec) peer_ = remote.address().to_string();
  reader_.SetPeer(peer_);
  reader_.SetLargeBodies(
      [&app = shared_.app](const Request& head) { return app.LargeBodyLimit(head); },
      shared_.app.LargestBody());
  waker_ = LoopWaker(socket_.get_executor(), loop_.parked, loop_.mostParked);
  // Reads after a wait for readiness must not block the loop.
  error_code ignored;
  socket_.non_blocking(true, ignored);
  Advance();
}

// Answers without reading a request or running a handler. With close set, AfterWrite ends in Drop
// or Linger and does not go on to read.
void Connection::Refuse() {
  refusing_ = true;
  ++shared_.refusing;
  Answer answer;
  answer.close = true;
  answer.response.SetStatus(503);
  answer.response.SetHeader("Content-Type", kTextPlain);
  answer.response.SetBody("Too many open connections, please try again later.\n");
  Send(std::move(answer), {});
}

// The deadline is compared again inside the posted task, because the connection may have moved or
// cleared it since Sweep looked.
void Connection::ExpireSoon() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    std::int64_t deadline = self->Deadline();
    if (deadline != 0 && deadline <= Ticks(Clock::now())) self->Drop();
  });
}

// A request may have begun to arrive before the posted task runs; the state and phase tests then
// keep the connection open.
void Connection::EvictSoon() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    if (self->state_ == State::kReading && self->phase_ == Phase::kBetween) self->Drop();
  });
}

// Zero means that no deadline is set, so a real time is stored as at least 1.
void Connection::SetDeadline(Clock::time_point at) {
  deadline_.store(std::max<std::int64_t>(Ticks(at), 1), std::memory_order_relaxed);
}

void Connection::ReadMore() {
  // Must come first: it moves the phase from kBetween to kHead when the reader already holds the
  // start of a request, which is then neither dropped while draining nor marked idle.
  SetReadDeadline();
  if (phase_ == Phase::kBetween && shared_.draining) return Drop();
  if (phase_ == Phase::kBetween) {
    loop_.MarkIdle(*this);
    reader_.Release();
    return WaitReadable();
  }
  std::span<char> space = reader_.Space();
  socket_.async_read_some(
      asio::buffer(space.data(), space.size()),
      [self = shared_from_this()](error_code ec, std::size_t n) { self->OnRead(ec, n); });
}

// Until the next request starts to come, the connection holds no read buffer: it waits for
// the socket to become readable, then reads what is there.
void Connection::WaitReadable() {
  socket_.async_wait(tcp::socket::wait_read,
                     [self = shared_from_this()](error_code ec) { self->OnReadable(ec); });
}

void Connection::OnReadable(error_code ec) {
  std::size_t n = 0;
  if (!ec) {
    std::span<char> space = reader_.Space();
    n = socket_.read_some(asio::buffer(space.data(), space.size()), ec);
    // The wait can end with nothing to read; the connection then waits again, still marked idle
    // and under the same deadline.
    if (ec == asio::error::would_block) return WaitReadable();
  }
  OnRead(ec, n);
}

// The idle limit runs from now, but the head and body limits run from the start of their phase, so
// a client cannot extend the head limit by sending a few bytes at a time.
void Connection::SetReadDeadline() {
  const TimeLimits& limits = shared_.limits;
  auto now = Clock::now();
  if (phase_ == Phase::kBetween && reader_.Started()) {
    phase_ = Phase::kHead;
    phaseStart_ = now;
  }
  switch (phase_) {
    case Phase::kBetween:
      return SetDeadline(now + limits.idle);
    case Phase::kHead:
      return SetDeadline(phaseStart_ + limits.head);
    case Phase::kBody: {
      // The body earns time by its size: with BodyBytes() at 50000 and a rate of 10000 bytes per
      // second, 5000 ms are added to the grace. The lower bound of 1 avoids a division by zero.
      auto owed = std::chrono::milliseconds(reader_.BodyBytes() * 1000 /
                                            std::max<std::uint64_t>(limits.bodyBytesPerSecond, 1));
      return SetDeadline(phaseStart_ + limits.bodyGrace + owed);
    }
  }
}

// The connection leaves the idle list before anything else. End of input and read errors are
// reported to the reader, whose next step decides between an answer and a close; an aborted read
// closes at once.
void Connection::OnRead(const error_code& ec, std::size_t n) {
  if (phase_ == Phase::kBetween) loop_.MarkBusy(*this);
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
      phase_ = Phase::kBody;
      phaseStart_ = Clock::now();
      return OnHead();
    case RequestReader::Step::kRequest:
      // Set back before the answer is built, so the next read on this connection counts as waiting
      // for a new request.
      phase_ = Phase::kBetween;
      return Dispatch(reader_.TakeRequest());
    case RequestReader::Step::kRefused:
      return Unreadable(reader_.TakeRefusal());
    case RequestReader::Step::kEnded:
      return Drop();
  }
}

void Connection::OnHead() {
  // A request refused from its head alone is answered at once, and its body never read.
  if (shared_.app.RefusesByHead(reader_.Head())) {
    // Nothing needs keeping here: the head belongs to reader_, which lives as long as the
    // connection.
    return Run(nullptr, reader_.Head(),
               [this] { return AnswerWithoutBody(shared_.app, reader_.Head()); });
  }
  if (!reader_.ExpectsContinue()) return Advance();
  static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  SetDeadline(Clock::now() + shared_.limits.unreadAnswer);
  asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                    [self = shared_from_this()](error_code ec, std::size_t) {
                      if (ec) return self->Drop();
                      self->Advance();
                    });
}

void Connection::Dispatch(ReadRequest read) {
  // Held on the heap and passed to Run as `keep`, so the references to the request stay valid
  // until Answered lets go of it.
  auto owned = std::make_shared<const ReadRequest>(std::move(read));
  Run(owned, owned->request, [this, &read = *owned] { return AnswerRequest(shared_.app, read); });
}

void Connection::Unreadable(Refusal refusal) {
  auto owned = std::make_shared<const Refusal>(std::move(refusal));
  Run(owned, owned->partial,
      [this, &refusal = *owned] { return AnswerRefusal(shared_.app, refusal); });
}

// Builds the answer with the first piece of a file body, then sends it. The handler runs on a
// fiber: while it waits for the database its thread serves the loop's other connections.
// Handlers may also block (on a mail server, or once their loop has enough waiting fibers),
// which the loop makes up for with threads.
void Connection::Run(std::shared_ptr<const void> keep, const Request& request,
                     std::function<Answer()> build) {
  state_ = State::kAnswering;
  // Without a deadline Sweep passes the connection over, so a slow handler is not cut off by the
  // read limits.
  ClearDeadline();
  answering_ = Answering{
      .self = shared_from_this(),
      .keep = std::move(keep),
      .request = &request,
      .build = std::move(build),
      .received = std::chrono::system_clock::now(),
      .start = std::chrono::steady_clock::now(),
  };
  ++shared_.answering;
  fiber::Start(
      [this] {
        answer_ = answering_.build();
        bodyOffset_ = 0;
        chunk_.clear();
        if (answer_.SendsBody() && answer_.response.File()) ReadChunk(chunk_);
      },
      fiber::Hooks{
          .waker = waker_,
          .around =
              [this](const std::function<void()>& stretch) {
                LoopThreads::Busy busy(*shared_.threads);
                stretch();
              },
          .ended = [this](std::exception_ptr failure) { Answered(std::move(failure)); },
      });
}

void Connection::Answered(std::exception_ptr failure) {
  --shared_.answering;
  // Moved into a local so that the request and the connection last to the end of this method, and
  // are released even when the failure is rethrown.
  const Answering done = std::exchange(answering_, Answering());
  if (failure) std::rethrow_exception(failure);
  if (shared_.observer) Observe(*done.request, done.received, done.start);
  Send(std::move(answer_), std::move(chunk_));
}

void Connection::Observe(const Request& request, std::chrono::system_clock::time_point received,
                         std::chrono::steady_clock::time_point start) {
  shared_.observer(Exchange{
      .request = request,
      .response = answer_.response,
      .peer = peer_,
      .headOnly = !answer_.SendsBody(),
      .received = received,
      .took = std::chrono::steady_clock::now() - start,
  });
}

// Reads the file piece at bodyOffset_; a failed read leaves `chunk` empty, which ends the
// connection since the announced length can no longer be kept.
void Connection::ReadChunk(std::string& chunk) const {
  const auto& file = answer_.response.File();
  // A file of 150000 bytes is read as 65536, 65536 and 18928. After a short read the chunk shrinks
  // to what came, and the next read continues from there.
  std::uint64_t left = file->Size() - bodyOffset_;
  chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece)));
  auto n = file->ReadAt(bodyOffset_, chunk.data(), chunk.size());
  chunk.resize(n ? *n : 0);
}

void Connection::Send(Answer answer, std::string chunk) {
  state_ = State::kWriting;
  answer_ = std::move(answer);
  // Decided before ResponseHead builds the head from the answer.
  if (shared_.draining) answer_.close = true;
  head_ = ResponseHead(answer_);
  bodyOffset_ = 0;
  chunk_ = std::move(chunk);
  const auto& file = answer_.response.File();
  // An empty chunk for a file that is not empty means the first read failed; no byte has been sent
  // yet, so the connection closes without an answer.
  if (answer_.SendsBody() && file && chunk_.empty() && file->Size() > 0) return Drop();
  // The buffers only point into head_, chunk_ and answer_, which must stay unchanged until the
  // write completes.
  Write({asio::buffer(head_), NextPiece()});
}

// The next piece of the body: the file chunk at hand, or the next bytes of a text body.
asio::const_buffer Connection::NextPiece() {
  if (!answer_.SendsBody()) return {};
  if (answer_.response.File()) {
    bodyOffset_ += chunk_.size();
    return asio::buffer(chunk_);
  }
  std::string_view piece = std::string_view(answer_.response.Body()).substr(bodyOffset_, kPiece);
  // Advanced when the piece is handed out, not when it is written: a text body of 70000 bytes
  // gives 65536, then 4464, and AfterWrite finds the offset at the end.
  bodyOffset_ += piece.size();
  return asio::buffer(piece);
}

void Connection::Write(std::array<asio::const_buffer, 2> buffers) {
  // Renewed for each write, so the limit applies to one piece and not to the whole answer.
  SetDeadline(Clock::now() + shared_.limits.unreadAnswer);
  asio::async_write(socket_, buffers, [self = shared_from_this()](error_code ec, std::size_t) {
    if (ec) return self->Drop();
    self->AfterWrite();
  });
}

void Connection::AfterWrite() {
  if (answer_.SendsBody() && bodyOffset_ < answer_.response.ContentLength()) {
    return SendNextPiece();
  }
  bool close = answer_.close;
  // Nothing of the answer stays with the connection while it waits for the next request
  // (assigning empty strings would keep their storage).
  std::exchange(answer_, Answer());
  std::string().swap(chunk_);
  std::string().swap(head_);
  bodyOffset_ = 0;
  // Refusals beyond what the descriptors kept in reserve allow close at once.
  if (close && refusing_ && shared_.refusing > shared_.refusingMost) return Drop();
  if (close) return Linger();
  // Goes through the reader and not straight to the socket, since the next request may already be
  // in its buffer.
  Advance();
}

void Connection::SendNextPiece() {
  if (answer_.response.File()) {
    // The file read runs on the loop's own thread here, not on a fiber, so the thread is reported
    // busy meanwhile.
    LoopThreads::Busy busy(*shared_.threads);
    ReadChunk(chunk_);
    if (chunk_.empty()) return Drop();
  }
  Write({NextPiece(), asio::const_buffer()});
}

// Ends the sending side but goes on reading, because closing a TCP socket with unread input can
// reset the connection and cost the client the answer. The deadline is set once, so further input
// does not extend it.
void Connection::Linger() {
  state_ = State::kLingering;
  error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  SetDeadline(Clock::now() + shared_.limits.linger);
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

// Closing cancels pending operations; their callbacks then run with an error and release their
// hold on the connection. Calling it again is harmless.
void Connection::Drop() {
  state_ = State::kClosed;
  ClearDeadline();
  error_code ignored;
  socket_.close(ignored);
}

void LoopConnections::Add(Connection& c) {
  std::lock_guard lock(mutex_);
  all_.push_back(c);
}

void LoopConnections::Remove(Connection& c) {
  std::lock_guard lock(mutex_);
  all_.erase(all_.iterator_to(c));
  // CloseIdle or EvictLongestIdle may have unlinked the connection already, hence the test.
  if (c.IdleConnectionsHook::is_linked()) idle_.erase(idle_.iterator_to(c));
}

void LoopConnections::MarkIdle(Connection& c) {
  std::lock_guard lock(mutex_);
  if (c.IdleConnectionsHook::is_linked()) return;
  c.idleSince = Clock::now();
  // Appending keeps the list ordered by idleSince, so its front has been idle longest.
  idle_.push_back(c);
}

void LoopConnections::MarkBusy(Connection& c) {
  std::lock_guard lock(mutex_);
  if (c.IdleConnectionsHook::is_linked()) idle_.erase(idle_.iterator_to(c));
}

std::optional<Clock::time_point> LoopConnections::LongestIdleSince() {
  std::lock_guard lock(mutex_);
  if (idle_.empty()) return std::nullopt;
  return idle_.front().idleSince;
}

void LoopConnections::CloseIdle() {
  // Declared outside the lock: releasing the last pointer to a connection runs its destructor,
  // which takes mutex_ again in Remove.
  std::vector<std::shared_ptr<Connection>> idle;
  {
    std::lock_guard lock(mutex_);
    while (!idle_.empty()) {
      Connection& c = idle_.front();
      idle_.pop_front();
      if (auto alive = c.weak_from_this().lock()) idle.push_back(std::move(alive));
    }
  }
  for (const auto& c : idle) c->EvictSoon();
}

// Skips connections already being destroyed. True means that a close was requested; EvictSoon
// still spares a connection that has become busy.
bool LoopConnections::EvictLongestIdle() {
  std::shared_ptr<Connection> evicted;
  {
    std::lock_guard lock(mutex_);
    while (!idle_.empty() && !evicted) {
      Connection& c = idle_.front();
      idle_.pop_front();
      evicted = c.weak_from_this().lock();
    }
  }
  if (!evicted) return false;
  evicted->EvictSoon();
  return true;
}

// Only collects under the lock and posts afterwards; a deadline of zero is passed over.
void LoopConnections::Sweep(Clock::time_point now) {
  std::int64_t nowTicks = Ticks(now);
  std::vector<std::shared_ptr<Connection>> expired;
  {
    std::lock_guard lock(mutex_);
    for (Connection& c : all_) {
      std::int64_t deadline = c.Deadline();
      if (deadline == 0 || deadline > nowTicks) continue;
      // A connection being destroyed is skipped: it waits for this lock to leave the list.
      if (auto alive = c.weak_from_this().lock()) expired.push_back(std::move(alive));
    }
  }
  for (const auto& c : expired) c->ExpireSoon();
}

}  // namespace platform::http
