// Resident memory of the login guard when it follows as many addresses as it may: one failure
// from each of `trackedAddresses` IPv6 addresses, then as many more, which replace them.
//
//   login_guard_memory
//
// Prints the resident memory before, with the guard full, and the growth; the goal is at most
// 32 MiB above idle.

#include <cstdio>
#include <fstream>
#include <string>

#include "internal/platform/http/login_guard.hpp"

namespace {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

std::string Address(unsigned n) {
  char text[64];
  std::snprintf(text, sizeof text, "2001:db8:%x:%x::%x", n >> 16, n & 0xffff, n % 7);
  return text;
}

}  // namespace

int main() {
  const long idle = ResidentKiB();
  platform::http::LoginGuard guard;
  const unsigned tracked = static_cast<unsigned>(guard.Limits().trackedAddresses);
  for (unsigned n = 0; n < 2 * tracked; ++n) guard.Failed(Address(n));
  const long full = ResidentKiB();
  std::printf("tracked %zu addresses: RSS %ld KiB idle, %ld KiB full, +%.1f MiB\n",
              guard.TrackedAddresses(), idle, full, (full - idle) / 1024.0);
  return 0;
}
