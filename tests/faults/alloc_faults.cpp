#include "alloc_faults.hpp"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "support.hpp"

// A named place to break on: the first failure of a run.
extern "C" __attribute__((noinline)) void satutil_test_first_fault(void) {
  asm volatile("" ::: "memory");
}

namespace {

// ---- the next definitions --------------------------------------------------

using malloc_t = void *(*)(std::size_t);
using calloc_t = void *(*)(std::size_t, std::size_t);
using realloc_t = void *(*)(void *, std::size_t);
using free_t = void (*)(void *);
using new_t = void *(*)(std::size_t);
using new_nothrow_t = void *(*)(std::size_t, const std::nothrow_t &);
using delete_t = void (*)(void *);
using delete_sized_t = void (*)(void *, std::size_t);

malloc_t next_malloc;
calloc_t next_calloc;
realloc_t next_realloc;
free_t next_free;
new_t next_new, next_new_array;
new_nothrow_t next_new_nothrow, next_new_array_nothrow;
delete_t next_delete, next_delete_array;
delete_sized_t next_delete_sized, next_delete_array_sized;
using pthread_create_t = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
pthread_create_t next_pthread_create;

// dlsym may allocate while the next definitions are looked up: those few
// blocks come from here and are never released.
alignas(std::max_align_t) char bootstrap[16384];
std::size_t bootstrap_used;
bool resolving;

bool from_bootstrap(const void *p) {
  auto *c = static_cast<const char *>(p);
  return c >= bootstrap && c < bootstrap + sizeof bootstrap;
}

void *bootstrap_alloc(std::size_t n) {
  n = (n + 15) & ~std::size_t{15};
  if (n > sizeof bootstrap - bootstrap_used) return nullptr;
  void *p = bootstrap + bootstrap_used;
  bootstrap_used += n;
  return p;
}

template <class F>
void next(F &f, const char *name) {
  f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  if (f == nullptr) {
    static const char msg[] = "alloc_faults: a next allocation function is missing\n";
    (void)!write(2, msg, sizeof msg - 1);
    _exit(127);
  }
}

void resolve() {
  resolving = true;
  next(next_malloc, "malloc");
  next(next_calloc, "calloc");
  next(next_realloc, "realloc");
  next(next_free, "free");
  next(next_new, "_Znwm");
  next(next_new_array, "_Znam");
  next(next_new_nothrow, "_ZnwmRKSt9nothrow_t");
  next(next_new_array_nothrow, "_ZnamRKSt9nothrow_t");
  next(next_delete, "_ZdlPv");
  next(next_delete_array, "_ZdaPv");
  next(next_delete_sized, "_ZdlPvm");
  next(next_delete_array_sized, "_ZdaPvm");
  next(next_pthread_create, "pthread_create");
  resolving = false;
}

inline void ready() {
  if (next_malloc == nullptr && !resolving) resolve();
}

// ---- the countdown ---------------------------------------------------------

enum class Mode { transient, persistent };

// The library may read a large table on threads of its own: the countdown
// and the blocks followed are shared by all threads under one spin lock
// (which allocates nothing), and only the layer's own nesting is per thread.
std::atomic_flag guard = ATOMIC_FLAG_INIT;
struct Locked {
  Locked() {
    while (guard.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Locked() { guard.clear(std::memory_order_release); }
};

Mode mode = Mode::transient;
long fail_at = 0;  // k of this run
std::atomic<bool> armed{false};
long calls = 0;              // allocations counted since arm()
long hits = 0;               // failures injected since arm()
thread_local int quiet = 0;  // > 0: inside the layer itself, nothing is counted
// Set on the thread that arms and on the threads it starts once their own
// code runs: what the runtime does to start a thread (the sanitizer asks
// for the thread's attributes, which allocates, and cannot go on without
// them) is never failed.
thread_local bool thread_body = false;

struct Quiet {
  Quiet() { ++quiet; }
  ~Quiet() { --quiet; }
};

bool fail_now() {
  if (!armed.load(std::memory_order_relaxed) || quiet > 0 || !thread_body) return false;
  bool fail, first;
  {
    Locked l;
    ++calls;
    fail = mode == Mode::transient ? calls == fail_at : calls >= fail_at;
    first = fail && hits++ == 0;
  }
  if (first) satutil_test_first_fault();
  return fail;
}

// ---- blocks obtained while armed -------------------------------------------

// Open addressing over the block addresses; freed slots become tombstones
// until the run ends and the table is cleared.
constexpr std::size_t kSlots = std::size_t{1} << 16;
void *slots[kSlots];
void *callers[kSlots];             // where each block was asked for (SATUTIL_FAULT_SHOW_BLOCKS)
std::atomic<std::size_t> used{0};  // slots taken, tombstones included
std::size_t live = 0;              // blocks not yet freed
bool overflow = false;
void *const kGone = reinterpret_cast<void *>(std::uintptr_t{1});

std::size_t slot_of(const void *p) {
  return std::size_t((reinterpret_cast<std::uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 48);
}

void remember(void *p, void *caller) {
  if (p == nullptr) return;
  Locked l;
  if (used >= kSlots - kSlots / 8) {
    overflow = true;
    return;
  }
  for (std::size_t i = slot_of(p);; i = (i + 1) & (kSlots - 1)) {
    if (slots[i] == p) return;
    if (slots[i] == nullptr) {
      slots[i] = p;
      callers[i] = caller;
      ++used;
      ++live;
      return;
    }
  }
}

// Whether p was a block followed here (it no longer is).
bool forget(void *p) {
  if (p == nullptr || used.load(std::memory_order_relaxed) == 0) return false;
  Locked l;
  for (std::size_t i = slot_of(p);; i = (i + 1) & (kSlots - 1)) {
    if (slots[i] == nullptr) return false;
    if (slots[i] == p) {
      slots[i] = kGone;
      --live;
      return true;
    }
  }
}

void clear_blocks() {
  Locked l;
  if (used > 0) std::memset(slots, 0, sizeof slots);
  used = live = 0;
  overflow = false;
}

bool counting() { return armed.load(std::memory_order_relaxed) && quiet == 0 && thread_body; }

// The dynamic loader's own blocks (the thread-local storage of each thread
// the library starts) live with glibc's cache of thread stacks and are
// released when a later thread takes the stack over: counted and failed
// like any allocation, but not followed as blocks of the run.
std::uintptr_t loader_begin = 0, loader_end = 0;

int find_loader(dl_phdr_info *info, size_t, void *) {
  if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "ld-linux") == nullptr) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &h = info->dlpi_phdr[i];
    if (h.p_type != PT_LOAD) continue;
    const std::uintptr_t from = info->dlpi_addr + h.p_vaddr, to = from + h.p_memsz;
    if (loader_begin == 0 || from < loader_begin) loader_begin = from;
    if (to > loader_end) loader_end = to;
  }
  return 1;
}

bool from_loader(const void *caller) {
  const auto at = reinterpret_cast<std::uintptr_t>(caller);
  return at >= loader_begin && at < loader_end;
}

bool following(const void *caller) { return counting() && !from_loader(caller); }

[[noreturn]] void throw_bad_alloc() {
  Quiet q;  // the exception object itself is not one of the operation's blocks
  throw std::bad_alloc();
}

}  // namespace

