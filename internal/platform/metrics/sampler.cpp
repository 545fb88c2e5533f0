/*
 * A background thread wakes once a period, reads counters from /proc and turns their growth since
 * the previous reading into percentages. The newest sample lies behind a mutex that is held just
 * for copying it, so callers of Latest do not wait for the reading of files. The previous counters
 * need no lock: the constructor uses them before the thread starts, and afterwards the thread
 * alone does.
 */
#include "internal/platform/metrics/sampler.hpp"

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "internal/platform/procstat/procstat.hpp"

namespace platform::metrics {

namespace {

using Clock = std::chrono::steady_clock;

// Running totals, which become a load only as the difference of two readings. The process ticks
// are set against elapsed time, the host's busy ticks against the host's total.
struct CpuTimes {
  std::uint64_t processTicks = 0;
  std::uint64_t hostBusy = 0;
  std::uint64_t hostTotal = 0;
  Clock::time_point at;
};

std::string ReadFile(const char* path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::uint64_t ProcessTicks() {
  const std::vector<std::string> stat = procstat::ReadSelf();
  const auto ticks = [&](std::size_t field) -> std::uint64_t {
    return field < stat.size() ? std::stoull(stat[field]) : 0;
  };
  return ticks(14) + ticks(15);  // user and system time
}

void HostCpu(std::uint64_t& busy, std::uint64_t& total) {
  std::istringstream in(ReadFile("/proc/stat"));
  std::string label;
  in >> label;
  // The first line of /proc/stat gives user, nice, system, idle, iowait, irq, softirq and steal.
  // The guest times after them are already counted in user and nice, so they are left unread.
  std::uint64_t v[8] = {};
  for (auto& x : v) in >> x;
  total = 0;
  for (auto x : v) total += x;
  busy = total - v[3] - v[4];  // less idle and iowait
}

std::uint64_t MemInfo(const std::string& text, std::string_view key) {
  std::size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  // The kernel gives kibibytes: "MemTotal: 2048 kB" becomes 2048 * 1024 = 2097152. Parsing skips
  // the blanks and stops before the unit.
  return std::stoull(text.substr(at + key.size())) * 1024;
}

std::uint64_t ResidentBytes() {
  std::istringstream in(ReadFile("/proc/self/statm"));
  std::uint64_t size = 0, resident = 0;
  in >> size >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// TCP sockets of the host as the kernel keeps count of them: those in use (listening ones
// included) of both families and those in TIME-WAIT, the rows of its TCP tables. Reading the
// tables themselves costs milliseconds of kernel time per thousand sockets.
std::uint64_t HostTcpSockets() {
  std::uint64_t total = 0;
  for (const char* path : {"/proc/net/sockstat", "/proc/net/sockstat6"}) {
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string label, name;
      if (!(fields >> label) || (label != "TCP:" && label != "TCP6:")) continue;
      std::uint64_t value = 0;
      // The rest of the line is pairs of name and value: "TCP: inuse 5 orphan 0 tw 2" adds 5 + 2 =
      // 7.
      while (fields >> name >> value) {
        if (name == "inuse" || name == "tw") total += value;
      }
    }
  }
  return total;
}

// Descriptors of this process that are TCP sockets the kernel lists (any state but closed).
std::uint64_t OwnTcpSockets() {
  std::uint64_t count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return count;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    int fd = std::atoi(entry->d_name);
    std::uint8_t state = 0;  // tcp_info begins with the state
    // The kernel copies no more than this many bytes, so one byte is enough room for the state.
    socklen_t size = sizeof state;
    // Fails for anything but a TCP socket.
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &state, &size) == 0 && size >= 1 &&
        state != TCP_CLOSE) {
      ++count;
    }
  }
  ::closedir(dir);
  return count;
}

CpuTimes ReadCpu() {
  CpuTimes c;
  c.processTicks = ProcessTicks();
  HostCpu(c.hostBusy, c.hostTotal);
  c.at = Clock::now();
  return c;
}

Sample Measure(const CpuTimes& before, const CpuTimes& now) {
  Sample s;
  double seconds = std::chrono::duration<double>(now.at - before.at).count();
  // The counters are unsigned, so one that went backwards would wrap to a huge difference; the
  // percentage then stays 0.
  if (seconds > 0 && now.processTicks >= before.processTicks) {
    double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    // With 100 ticks a second, 150 ticks over 3 seconds are 1.5 / 3 * 100 = 50 percent. Threads
    // busy on several cores can take it past 100.
    s.processCpu =
        static_cast<double>(now.processTicks - before.processTicks) / ticks / seconds * 100;
  }
  if (now.hostTotal > before.hostTotal && now.hostBusy >= before.hostBusy) {
    s.hostCpu = static_cast<double>(now.hostBusy - before.hostBusy) /
                static_cast<double>(now.hostTotal - before.hostTotal) * 100;
  }
  s.processRam = ResidentBytes();
  std::string mem = ReadFile("/proc/meminfo");
  s.hostTotalRam = MemInfo(mem, "MemTotal:");
  std::uint64_t available = MemInfo(mem, "MemAvailable:");
  s.hostRam = s.hostTotalRam > available ? s.hostTotalRam - available : 0;
  std::istringstream load(ReadFile("/proc/loadavg"));
  load >> s.loadAvg;
  s.hostConns = HostTcpSockets();
  s.processConns = OwnTcpSockets();
  return s;
}

}  // namespace

struct Sampler::State {
  mutable std::mutex mutex;
  std::condition_variable_any wake;
  Sample latest;
  CpuTimes previous;
  std::chrono::milliseconds period;
  std::jthread thread;  // last: stopped and joined first

  void Refresh() {
    try {
      CpuTimes now = ReadCpu();
      Sample s = Measure(previous, now);
      previous = now;
      std::lock_guard lock(mutex);
      latest = s;
    } catch (const std::exception&) {
      // A /proc file in an unexpected shape: keep the last good reading.
    }
  }

  void Run(std::stop_token stop) {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        // The predicate is never true, so the wait ends by the period running out or by a stop
        // request, and a spurious wake-up does not cut it short.
        wake.wait_for(lock, stop, period, [] { return false; });
      }
      if (stop.stop_requested()) return;
      Refresh();
    }
  }
};

Sampler::Sampler(unsigned periodMs) : state_(std::make_unique<State>()) {
  state_->period = std::chrono::milliseconds(periodMs);
  // Refresh needs an earlier reading to subtract. This call is outside its try block, so an
  // exception here leaves the constructor.
  state_->previous = ReadCpu();
  state_->Refresh();
  state_->thread = std::jthread([s = state_.get()](std::stop_token stop) { s->Run(stop); });
}

// Defined where State is complete, as its deletion requires. Destroying the thread asks it to stop
// and joins it.
Sampler::~Sampler() = default;

Sample Sampler::Latest() const {
  std::lock_guard lock(state_->mutex);
  return state_->latest;
}

}  // namespace platform::metrics
