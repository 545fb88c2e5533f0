#include "internal/platform/sync/brief_shared_mutex.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform::sync {

namespace {

// A few microseconds of retrying: longer than any section it guards, shorter than a sleep
// and a wake-up.
constexpr int kTries = 200;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

template <typename TryLock>
bool Retry(TryLock tryLock) {
  for (int i = 0; i < kTries; ++i) {
    if (tryLock()) return true;
    Pause();
  }
  return false;
}

}  // namespace

void BriefSharedMutex::lock() {
  if (!Retry([this] { return mutex_.try_lock(); })) mutex_.lock();
}

void BriefSharedMutex::lock_shared() {
  if (!Retry([this] { return mutex_.try_lock_shared(); })) mutex_.lock_shared();
}

}  // namespace platform::sync