// ---- the definitions of this program ---------------------------------------

extern "C" {

void *malloc(std::size_t n) {
  ready();
  if (resolving) return bootstrap_alloc(n);
  if (fail_now()) {
    errno = ENOMEM;
    return nullptr;
  }
  void *p = next_malloc(n);
  if (following(__builtin_return_address(0))) remember(p, __builtin_return_address(0));
  return p;
}

void *calloc(std::size_t count, std::size_t size) {
  ready();
  if (resolving)
    return size != 0 && count > SIZE_MAX / size ? nullptr : bootstrap_alloc(count * size);
  if (fail_now()) {
    errno = ENOMEM;
    return nullptr;
  }
  void *p = next_calloc(count, size);
  if (following(__builtin_return_address(0))) remember(p, __builtin_return_address(0));
  return p;
}

void *realloc(void *p, std::size_t n) {
  ready();
  if (from_bootstrap(p)) {
    void *q = malloc(n);
    if (q != nullptr) {
      const std::size_t room = std::size_t(bootstrap + sizeof bootstrap - static_cast<char *>(p));
      std::memcpy(q, p, n < room ? n : room);
    }
    return q;
  }
  // realloc(p, 0) frees p: failing it would look like a release.
  if ((p == nullptr || n != 0) && fail_now()) {
    errno = ENOMEM;
    return nullptr;
  }
  void *q = next_realloc(p, n);
  if (q == nullptr && n != 0) return nullptr;  // p stays as it was
  const bool followed = forget(p);
  if (followed || following(__builtin_return_address(0))) remember(q, __builtin_return_address(0));
  return q;
}

void free(void *p) {
  if (p == nullptr || from_bootstrap(p)) return;
  ready();
  forget(p);
  next_free(p);
}

// The sanitizer gives these their own allocations, which would pass by the
// countdown: here they are made of counted ones.
char *strdup(const char *s) {
  const std::size_t n = std::strlen(s) + 1;
  auto *p = static_cast<char *>(malloc(n));
  if (p != nullptr) std::memcpy(p, s, n);
  return p;
}

char *strndup(const char *s, std::size_t limit) {
  const std::size_t n = strnlen(s, limit);
  auto *p = static_cast<char *>(malloc(n + 1));
  if (p != nullptr) {
    std::memcpy(p, s, n);
    p[n] = '\0';
  }
  return p;
}

}  // extern "C"

