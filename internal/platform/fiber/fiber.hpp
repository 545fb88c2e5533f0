#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Fibers let a handler wait for the database without holding its loop thread: the handler runs
// on a stack of its own, and a wait hands the thread back to the loop, which serves other
// connections until the descriptor is ready and then carries on with the handler (on any
// thread of that loop). Code that runs on a fiber must not hold a lock, or keep a reference to
// a thread_local, across a wait.
namespace platform::fiber {

// What a descriptor is waited for, and what it was found ready for.
enum Events : unsigned { kReadable = 1, kWritable = 2 };

// How the loop that a fiber belongs to wakes it. Each call arms one wake-up, which runs on a
// thread of that loop, never within the call.
class Waker {
 public:
  virtual ~Waker() = default;
  // Whether one more fiber may let go of its thread now; every yes is matched by a Release
  // once that fiber runs again. A loop bounds its waiting fibers, and with them the
  // database connections they hold.
  virtual bool MayPark() = 0;
  virtual void Release() = 0;
  // Once `fd` is ready for one of `events`, or `timeout` has passed (then `wake` gets 0).
  virtual void WhenReady(int fd, unsigned events, std::optional<std::chrono::milliseconds> timeout,
                         std::function<void(unsigned ready)> wake) = 0;
  // Once `pause` has passed.
  virtual void After(std::chrono::microseconds pause, std::function<void()> wake) = 0;
};

struct Hooks {
  std::shared_ptr<Waker> waker;
  // Runs each stretch of the fiber, from its start or a wake-up to its next wait or its end;
  // must call `stretch` once.
  std::function<void(const std::function<void()>& stretch)> around;
  // Runs once the body has ended, on the thread that ran its last stretch, off the fiber's
  // stack; gets what the body threw, if it threw.
  std::function<void(std::exception_ptr)> ended;
};

// Runs `body` on a fiber of its own: the calling thread runs it at once, until it ends or
// waits. Called on a fiber, or when no stack can be had, it runs `body` right there instead,
// as a plain call (whose waits then hold the thread).
void Start(std::function<void()> body, Hooks hooks);

// Whether the caller runs on a fiber.
bool OnFiber();

// Waits until `fd` is ready for one of `events`, or until `timeout` has passed (then 0).
// On a fiber its thread serves others meanwhile; elsewhere, or when the loop has enough
// waiting fibers, it blocks in poll.
unsigned Wait(int fd, unsigned events, std::optional<std::chrono::milliseconds> timeout);

// Lets `pause` pass, on a fiber without holding its thread (always: a pause holds nothing that
// the loop bounds).
void Pause(std::chrono::microseconds pause);

}  // namespace platform::fiber
