#include "internal/platform/fiber/fiber.hpp"

#include <poll.h>

// Fiber stacks are mapped as stacks, as the kernel wants for memory a thread runs on. Defined
// here, not by the build, so that every program that compiles this file maps them alike.
#define BOOST_CONTEXT_USE_MAP_STACK
#include <boost/context/detail/fcontext.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <boost/context/stack_context.hpp>
#include <cerrno>
#include <cstddef>
#include <new>
#include <thread>
#include <utility>
#include <vector>

// The address sanitizer is told of every switch here: Boost.Context tells it only in its
// ucontext build (BOOST_USE_ASAN), which Debian's library is not.
#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_FIBER_ASAN 1
#endif
#endif
#if defined(PLATFORM_FIBER_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace platform::fiber {

namespace {

namespace context = boost::context;

// Room for a handler's deepest calls (rendering nested templates, a sanitizer's larger
// frames); only the pages a fiber touches take memory.
constexpr std::size_t kStackBytes = std::size_t{1} << 20;
// Stacks a thread keeps for its next fibers; the rest go back to the system. A loop with a
// dozen handlers waiting on the database at once would otherwise map and unmap a stack for
// most requests (3 % of a cache miss's CPU time with 4 kept).
constexpr std::size_t kKeptStacks = 16;

// A stack with a guard page below it, so that running off its end faults.
class Stack {
 public:
  Stack() = default;
  // An empty stack when the system has no memory to map.
  static Stack Map() {
    Stack stack;
    try {
      stack.context_ = Allocator().allocate();
    } catch (const std::bad_alloc&) {
      // left empty: the caller runs the body as a plain call
    }
    return stack;
  }
  Stack(Stack&& other) noexcept : context_(std::exchange(other.context_, {})) {}
  Stack& operator=(Stack&& other) noexcept {
    std::swap(context_, other.context_);
    return *this;
  }
  ~Stack() {
    if (context_.sp) Allocator().deallocate(context_);
  }

  explicit operator bool() const { return context_.sp != nullptr; }
  // What the fiber may use, the guard page left out (whole pages already, so not rounded up).
  std::size_t Size() const { return kStackBytes; }
  char* Top() const { return static_cast<char*>(context_.sp); }
  char* Bottom() const { return Top() - Size(); }

 private:
  static context::protected_fixedsize_stack Allocator() {
    return context::protected_fixedsize_stack(kStackBytes);
  }