namespace {

struct ThreadStart {
  void *(*routine)(void *);
  void *arg;
};

void *start_thread_body(void *p) {
  const ThreadStart start = *static_cast<ThreadStart *>(p);
  {
    Quiet q;
    std::free(p);
  }
  thread_body = true;
  return start.routine(start.arg);
}

}  // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr,
                              void *(*routine)(void *), void *arg) {
  ready();
  ThreadStart *start;
  {
    Quiet q;
    start = static_cast<ThreadStart *>(std::malloc(sizeof(ThreadStart)));
  }
  if (start == nullptr) return EAGAIN;
  *start = {routine, arg};
  const int rc = next_pthread_create(thread, attr, start_thread_body, start);
  if (rc != 0) {
    Quiet q;
    std::free(start);
  }
  return rc;
}

namespace {

template <class Next>
__attribute__((always_inline)) inline void *counted_new(std::size_t n, Next next_fn) {
  ready();
  if (fail_now()) throw_bad_alloc();
  void *p;
  {
    Quiet q;  // the C++ runtime's new calls malloc: count the request once
    p = next_fn(n);
  }
  if (counting()) remember(p, __builtin_return_address(0));
  return p;
}

template <class Next>
__attribute__((always_inline)) inline void *counted_new_nothrow(std::size_t n,
                                                                Next next_fn) noexcept {
  ready();
  if (fail_now()) return nullptr;
  void *p;
  {
    Quiet q;
    p = next_fn(n, std::nothrow);
  }
  if (counting()) remember(p, __builtin_return_address(0));
  return p;
}

}  // namespace

