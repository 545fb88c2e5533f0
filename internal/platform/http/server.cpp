#include "internal/platform/http/server.hpp"

#include <algorithm>
#include <boost/asio.hpp>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "internal/platform/http/connection.hpp"
#include "internal/platform/http/descriptors.hpp"
#include "internal/platform/text/integer.hpp"

namespace platform::http {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

// Connections taken at once after an accept completes, at most, so a flood of them cannot keep
// the first loop from its own connections for long.
constexpr int kAcceptBurst = 256;

struct Server::Impl {
  Impl(const App& app, ServerOptions o, unsigned loopCount)
      : shared(app, o.timeLimits, o.observer),
        options(o),
        loops(MakeLoops(loopCount)),
        acceptor(asio::make_strand(*loops.front())) {
    for (auto& loop : loops) {
      shared.perLoop.push_back(std::make_unique<LoopConnections>(loopCount));
      sweeps.emplace_back(*loop);
    }
  }

  static std::vector<std::unique_ptr<asio::io_context>> MakeLoops(unsigned count) {
    std::vector<std::unique_ptr<asio::io_context>> loops;
    for (unsigned i = 0; i < count; ++i) loops.push_back(std::make_unique<asio::io_context>());
    return loops;
  }

  void Accept();
  void HandOver(tcp::socket socket, std::size_t index);
  void RetryAcceptSoon();
  void Admit(tcp::socket socket, LoopConnections& loop);
  bool EvictLongestIdle();
  void SweepEvery(std::size_t loop, Clock::duration period);

  // Declared before the loops: connections still queued in them count themselves out when
  // the loops are destroyed.
  ConnectionShared shared;
  ServerOptions options;
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  std::vector<asio::steady_timer> sweeps;  // one per loop, closing connections past deadlines
  tcp::acceptor acceptor;                  // on a strand of the first loop
  std::size_t nextLoop = 0;                // new connections go round the loops
  std::optional<asio::steady_timer> acceptRetry;
  int port = 0;
  std::size_t connectionLimit = 0;

  std::mutex stateMutex;
  bool stopped = false;
};

void Server::Impl::Accept() {
  std::size_t index = nextLoop++ % loops.size();
  auto admit = [this, index](error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (ec) return RetryAcceptSoon();
    HandOver(std::move(socket), index);
    // The rest of a burst is taken now: at one accept per turn of the first loop, which also
    // serves its own connections, the last of 2,000 new connections waited seconds for theirs.
    for (int i = 0; i < kAcceptBurst; ++i) {
      std::size_t next = nextLoop % loops.size();
      tcp::socket more = acceptor.accept(asio::make_strand(*loops[next]), ec);
      if (ec) break;  // none waiting (or a fault, which the next accept reports)
      ++nextLoop;
      HandOver(std::move(more), next);
    }
    Accept();
  };
  acceptor.async_accept(asio::make_strand(*loops[index]), admit);
}

void Server::Impl::HandOver(tcp::socket socket, std::size_t index) {
  // Made on its own loop, the connection's memory comes from that loop thread's arena.
  auto executor = socket.get_executor();
  asio::post(executor, [this, index, socket = std::move(socket)]() mutable {
    Admit(std::move(socket), *shared.perLoop[index]);
  });
}

void Server::Impl::SweepEvery(std::size_t loop, Clock::duration period) {
  sweeps[loop].expires_after(period);
  sweeps[loop].async_wait([this, loop, period](error_code ec) {
    if (ec) return;
    shared.perLoop[loop]->Sweep(Clock::now());
    SweepEvery(loop, period);
  });
}

// Out of descriptors or a similar passing fault: try again shortly rather than spin.
void Server::Impl::RetryAcceptSoon() {
  acceptRetry.emplace(acceptor.get_executor());
  acceptRetry->expires_after(std::chrono::milliseconds(50));
  acceptRetry->async_wait([this](error_code ec) {
    if (!ec) Accept();
  });
}

void Server::Impl::Admit(tcp::socket socket, LoopConnections& loop) {
  error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  // At the limit the longest-idle connection makes room; when none is idle, the newcomer is
  // told so (the reserve keeps descriptors for that).
  if (shared.count.fetch_add(1) >= connectionLimit && !EvictLongestIdle()) {
    --shared.count;
    std::make_shared<Connection>(shared, loop, std::move(socket), false)->Refuse();
  } else {
    std::make_shared<Connection>(shared, loop, std::move(socket), true)->Start();
  }
}

bool Server::Impl::EvictLongestIdle() {
  LoopConnections* longest = nullptr;
  std::optional<Clock::time_point> since;
  for (auto& loop : shared.perLoop) {
    auto idle = loop->LongestIdleSince();
    if (idle && (!since || *idle < *since)) {
      since = idle;
      longest = loop.get();
    }
  }
  return longest && longest->EvictLongestIdle();
}

namespace {

constexpr auto kHandlersEndWithin = std::chrono::seconds(10);

Result<tcp::endpoint> ParseAddress(std::string_view address) {
  std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) {
    return Fail(Error("listen tcp " + std::string(address) + ": missing port in address"));
  }
  std::string_view host = address.substr(0, colon);
  std::string_view portText = address.substr(colon + 1);
  // An empty port, or one of zeros alone, lets the system choose one.
  std::uint16_t port = 0;
  if (portText.find_first_not_of('0') != std::string_view::npos) {
    const auto parsed = text::ParsePort(portText);
    if (!parsed) return Fail(Error("listen tcp " + std::string(address) + ": invalid port"));
    port = *parsed;
  }
  asio::ip::address_v4 ip = asio::ip::address_v4::any();
  if (!host.empty()) {
    error_code ec;
    ip = asio::ip::make_address_v4(std::string(host), ec);
    if (ec) return Fail(Error("listen tcp " + std::string(address) + ": " + ec.message()));
  }
  return tcp::endpoint(ip, port);
}

// Deadlines are met to within a quarter of the shortest limit (and a second at most).
Clock::duration SweepPeriod(const TimeLimits& limits) {
  auto shortest =
      std::min({limits.idle, limits.head, limits.bodyGrace, limits.unreadAnswer, limits.linger});
  return std::clamp<Clock::duration>(shortest / 4, std::chrono::milliseconds(5),
                                     std::chrono::seconds(1));
}

}  // namespace

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() { Stop(); }

