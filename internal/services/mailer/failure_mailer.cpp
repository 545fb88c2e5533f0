/*
 * Mails error reports from a background thread, so that reporting never waits for the mail server.
 * The first report of a code and text is queued at once and opens a window; repeats within it are
 * only counted and go out as one summary when it ends. Reporters and the sender meet in State
 * under one mutex, with the sender looping over Next and Send. Drain makes the sender close all
 * windows, empty the outbox and stop.
 */
#include "internal/services/mailer/failure_mailer.hpp"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "internal/platform/log/log.hpp"

namespace blog::mailer {

namespace {

using Clock = std::chrono::steady_clock;
using Key = std::pair<int, std::string>;

std::string Body(const Key& key) {
  return "Код: " + std::to_string(key.first) + "\r\nТекст: " + key.second;
}

// What the sender thread and the reporters share. The thread holds it too, so that a sender
// still busy with a slow server when the drain gives up outlives the mailer safely.
struct State {
  // Five equal reports within one window give a mail at once and, at its end, a summary counting 4
  // repeats.
  struct Window {
    Clock::time_point end;
    std::size_t repeats = 0;
  };

  State(std::shared_ptr<IMailer> mailer, std::string recipient, std::string subject,
        FailureMailerOptions options)
      : mailer(std::move(mailer)),
        recipient(std::move(recipient)),
        subject(std::move(subject)),
        options(options) {}

  const std::shared_ptr<IMailer> mailer;
  const std::string recipient;
  const std::string subject;
  const FailureMailerOptions options;

  // Guards every field below it; the const ones above are read without it.
  std::mutex mu;
  std::condition_variable wake;
  std::condition_variable finished;
  std::deque<std::string> outbox;  // bodies to send, oldest first
  std::map<Key, Window> windows;
  std::size_t dropped = 0;
  FailureMailStatistics stats;  // under mu
  bool draining = false;
  bool done = false;

  void Report(int code, std::string_view text) {
    Key key{code, std::string(text)};
    std::lock_guard lock(mu);
    // After the sender has finished, nobody would take the mail from the outbox.
    if (draining && done) return;
    if (auto open = windows.find(key); open != windows.end()) {
      ++open->second.repeats;
      ++stats.coalesced;
      return;
    }
    // Only a new error can be dropped; a repeat of one with an open window was already counted
    // above.
    if (windows.size() >= options.capacity || outbox.size() >= options.capacity) {
      ++dropped;
      ++stats.dropped;
      return;
    }
    // The body is made before the key is moved into the map.
    outbox.push_back(Body(key));
    windows.emplace(std::move(key), Window{Clock::now() + options.window, 0});
    wake.notify_one();
  }

  // Closes the windows that have ended (all of them when draining): a window with repeats
  // puts its summary in the outbox and opens the next one; one without ends.
  void CloseWindows(Clock::time_point now) {
    for (auto it = windows.begin(); it != windows.end();) {
      Window& w = it->second;
      // A drain does not wait for the ends. A window with repeats is summed up and reopened at
      // zero, and the next pass erases it, so draining comes to an end.
      if (!draining && w.end > now) {
        ++it;
        continue;
      }
      if (w.repeats == 0) {
        it = windows.erase(it);
        continue;
      }
      outbox.push_back(Body(it->first) +
                       "\r\nПовторений с предыдущего письма: " + std::to_string(w.repeats));
      w = Window{now + options.window, 0};
      ++it;
    }
  }

  std::optional<Clock::time_point> NextWindowEnd() const {
    std::optional<Clock::time_point> next;
    for (const auto& [key, w] : windows) {
      if (!next || w.end < *next) next = w.end;
    }
    return next;
  }

  // The next mail to send, or nullopt once draining has sent everything.
  std::optional<std::string> Next() {
    std::unique_lock lock(mu);
    for (;;) {
      CloseWindows(Clock::now());
      if (!outbox.empty()) {
        std::string body = std::move(outbox.front());
        outbox.pop_front();
        // The count rides on whichever mail goes next and restarts from zero, while stats.dropped
        // keeps the running total.
        if (dropped > 0) {
          body += "\r\nНе отправлено писем о других ошибках (очередь была полна): " +
                  std::to_string(dropped);
          dropped = 0;
        }
        return body;
      }
      if (draining) return std::nullopt;
      // The wait ends at the earliest window end or on a notification. The loop then checks
      // everything again, so a spurious wake-up does no harm.
      if (auto end = NextWindowEnd())
        wake.wait_until(lock, *end);
      else
        wake.wait(lock);
    }
  }

  void Run() {
    while (auto body = Next()) {
      // Sent without the mutex, so a slow server does not hold up Report. A failed mail is logged
      // and counted, not queued again.
      platform::Error err = mailer->Send(recipient, subject, *body);
      if (err) platform::log::Print(err.Text());
      std::lock_guard lock(mu);
      ++(err ? stats.failed : stats.sent);
    }
    std::lock_guard lock(mu);
    done = true;
    finished.notify_all();
  }
};

class failureMailer final : public IFailureMailer, public FailureMailStatisticsSource {
 public:
  explicit failureMailer(std::shared_ptr<State> state) : state_(std::move(state)) {
    // The detached thread owns a reference to the state, so it may outlive this object.
    std::thread([state = state_] { state->Run(); }).detach();
  }

  // A zero limit asks the sender to finish but does not wait for it.
  ~failureMailer() override { Drain(std::chrono::milliseconds(0)); }

  void Report(int code, std::string_view text) override { state_->Report(code, text); }

  FailureMailStatistics Stats() const override {
    std::lock_guard lock(state_->mu);
    return state_->stats;
  }

  void Drain(std::chrono::milliseconds limit) override {
    std::unique_lock lock(state_->mu);
    state_->draining = true;
    state_->wake.notify_one();
    // Waiting releases the mutex, which the sender needs to finish. The call returns at the limit
    // even when mails remain.
    state_->finished.wait_for(lock, limit, [&] { return state_->done; });
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace

std::shared_ptr<IFailureMailer> NewFailureMailer(std::shared_ptr<IMailer> mailer,
                                                 std::string recipient, std::string subject,
                                                 FailureMailerOptions options) {
  return std::make_shared<failureMailer>(std::make_shared<State>(
      std::move(mailer), std::move(recipient), std::move(subject), options));
}

}  // namespace blog::mailer
