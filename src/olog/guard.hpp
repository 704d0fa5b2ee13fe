// The built-in backends' guards, taken only once the process has threads.
#pragma once

#include <mutex>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

namespace satutil::olog::detail {

// True while the process has never had a second thread (glibc's flag, which
// stdio itself reads to skip its stream locks): a guard would keep out
// nobody then, and a single-threaded program pays nothing for it. Threads
// started later find the flag clear and take the guard.
inline bool single_threaded() noexcept {
#if __has_include(<sys/single_threaded.h>)
  return __libc_single_threaded != 0;
#else
  return false;
#endif
}

// Holds m for one message once other threads may print; what it guards
// must not start a thread.
class message_guard {
 public:
  explicit message_guard(std::mutex &m) noexcept : mutex_(single_threaded() ? nullptr : &m) {
    if (mutex_ != nullptr) mutex_->lock();
  }
  ~message_guard() {
    if (mutex_ != nullptr) mutex_->unlock();
  }
  message_guard(const message_guard &) = delete;
  message_guard &operator=(const message_guard &) = delete;

 private:
  std::mutex *mutex_;
};

}  // namespace satutil::olog::detail