void *operator new(std::size_t n) { return counted_new(n, next_new); }
void *operator new[](std::size_t n) { return counted_new(n, next_new_array); }
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  return counted_new_nothrow(n, next_new_nothrow);
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
  return counted_new_nothrow(n, next_new_array_nothrow);
}
void operator delete(void *p) noexcept {
  forget(p);
  next_delete(p);
}
void operator delete[](void *p) noexcept {
  forget(p);
  next_delete_array(p);
}
void operator delete(void *p, std::size_t n) noexcept {
  forget(p);
  next_delete_sized(p, n);
}
void operator delete[](void *p, std::size_t n) noexcept {
  forget(p);
  next_delete_array_sized(p, n);
}
void operator delete(void *p, const std::nothrow_t &) noexcept {
  forget(p);
  next_delete(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
  forget(p);
  next_delete_array(p);
}

// ---- sweeps ----------------------------------------------------------------

namespace satutil_test::faults {

namespace {

const char *mode_name(Mode m) { return m == Mode::transient ? "transient" : "persistent"; }

// Where the sweep stands, for a run that ends the whole test program.
const char *current_name = "";
Mode current_mode = Mode::transient;
long current_k = 0;

void say_where() {
  char line[256];
  const int n = std::snprintf(line, sizeof line, "\nalloc_faults: during %s, %s, k=%ld\n",
                              current_name, mode_name(current_mode), current_k);
  if (n > 0) (void)!write(2, line, std::size_t(n) < sizeof line ? std::size_t(n) : sizeof line);
}

void on_signal(int sig) {
  say_where();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace
}  // namespace satutil_test::faults

extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

namespace satutil_test::faults {
namespace {

void install_reporters() {
  static bool done = false;
  if (done) return;
  done = true;
  std::set_terminate([] {
    say_where();
    std::abort();
  });
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) signal(sig, on_signal);
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(say_where);
  // A run that ends the process in the middle of an in-process sweep.
  std::atexit([] {
    if (current_name[0] != '\0') say_where();
  });
}

// The runs SATUTIL_FAULT_K and SATUTIL_FAULT_MODE narrow the sweep to.
long only_k() {
  const char *k = std::getenv("SATUTIL_FAULT_K");
  return k != nullptr ? std::strtol(k, nullptr, 10) : 0;
}
bool mode_wanted(Mode m) {
  const char *w = std::getenv("SATUTIL_FAULT_MODE");
  return w == nullptr || *w == '\0' || std::strcmp(w, mode_name(m)) == 0;
}

void start_run(const char *name, Mode m, long k) {
  current_name = name;
  current_mode = m;
  current_k = k;
  mode = m;
  fail_at = k;
  calls = hits = 0;
  armed = false;
  clear_blocks();
}

template <class Run>
Tally sweep_with(const char *name, long cap, Run run) {
  install_reporters();
  Tally total;
  const long only = only_k();
  for (Mode m : {Mode::transient, Mode::persistent}) {
    if (!mode_wanted(m)) continue;
    for (long k = only > 0 ? only : 1;; ++k) {
      start_run(name, m, k);
      if (!run(m, k, total) || only > 0) break;
      if (k >= cap) {
        ADD_FAILURE() << name << ", " << mode_name(m) << ": still failing after " << cap << " runs";
        break;
      }
    }
  }
  armed = false;
  current_name = "";
  return total;
}

}  // namespace

void arm() {
  thread_body = true;
  // Found here, outside any allocation the loader itself may be making.
  if (loader_end == 0) dl_iterate_phdr(find_loader, nullptr);
  calls = hits = 0;
  armed = true;
}

void disarm() { armed = false; }

long injected() { return hits; }

void keep_blocks() { clear_blocks(); }

// One run in this process; false when it met no failure (the sweep is done).
Tally sweep(const char *name, const char *(*op)(), long cap) {
  // A first run without failures makes what the process keeps once made
  // (the time text each thread caches, stdio's buffers), so that no later
  // run takes it for a leak of its own.
  start_run(name, Mode::transient, LONG_MAX);
  if (const char *verdict = op()) ADD_FAILURE() << name << ", without failures: " << verdict;
  armed = false;
  clear_blocks();
  return sweep_with(name, cap, [&](Mode m, long k, Tally &total) {
    const char *verdict = op();
    const bool left_armed = armed;
    armed = false;
    const bool hit = hits > 0;
    const std::size_t leaked = live;
    const bool lost_track = overflow;
    if (leaked != 0 && std::getenv("SATUTIL_FAULT_SHOW_BLOCKS") != nullptr)
      for (std::size_t i = 0; i < kSlots; ++i)
        if (slots[i] != nullptr && slots[i] != kGone) {
          Dl_info info{};
          dladdr(callers[i], &info);
          std::fprintf(stderr, "  unreleased block %p, asked for at %p (%s %s)\n", slots[i],
                       callers[i], info.dli_fname != nullptr ? info.dli_fname : "?",
                       info.dli_sname != nullptr ? info.dli_sname : "?");
        }
    clear_blocks();
    const char *where = mode_name(m);
    if (left_armed) ADD_FAILURE() << name << ", " << where << ", k=" << k << ": never disarmed";
    if (lost_track)
      ADD_FAILURE() << name << ", " << where << ", k=" << k << ": too many blocks to follow";
    if (leaked != 0)
      ADD_FAILURE() << name << ", " << where << ", k=" << k << ": " << leaked
                    << " block(s) obtained during the call were not released";
    if (!hit) {
      if (verdict != nullptr)
        ADD_FAILURE() << name << ", " << where << ", k=" << k
                      << " (no failure injected): " << verdict;
      return false;
    }
    ++total.points;
    if (verdict == nullptr)
      ++total.absorbed;
    else if (verdict == kFailed)
      ++total.failures;
    else
      ADD_FAILURE() << name << ", " << where << ", k=" << k << ": " << verdict;
    return true;
  });
}

namespace {

// Exit statuses of a child whose operation returned.
enum : int {
  kCleanNoFault = 20,
  kCleanAfterFault = 21,
  kFailedAfterFault = 22,
  kFailedWithoutFault = 23,
  kWrong = 24,
  kLeaked = 25,
  kNeverDisarmed = 26
};

}  // namespace

Uncounted::Uncounted() { ++quiet; }
Uncounted::~Uncounted() { --quiet; }

Tally sweep_in_child(const char *name, const char *(*op)(), const char *out, const char *err,
                     long cap) {
  return sweep_with(name, cap, [&](Mode m, long k, Tally &total) {
    const Captured r = run_captured([&] {
      const char *verdict = op();
      const bool left_armed = armed;
      armed = false;
      if (left_armed) _exit(kNeverDisarmed);
      if (live != 0) {
        std::fprintf(stderr, "%zu block(s) not released\n", live);
        _exit(kLeaked);
      }
      const bool hit = hits > 0;
      if (verdict == nullptr) _exit(hit ? kCleanAfterFault : kCleanNoFault);
      if (verdict == kFailed) _exit(hit ? kFailedAfterFault : kFailedWithoutFault);
      std::fprintf(stderr, "%s\n", verdict);
      _exit(kWrong);
    });
    const char *where = mode_name(m);
    auto fail = [&](const char *what) {
      ADD_FAILURE() << name << ", " << where << ", k=" << k << ": " << what << "\n  status "
                    << r.status << ", signal " << r.signal << "\n  stdout: " << r.out
                    << "\n  stderr: " << r.err;
    };
    if (r.signal != 0) {
      fail("the child was killed");
      return false;
    }
    switch (r.status) {
      case kCleanNoFault: return false;
      case kCleanAfterFault:
        ++total.points;
        ++total.absorbed;
        return true;
      case kFailedAfterFault:
        ++total.points;
        ++total.failures;
        return true;
      case 1:
        ++total.points;
        ++total.exits;
        if (r.out != out || r.err != err) fail("ended with status 1 but not with the message");
        return true;
      case kFailedWithoutFault:
        fail("the documented failure without any failure injected");
        return false;
      case kWrong: fail("wrong result"); return true;
      case kLeaked: fail("blocks obtained during the call were not released"); return true;
      case kNeverDisarmed: fail("never disarmed"); return false;
      default: fail("unexpected exit status"); return true;
    }
  });
}

void print_tally(const char *name, const Tally &t) {
  std::printf(
      "[  faults  ] %s: %ld allocation points, %ld documented failures, %ld absorbed, "
      "%ld ended the process\n",
      name, t.points, t.failures, t.absorbed, t.exits);
}

}  // namespace satutil_test::faults
