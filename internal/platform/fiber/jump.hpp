#pragma once

#include <cstdint>

extern "C" {
void platform_fiber_jump(void** from, void* to);
void platform_fiber_begin();
}

namespace platform::fiber {

// The stack pointer for a first jump onto the stack that ends at `top`: the jump lands in
// platform_fiber_begin, which calls entry(argument).
inline void* FirstFrame(void* top, void (*entry)(void*), void* argument) {
  auto end = reinterpret_cast<std::uintptr_t>(top) & ~std::uintptr_t{15};
  auto* slot = reinterpret_cast<std::uint64_t*>(end - 16);           // 16-aligned after the return
  *--slot = reinterpret_cast<std::uint64_t>(&platform_fiber_begin);  // returned to
  *--slot = 0;                                                       // rbp
  *--slot = 0;                                                       // rbx
  *--slot = reinterpret_cast<std::uint64_t>(argument);               // r12
  *--slot = reinterpret_cast<std::uint64_t>(entry);                  // r13
  *--slot = 0;                                                       // r14
  *--slot = 0;                                                       // r15
  *--slot = 0x037F'0000'1F80ull;  // the default MXCSR, then the default x87 control word
  return slot;
}

}  // namespace platform::fiber
