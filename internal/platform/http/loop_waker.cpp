/*
 * Lets fibers wait for a descriptor or a pause on an Asio executor, and bounds how many may be
 * parked at once. A descriptor wait starts one readiness wait and, given a timeout, a timer;
 * whichever completes first takes the callback, and the other then finds it gone. The completion
 * handlers own the objects they belong to, so nobody else has to hold them. The executor must run
 * its handlers one at a time, since both completions of a wait use its fields without a lock.
 */
#include "internal/platform/http/loop_waker.hpp"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <optional>
#include <utility>

namespace platform::http {

namespace {

namespace asio = boost::asio;
using error_code = boost::system::error_code;

// One wait for a descriptor that the loop watches only meanwhile: the descriptor belongs to
// someone else (a database connection) and is let go, not closed, once the wait is over.
class DescriptorWait : public std::enable_shared_from_this<DescriptorWait> {
 public:
  DescriptorWait(const asio::any_io_executor& executor, int fd, std::function<void(unsigned)> wake)
      : descriptor_(executor, fd), wake_(std::move(wake)) {}

  void Start(unsigned events, std::optional<std::chrono::milliseconds> timeout) {
    // Waiting for both ways at once is waiting to write: a socket takes more bytes soon.
    const auto way = (events & fiber::kWritable) ? asio::posix::descriptor_base::wait_write
                                                 : asio::posix::descriptor_base::wait_read;
    const unsigned ready = (events & fiber::kWritable) ? fiber::kWritable : fiber::kReadable;
    // An abort follows from Fire releasing the descriptor and must not wake anyone; other errors
    // do wake, as ready, so the waiter is not left hanging.
    descriptor_.async_wait(way, [self = shared_from_this(), ready](error_code ec) {
      if (ec != asio::error::operation_aborted) self->Fire(ready);
    });
    if (!timeout) return;
    timer_.emplace(descriptor_.get_executor(), *timeout);
    timer_->async_wait([self = shared_from_this()](error_code ec) {
      // No ready events tells the waiter that the time ran out.
      if (!ec) self->Fire(0);
    });
  }

 private:
  void Fire(unsigned ready) {
    if (!wake_) return;
    auto wake = std::exchange(wake_, nullptr);
    if (timer_) timer_->cancel();
    // Let go before the wake, because the woken code may use or wait for the same descriptor at
    // once; a descriptor still held would also be closed by the destructor.
    descriptor_.release();
    wake(ready);
  }

  asio::posix::stream_descriptor descriptor_;
  std::optional<asio::steady_timer> timer_;
  std::function<void(unsigned)> wake_;
};

class ExecutorWaker final : public fiber::Waker {
 public:
  ExecutorWaker(asio::any_io_executor executor, std::atomic<unsigned>& parked, unsigned most)
      : executor_(std::move(executor)), parked_(parked), most_(most) {}

  bool MayPark() override {
    unsigned now = parked_.load(std::memory_order_relaxed);
    while (now < most_) {
      // A failed exchange reloads `now`, so the limit is checked again before the next try. With
      // one place left, two racing threads cannot both get it.
      if (parked_.compare_exchange_weak(now, now + 1, std::memory_order_relaxed)) return true;
    }
    return false;
  }

  void Release() override { parked_.fetch_sub(1, std::memory_order_relaxed); }

  void WhenReady(int fd, unsigned events, std::optional<std::chrono::milliseconds> timeout,
                 std::function<void(unsigned)> wake) override {
    std::make_shared<DescriptorWait>(executor_, fd, std::move(wake))->Start(events, timeout);
  }

  void After(std::chrono::microseconds pause, std::function<void()> wake) override {
    auto timer = std::make_shared<asio::steady_timer>(executor_, pause);
    // The handler holds the timer, whose destruction would otherwise cancel the pause on return
    // from here.
    timer->async_wait([timer, wake = std::move(wake)](error_code) { wake(); });
  }

 private:
  const asio::any_io_executor executor_;
  // Belongs to the caller and must outlive this waker.
  std::atomic<unsigned>& parked_;
  const unsigned most_;
};

}  // namespace

std::shared_ptr<fiber::Waker> LoopWaker(asio::any_io_executor executor,
                                        std::atomic<unsigned>& parked, unsigned most) {
  return std::make_shared<ExecutorWaker>(std::move(executor), parked, most);
}

}  // namespace platform::http
