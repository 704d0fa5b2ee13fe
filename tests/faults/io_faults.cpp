/*
 * Puts faults on the reads and writes of one file and feeds a FIFO while signalling its reader.
 * The interposed read and write look up the armed plan on each call, compare the descriptor's
 * device and inode with it, and pass matching calls through a shared fault routine; other calls go
 * straight to the kernel. The plan is a single process-wide pointer, set and cleared by the scope
 * object, and its counters run across all descriptors of the file. The FIFO feeder runs in its own
 * thread and needs the SIGUSR1 handler in place before it starts.
 */
#include "io_faults.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

struct Direction {
  satutil_test::IoFault fault;
  std::size_t passed = 0;
  long calls = 0;
};

struct Armed {
  dev_t device = 0;
  ino_t inode = 0;
  Direction reads, writes;
  int interruptions = 0;
};

std::atomic<Armed *> armed{nullptr};

bool is_armed_file(int fd, const Armed &a) {
  struct stat info {};
  return syscall(SYS_fstat, fd, &info) == 0 && info.st_dev == a.device && info.st_ino == a.inode;
}

template <class Real>
ssize_t faulty(Armed &a, Direction &d, std::size_t size, Real real) {
  // Counted before the test, so with interrupt_every 2 calls 1 and 3 go through and calls 2 and 4
  // give EINTR; a value of 1 would interrupt every call.
  ++d.calls;
  if (d.fault.interrupt_every > 0 && d.calls % d.fault.interrupt_every == 0) {
    ++a.interruptions;
    errno = EINTR;
    return -1;
  }
  std::size_t allowed = std::min(size, d.fault.max_chunk);
  if (d.fault.error != 0) {
    if (d.passed >= d.fault.fail_after && size > 0) {
      errno = d.fault.error;
      return -1;
    }
    // Cuts the call at the fault, so passed never exceeds fail_after and the subtraction cannot
    // wrap. With fail_after 100 and max_chunk 64, large requests move 64, then 36, then fail.
    allowed = std::min(allowed, d.fault.fail_after - d.passed);
  }
  const ssize_t moved = real(allowed);
  if (moved > 0) d.passed += static_cast<std::size_t>(moved);
  return moved;
}

}  // namespace

// The interposed system calls: the library's own calls of read and write
// land here, the rest goes straight to the kernel.
extern "C" ssize_t read(int fd, void *buffer, size_t size) {
  Armed *a = armed.load();
  if (a == nullptr || !is_armed_file(fd, *a)) return syscall(SYS_read, fd, buffer, size);
  return faulty(*a, a->reads, size,
                [&](std::size_t n) { return syscall(SYS_read, fd, buffer, n); });
}

extern "C" ssize_t write(int fd, const void *data, size_t size) {
  Armed *a = armed.load();
  if (a == nullptr || !is_armed_file(fd, *a)) return syscall(SYS_write, fd, data, size);
  return faulty(*a, a->writes, size,
                [&](std::size_t n) { return syscall(SYS_write, fd, data, n); });
}

namespace satutil_test {

FaultyFile::FaultyFile(const std::string &path, IoFault reads, IoFault writes) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw std::runtime_error("no file to arm: " + path);
  auto *a = new Armed;
  a->device = info.st_dev;
  a->inode = info.st_ino;
  a->reads.fault = reads;
  a->writes.fault = writes;
  // Published only once filled in; a plan still armed is replaced and freed.
  delete armed.exchange(a);
}

FaultyFile::~FaultyFile() { delete armed.exchange(nullptr); }

int FaultyFile::interruptions() const {
  Armed *a = armed.load();
  return a == nullptr ? 0 : a->interruptions;
}

namespace {

std::atomic<int> signals_handled{0};
void count_signal(int) { signals_handled.fetch_add(1); }

}  // namespace

CountedSignals::CountedSignals() : previous_(new struct sigaction) {
  struct sigaction action {};
  action.sa_handler = count_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR
  sigaction(SIGUSR1, &action, previous_);
  signals_handled = 0;
}

CountedSignals::~CountedSignals() {
  sigaction(SIGUSR1, previous_, nullptr);
  delete previous_;
}

int CountedSignals::count() const { return signals_handled.load(); }

struct FifoFeed::State {
  std::thread feeder;
};

FifoFeed::FifoFeed(const std::string &path, std::string content, int opens, int delay_ms, bool late)
    : state_(new State) {
  // Taken here because inside the lambda pthread_self would name the feeder, not the thread to
  // interrupt.
  const pthread_t reader = pthread_self();
  state_->feeder = std::thread([=] {
    const auto pause = std::chrono::milliseconds(delay_ms);
    const std::size_t half = content.size() / 2;
    if (late) {
      std::this_thread::sleep_for(pause);
      pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(pause);
    }
    for (int i = 0; i < opens; ++i) {
      // Waits for the next reader, for a few seconds at most: a reader that
      // gave up early must not leave this thread waiting for ever.
      int fd = -1;
      for (int tries = 0; fd < 0 && tries < 500; ++tries) {
        // Without a reader, a non-blocking open for writing fails at once instead of waiting,
        // which lets the loop give up after 500 tries of 10 ms.
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (fd < 0) return;
      // Back to blocking mode, so the writes below wait for room in the FIFO.
      fcntl(fd, F_SETFL, 0);
      syscall(SYS_write, fd, content.data(), half);
      // The reader has taken the first half and waits for more.
      std::this_thread::sleep_for(pause);
      pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(pause);
      pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(pause);
      syscall(SYS_write, fd, content.data() + half, content.size() - half);
      ::close(fd);
    }
  });
}

int FifoFeed::finish() {
  // The joinable test lets the destructor call this again. Joining first makes the count final:
  // two signals per open served, plus one if late.
  if (state_->feeder.joinable()) state_->feeder.join();
  return signals_.count();
}

FifoFeed::~FifoFeed() {
  // Joins before signals_ is destroyed, since a SIGUSR1 sent after the old action is restored
  // could end the process.
  finish();
  delete state_;
}

}  // namespace satutil_test