  context::stack_context context_;
};

struct Fiber;

// Thread-local state is read through functions the compiler cannot inline: a fiber may carry
// on on another thread after a jump, and an address of a thread_local computed before the jump
// would name the old thread's.
thread_local Fiber* tCurrent = nullptr;
thread_local std::vector<Stack> tSpareStacks;

[[gnu::noinline]] Fiber* Current() { return tCurrent; }
[[gnu::noinline]] void SetCurrent(Fiber* f) { tCurrent = f; }

[[gnu::noinline]] Stack TakeStack() {
  if (tSpareStacks.empty()) return Stack::Map();
  Stack stack = std::move(tSpareStacks.back());
  tSpareStacks.pop_back();
  return stack;
}

[[gnu::noinline]] void GiveStack(Stack stack) {
  if (tSpareStacks.size() < kKeptStacks) tSpareStacks.push_back(std::move(stack));
}

struct Fiber {
  std::function<void()> body;
  Hooks hooks;
  Stack stack;
  // Boost.Context's bare switch rather than its fiber type: that type unwinds a fiber that is
  // dropped while it waits (as the wake-ups a stopping loop still holds are), throwing through
  // the handler's frames on whichever thread drops it. Here such a fiber's stack just goes.
  context::detail::fcontext_t fiber = nullptr;    // where the fiber carries on
  context::detail::fcontext_t resumer = nullptr;  // where the thread that runs it carries on
  bool ended = false;
  bool parked = false;
  std::exception_ptr failure;
  // Armed by the thread that ran the fiber once it is off the fiber's stack, so that no other
  // thread can wake the fiber while it still runs.
  std::function<void(const std::shared_ptr<Fiber>&)> arm;
  unsigned ready = 0;
#if defined(PLATFORM_FIBER_ASAN)
  void* resumerFakeStack = nullptr;
  void* fiberFakeStack = nullptr;
  const void* resumerBottom = nullptr;
  std::size_t resumerSize = 0;
#endif
};

// On the resuming thread: runs the fiber until it waits or ends.
void JumpIn(Fiber& f) {
#if defined(PLATFORM_FIBER_ASAN)
  __sanitizer_start_switch_fiber(&f.resumerFakeStack, f.stack.Bottom(), f.stack.Size());
#endif
  f.fiber = context::detail::jump_fcontext(f.fiber, &f).fctx;
#if defined(PLATFORM_FIBER_ASAN)
  __sanitizer_finish_switch_fiber(f.resumerFakeStack, nullptr, nullptr);
#endif
}

// On the fiber: goes back to the thread that ran it; returns once woken, on whichever thread.
void JumpOut(Fiber& f) {
#if defined(PLATFORM_FIBER_ASAN)
  __sanitizer_start_switch_fiber(f.ended ? nullptr : &f.fiberFakeStack, f.resumerBottom,
                                 f.resumerSize);
#endif
  f.resumer = context::detail::jump_fcontext(f.resumer, nullptr).fctx;
#if defined(PLATFORM_FIBER_ASAN)
  __sanitizer_finish_switch_fiber(f.fiberFakeStack, &f.resumerBottom, &f.resumerSize);
#endif
}

void Entry(context::detail::transfer_t from) {
  auto& f = *static_cast<Fiber*>(from.data);
  f.resumer = from.fctx;
#if defined(PLATFORM_FIBER_ASAN)
  __sanitizer_finish_switch_fiber(nullptr, &f.resumerBottom, &f.resumerSize);
#endif
  try {
    f.body();
  } catch (...) {
    f.failure = std::current_exception();
  }
  f.body = nullptr;  // what it holds goes while its stack is still there
  f.ended = true;
  JumpOut(f);
  __builtin_unreachable();
}

void Resume(const std::shared_ptr<Fiber>& f) {
  if (f->parked) {
    f->parked = false;
    f->hooks.waker->Release();
  }
  f->hooks.around([&] {
    SetCurrent(f.get());
    JumpIn(*f);
    SetCurrent(nullptr);
  });
  if (!f->ended) {
    auto arm = std::exchange(f->arm, nullptr);
    return arm(f);
  }
  GiveStack(std::move(f->stack));
  auto ended = std::exchange(f->hooks.ended, nullptr);
  f->hooks = Hooks();
  ended(std::exchange(f->failure, nullptr));
}

// Parks the running fiber until `arm` has it woken. A counted park (a wait for a descriptor)
// is refused, with nothing armed, when its loop has enough fibers waiting already.
bool Park(Fiber& f, bool counted, std::function<void(const std::shared_ptr<Fiber>&)> arm) {
  if (counted && !f.hooks.waker->MayPark()) return false;
  f.parked = counted;
  f.arm = std::move(arm);
  JumpOut(f);
  return true;
}

unsigned PollWait(int fd, unsigned events, std::optional<std::chrono::milliseconds> timeout) {
  pollfd p{.fd = fd, .events = 0, .revents = 0};
  if (events & kReadable) p.events |= POLLIN;
  if (events & kWritable) p.events |= POLLOUT;
  const int wait = timeout ? static_cast<int>(timeout->count()) : -1;
  int n;
  do {
    n = ::poll(&p, 1, wait);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return 0;
  unsigned ready = 0;
  // An error or hang-up wakes both ways: the next read or write reports it.
  if (p.revents & (POLLIN | POLLERR | POLLHUP)) ready |= kReadable;
  if (p.revents & (POLLOUT | POLLERR | POLLHUP)) ready |= kWritable;
  return ready & events;
}

}  // namespace

void Start(std::function<void()> body, Hooks hooks) {
  Stack stack;
  if (!Current()) stack = TakeStack();
  if (!stack) {
    // On a fiber already, or with no stack to be had: a plain call on this stack.
    std::exception_ptr failure;
    auto run = [&] {
      try {
        body();
      } catch (...) {
        failure = std::current_exception();
      }
    };
    if (Current()) {
      run();
    } else {
      hooks.around(run);
    }
    hooks.ended(failure);
    return;
  }
  auto f = std::make_shared<Fiber>();
  f->stack = std::move(stack);
  f->body = std::move(body);
  f->hooks = std::move(hooks);
#if defined(PLATFORM_FIBER_ASAN)
  // The frames a fiber left on the stack when it ended are never returned from, so their
  // guard zones stay marked.
  __asan_unpoison_memory_region(f->stack.Bottom(), f->stack.Size());
#endif
  f->fiber = context::detail::make_fcontext(f->stack.Top(), f->stack.Size(), &Entry);
  Resume(f);
}

bool OnFiber() { return Current() != nullptr; }

unsigned Wait(int fd, unsigned events, std::optional<std::chrono::milliseconds> timeout) {
  Fiber* f = Current();
  bool parked = f && Park(*f, true, [fd, events, timeout](const std::shared_ptr<Fiber>& self) {
                  self->hooks.waker->WhenReady(fd, events, timeout, [self](unsigned ready) {
                    self->ready = ready;
                    Resume(self);
                  });
                });
  if (!parked) return PollWait(fd, events, timeout);
  return Current()->ready;
}

void Pause(std::chrono::microseconds pause) {
  Fiber* f = Current();
  bool parked = f && Park(*f, false, [pause](const std::shared_ptr<Fiber>& self) {
                  self->hooks.waker->After(pause, [self] { Resume(self); });
                });
  if (!parked) std::this_thread::sleep_for(pause);
}

}  // namespace platform::fiber
