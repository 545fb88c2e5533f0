#pragma once

#include <cstddef>
#include <cstdint>

// How a thread moves from one stack to another. On x86-64 a few instructions of our own save
// and restore what a call must keep (jump.cpp); elsewhere, or with PLATFORM_FIBER_UCONTEXT
// defined, the C library's contexts do it, at the price of a system call per switch.
#if defined(__x86_64__) && !defined(PLATFORM_FIBER_UCONTEXT)

extern "C" {
void platform_fiber_jump(void** from, void* to);
void platform_fiber_begin();
}

namespace platform::fiber {

struct Context {
  void* sp = nullptr;
};

// Makes `c` start on the stack [bottom, bottom + size) by calling entry(argument), which
// never returns.
inline void Prepare(Context& c, char* bottom, std::size_t size, void (*entry)(void*),
                    void* argument) {
  auto end = reinterpret_cast<std::uintptr_t>(bottom + size) & ~std::uintptr_t{15};
  auto* slot = reinterpret_cast<std::uint64_t*>(end - 16);           // 16-aligned after the return
  *--slot = reinterpret_cast<std::uint64_t>(&platform_fiber_begin);  // returned to
  *--slot = 0;                                                       // rbp
  *--slot = 0;                                                       // rbx
  *--slot = reinterpret_cast<std::uint64_t>(argument);               // r12
  *--slot = reinterpret_cast<std::uint64_t>(entry);                  // r13
  *--slot = 0;                                                       // r14
  *--slot = 0;                                                       // r15
  *--slot = 0x037F'0000'1F80ull;  // the default MXCSR, then the default x87 control word
  c.sp = slot;
}

// Saves where the caller is in `from` and carries on from `to`.
inline void Jump(Context& from, const Context& to) { platform_fiber_jump(&from.sp, to.sp); }

}  // namespace platform::fiber

#else

#include <ucontext.h>

namespace platform::fiber {

struct Context {
  ucontext_t uc;
};

namespace detail {
// makecontext passes int arguments only: each pointer comes in two halves.
inline void Begin(unsigned entryHigh, unsigned entryLow, unsigned argumentHigh,
                  unsigned argumentLow) {
  auto join = [](unsigned high, unsigned low) {
    return static_cast<std::uintptr_t>((static_cast<std::uint64_t>(high) << 32) | low);
  };
  reinterpret_cast<void (*)(void*)>(join(entryHigh, entryLow))(
      reinterpret_cast<void*>(join(argumentHigh, argumentLow)));
}
}  // namespace detail

inline void Prepare(Context& c, char* bottom, std::size_t size, void (*entry)(void*),
                    void* argument) {
  ::getcontext(&c.uc);
  c.uc.uc_stack.ss_sp = bottom;
  c.uc.uc_stack.ss_size = size;
  c.uc.uc_link = nullptr;
  const std::uint64_t e = reinterpret_cast<std::uintptr_t>(entry);
  const std::uint64_t a = reinterpret_cast<std::uintptr_t>(argument);
  ::makecontext(&c.uc, reinterpret_cast<void (*)()>(&detail::Begin), 4,
                static_cast<unsigned>(e >> 32), static_cast<unsigned>(e),
                static_cast<unsigned>(a >> 32), static_cast<unsigned>(a));
}

inline void Jump(Context& from, const Context& to) { ::swapcontext(&from.uc, &to.uc); }

}  // namespace platform::fiber

#endif
