/*
 * Turns stop signals into something ordinary code can wait for: the handler stores the number and
 * posts a semaphore, which Wait sleeps on. Both live in globals because the handler is passed
 * nothing but the signal number. Separately, a detached thread bounds how long a shutdown may
 * last.
 */
#include "internal/platform/shutdown/shutdown.hpp"

#include <semaphore.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "internal/platform/log/log.hpp"

namespace platform::shutdown {

namespace {

sem_t gStopped;
volatile std::sig_atomic_t gSignal = 0;

// Only async-signal-safe calls here.
void OnStop(int signal) {
  gSignal = signal;
  sem_post(&gStopped);
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

StopSignal::StopSignal() {
  // The semaphore must exist before a handler that posts it can run.
  sem_init(&gStopped, 0, 0);
  Handle(SIGTERM, OnStop);
  Handle(SIGINT, OnStop);
}

StopSignal::~StopSignal() {
  Handle(SIGTERM, SIG_DFL);
  Handle(SIGINT, SIG_DFL);
}

int StopSignal::Wait() {
  while (sem_wait(&gStopped) != 0 && errno == EINTR) {
  }
  return gSignal;
}

std::string SignalName(int signal) {
  if (signal == SIGTERM) return "SIGTERM";
  if (signal == SIGINT) return "SIGINT";
  return "signal " + std::to_string(signal);
}

void ExitIfStillRunningAfter(std::chrono::milliseconds limit, std::string line) {
  std::thread([limit, line = std::move(line)] {
    std::this_thread::sleep_for(limit);
    platform::log::Print(line);
    // Ends without destructors or atexit handlers, which could themselves hang.
    std::_Exit(1);
  }).detach();
}

}  // namespace platform::shutdown