Result<std::unique_ptr<Server>> Server::Start(const App& app, std::string_view address,
                                              ServerOptions options) {
  auto endpoint = ParseAddress(address);
  if (!endpoint) return Fail(endpoint.error());
  // One loop per usable cpu, unless the caller says how many.
  unsigned loops = options.ioThreads ? options.ioThreads : UsableCpuCount();
  if (loops == 0) loops = std::max(std::thread::hardware_concurrency(), 1u);
  auto impl = std::make_unique<Impl>(app, options, loops);
  DescriptorBudget budget = LiftDescriptorLimit(options.maxConnections);
  impl->connectionLimit = budget.connections;
  impl->shared.refusingMost = budget.reserve / 2;
  error_code ec;
  auto failed = [&] {
    return Fail(Error("listen tcp " + std::string(address) + ": " + ec.message()));
  };
  if (impl->acceptor.open(tcp::v4(), ec)) return failed();
  if (impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec)) return failed();
  if (impl->acceptor.bind(*endpoint, ec)) return failed();
  if (impl->acceptor.listen(asio::socket_base::max_listen_connections, ec)) return failed();
  // Accepts past the first of a burst must not wait when none is left.
  if (impl->acceptor.non_blocking(true, ec)) return failed();
  impl->port = impl->acceptor.local_endpoint().port();
  std::vector<asio::io_context*> loopList;
  for (auto& loop : impl->loops) {
    impl->guards.push_back(asio::make_work_guard(*loop));
    loopList.push_back(loop.get());
  }
  // The threads start before the first accept, so no handler runs while `threads` is still
  // being constructed (and not yet there for the handlers to use); the first accept is started
  // on a loop, like every later one.
  impl->shared.threads.emplace(std::move(loopList), options.maxAddedThreads);
  asio::post(*impl->loops.front(), [server = impl.get()] { server->Accept(); });
  for (std::size_t i = 0; i < impl->loops.size(); ++i) {
    impl->SweepEvery(i, SweepPeriod(options.timeLimits));
  }
  return std::make_unique<Server>(std::move(impl));
}

int Server::Port() const { return impl_->port; }

void Server::Shutdown(std::chrono::steady_clock::time_point deadline) {
  impl_->shared.draining = true;
  std::promise<void> closed;
  asio::post(impl_->acceptor.get_executor(), [this, &closed] {
    error_code ignored;
    impl_->acceptor.close(ignored);
    if (impl_->acceptRetry) impl_->acceptRetry->cancel();
    closed.set_value();
  });
  closed.get_future().wait_until(deadline);
  for (auto& loop : impl_->shared.perLoop) loop->CloseIdle();
  auto open = [&] { return impl_->shared.count > 0 || impl_->shared.refusing > 0; };
  while (open() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Stop();
}

void Server::Stop() {
  {
    std::lock_guard lock(impl_->stateMutex);
    if (impl_->stopped) return;
    impl_->stopped = true;
  }
  impl_->guards.clear();
  // A handler waiting on its fiber carries on only while the loops run: they run on until the
  // handlers have ended, for a while (one left past that is dropped with its loop).
  impl_->shared.draining = true;
  const auto giveUp = std::chrono::steady_clock::now() + kHandlersEndWithin;
  while (impl_->shared.answering > 0 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& loop : impl_->loops) loop->stop();
  // Waits for handlers still running, before the threads are let go: a handler that ends
  // meanwhile still reaches them. What they send afterwards is dropped with the loops.
  impl_->shared.threads->WaitEnded();
  impl_->shared.threads.reset();
  error_code ignored;
  impl_->acceptor.close(ignored);
}

}  // namespace platform::http
