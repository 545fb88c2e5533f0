#pragma once

#include <shared_mutex>

namespace platform::sync {

// A reader-writer lock for sections of well under a microsecond that many threads take at
// once, such as a lookup in a shared index that some requests also write to. A thread that
// finds it taken retries for a moment before it sleeps: going to sleep and being woken costs
// both threads several microseconds, far more than waiting out such a section.
class BriefSharedMutex {
 public:
  void lock();
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

  void lock_shared();
  bool try_lock_shared() { return mutex_.try_lock_shared(); }
  void unlock_shared() { mutex_.unlock_shared(); }

 private:
  std::shared_mutex mutex_;
};

}  // namespace platform::sync
