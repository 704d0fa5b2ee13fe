// The table unit's reads and row counts of large files on several threads,
// and the setting of how many threads they use.
//
// A file is cut into pieces of equal size; a line belongs to the piece in
// which it starts. Threads take the pieces in file order, read each with
// pread into a buffer of their own and parse its lines into rows, which the
// piece keeps in a slot (four slots a thread). A parsed piece then waits for
// its turn: in file order, each piece learns how many rows and lines come
// before it, writes the reports of its skipped lines and takes as many rows
// as the read still wants; its rows are then copied into the table outside
// the turn, and the slot is free again. Memory beyond the table is one piece
// of text and four pieces of rows per thread. Every thread is joined before
// a call returns.
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <satutil/table.h>

#include "table/table_core.hpp"
#include "table/table_split.hpp"

namespace satutil::table::detail {

namespace {

// ---- how many threads ----

// 0: not set by table_set_threads.
std::atomic<int> g_threads{0};

int clamp_threads(long count) noexcept {
  if (count < 1) return 1;
  return count > TABLE_MAX_THREADS ? TABLE_MAX_THREADS : static_cast<int>(count);
}

// SATUTIL_TABLE_THREADS when it holds a whole number of 1 or more, else the
// CPUs this process may run on.
int default_threads() noexcept {
  if (const char *text = std::getenv("SATUTIL_TABLE_THREADS")) {
    // errno stays as the caller had it.
    const int saved = errno;
    char *end = nullptr;
    errno = 0;
    const long count = std::strtol(text, &end, 10);
    const bool whole = end != text && *end == '\0' && errno == 0 && count >= 1;
    errno = saved;
    if (whole) return clamp_threads(count);
  }
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return clamp_threads(CPU_COUNT(&cpus));
}

int threads_now() noexcept {
  const int set = g_threads.load(std::memory_order_relaxed);
  return set > 0 ? set : default_threads();
}

// ---- pieces ----

// Below this a file is read on the calling thread: starting and joining the
// threads would cost more than they save.
constexpr std::uint64_t kSplitFrom = std::uint64_t{1} << 20;
// Pieces are at most this big (the text a thread holds at once) and at least
// the smaller size, so that every thread gets several of them.
constexpr std::uint64_t kPieceMax = std::uint64_t{1} << 20;
constexpr std::uint64_t kPieceMin = std::uint64_t{1} << 16;
constexpr unsigned kPiecesPerThread = 8;

struct Layout {
  std::uint64_t piece;  // bytes per piece (the last one runs to the end of the file)
  std::uint64_t count;  // pieces
};

Layout layout_for(std::uint64_t size, unsigned threads) noexcept {
  std::uint64_t piece = size / (std::uint64_t{threads} * kPiecesPerThread) + 1;
  if (piece > kPieceMax) piece = kPieceMax;
  if (piece < kPieceMin) piece = kPieceMin;
  return {piece, (size + piece - 1) / piece};
}

// pread until `len` bytes are in or the file ends; the bytes read, or -1 on a
// read error. An interrupted read is taken up again.
long long read_at(int fd, char *to, std::size_t len, std::uint64_t at) noexcept {
  std::size_t got = 0;
  while (got < len) {
    const ssize_t r = ::pread(fd, to + got, len - got, static_cast<off_t>(at + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long long>(got);
}

inline bool is_data(const char *s, std::size_t len) noexcept {
  if (len > 0 && (s[0] == '#' || s[0] == '!' || s[0] == '/')) return false;
  return len_trim(s, len) > 0;
}

// A growable byte block that never throws.
struct Block {
  char *data = nullptr;
  std::size_t capacity = 0;
  Block() = default;
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  ~Block() { std::free(data); }
  // At least `need` bytes, the first `keep` kept; a block grows by half at
  // least, so that rows appended one by one are copied a few times only.
  static constexpr std::size_t kFirst = std::size_t{1} << 14;
  bool reserve(std::size_t need, std::size_t keep) noexcept {
    if (need <= capacity) return true;
    std::size_t grown = capacity + capacity / 2;
    if (grown < need) grown = need;
    if (grown < kFirst) grown = kFirst;
    void *p = std::malloc(grown);
    if (p == nullptr) return false;
    if (keep > 0) std::memcpy(p, data, keep);
    std::free(data);
    data = static_cast<char *>(p);
    capacity = grown;
    return true;
  }
};

// The text of one piece: the lines that start in it, the last of them whole.
class PieceText {
  // What is read at a time past the piece, for the end of its last line.
  static constexpr std::size_t kTail = std::size_t{1} << 12;

 public:
  // Reads piece p; false on a read error or when memory runs out (failure()
  // tells which).
  bool load(int fd, const Layout &layout, std::uint64_t p) noexcept {
    fd_ = fd;
    const std::uint64_t begin = p * layout.piece;
    const bool last = p + 1 == layout.count;
    // The byte before the piece tells whether a line starts at its first.
    from_ = p == 0 ? 0 : begin - 1;
    const std::uint64_t end = begin + layout.piece;
    const std::size_t want = static_cast<std::size_t>(end - from_);
    len_ = 0;
    at_end_ = false;
    failure_ = SplitStatus::ok;
    // Room for the piece and the end of its last line, unless that is long.
    if (!text_.reserve(want + kTail, 0)) {
      failure_ = SplitStatus::no_memory;
      return false;
    }
    if (!fill(want)) return false;
    // Lines start at first_ and after every line feed before stop_; the last
    // piece takes every line up to the end of the file.
    stop_ = last ? SIZE_MAX : want;
    first_ = 0;
    if (p > 0) {
      const std::size_t scan = len_ < want - 1 ? len_ : want - 1;
      const void *feed = std::memchr(text_.data, '\n', scan);
      if (feed == nullptr)
        stop_ = 0;  // no line starts here
      else
        first_ = static_cast<std::size_t>(static_cast<const char *>(feed) - text_.data) + 1;
    }
    return true;
  }

  // The next line of the piece, without its line feed; false after the last
  // one or on a failure (failure() tells).
  bool next(const char **line, std::size_t *line_len) noexcept {
    if (first_ >= stop_) return false;
    std::size_t scanned = first_;
    for (;;) {
      const void *feed = std::memchr(text_.data + scanned, '\n', len_ - scanned);
      if (feed != nullptr) {
        const auto stop = static_cast<std::size_t>(static_cast<const char *>(feed) - text_.data);
        *line = text_.data + first_;
        *line_len = stop - first_;
        first_ = stop + 1;
        return true;
      }
      if (at_end_) {
        if (first_ >= len_) return false;
        // A last line without its line feed.
        *line = text_.data + first_;
        *line_len = len_ - first_;
        first_ = len_;
        return true;
      }
      // The line goes on past what is read: read on, in steps that double
      // the line.
      scanned = len_;
      const std::size_t line = len_ - first_;
      if (!fill(len_ + (line < kTail ? kTail : line))) return false;
    }
  }

  // ok, or why the piece could not be read whole.
  SplitStatus failure() const noexcept { return failure_; }

 private:
  // Reads on until `want` bytes are held or the file ends.
  bool fill(std::size_t want) noexcept {
    if (!text_.reserve(want, len_)) {
      failure_ = SplitStatus::no_memory;
      return false;
    }
    const long long got = read_at(fd_, text_.data + len_, want - len_, from_ + len_);
    if (got < 0) {
      failure_ = SplitStatus::read_error;
      return false;
    }
    len_ += static_cast<std::size_t>(got);
    if (len_ < want) at_end_ = true;
    return true;
  }

  Block text_;
  int fd_ = -1;
  std::uint64_t from_ = 0;  // file offset of text_.data[0]
  std::size_t len_ = 0, first_ = 0, stop_ = 0;
  bool at_end_ = false;
  SplitStatus failure_ = SplitStatus::ok;
};

// Runs work(0) on the calling thread and work(1 .. threads-1) on threads of
// their own, and joins them all. A thread that cannot be started leaves its
// share to the others, which take pieces until none is left.
template <class Work>
void run_on_threads(unsigned threads, Work &work) noexcept {
  std::vector<std::thread> started;
  try {
    started.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) started.emplace_back([&work, t] { work(t); });
  } catch (...) {
    // Fewer threads; the pieces all get done all the same.
  }
  work(0);
  for (std::thread &t : started) t.join();
}

// ---- counting ----

struct Counter {
  int fd;
  Layout layout;
  std::atomic<std::uint64_t> next{0};
  std::atomic<std::size_t> rows{0};
  std::atomic<int> status{static_cast<int>(SplitStatus::ok)};

  void operator()(unsigned) noexcept {
    PieceText text;
    std::size_t rows_here = 0;
    for (;;) {
      if (status.load(std::memory_order_relaxed) != static_cast<int>(SplitStatus::ok)) break;
      const std::uint64_t p = next.fetch_add(1, std::memory_order_relaxed);
      if (p >= layout.count) break;
      const char *line;
      std::size_t len;
      if (text.load(fd, layout, p))
        while (text.next(&line, &len)) rows_here += is_data(line, len);
      if (text.failure() != SplitStatus::ok) {
        status.store(static_cast<int>(text.failure()));
        break;
      }
    }
    rows.fetch_add(rows_here, std::memory_order_relaxed);
  }
};

// ---- reading ----

struct Skip {
  std::size_t line;         // line number within the piece, from 1
  std::size_t rows_before;  // rows the piece holds before it
};

// A parsed piece waiting for its turn. A thread that has parsed a piece
// goes on with the next one while the piece waits, so that a thread that
// is slow with the piece before (or that the system has put aside) holds
// the others up only once every slot is taken. With two slots a thread, 8
// threads on a loaded machine waited for a slot up to a third of the time
// of a read of 398 MB; with four, no more than a twentieth.
constexpr unsigned kSlotsPerThread = 4;
struct Slot {
  enum State { free, parsing, ready, copying };
  State state = free;
  std::uint64_t piece = 0;  // the piece it holds, or the next it may hold when free
  Block rows;
  std::vector<Skip> skips;
  std::size_t lines = 0, count = 0;
  SplitStatus status = SplitStatus::ok;
};

class Reader {
 public:
  Reader(int fd, Layout layout, unsigned threads, const SplitRows &rows, void *table,
         std::size_t n) noexcept
      : fd_(fd),
        layout_(layout),
        rows_(rows),
        table_(table),
        n_(n),
        slot_count_(kSlotsPerThread * std::size_t{threads}),
        slots_(new (std::nothrow) Slot[slot_count_]) {
    if (!slots_) {
      stop_with(SplitStatus::no_memory);
      return;
    }
    for (std::size_t i = 0; i < slot_count_; ++i) slots_[i].piece = i;
  }

  void operator()(unsigned t) noexcept {
    PieceText text;
    Block scratch;
    if (!scratch.reserve(rows_.scratch_bytes + 1, 0)) {
      // The others do a thread's pieces; without the calling thread's, the
      // read may find no thread at all.
      if (t == 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_with(SplitStatus::no_memory);
      }
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (stop_) return;
      const std::uint64_t p = next_++;
      if (p >= layout_.count) return;
      Slot &slot = slots_[p % slot_count_];
      // Piece p takes its slot after piece p - slots, never before it: a
      // piece that overtook an earlier one there could not have its turn.
      changed_.wait(lock, [&] { return (slot.state == Slot::free && slot.piece == p) || stop_; });
      if (stop_) return;
      slot.state = Slot::parsing;
      lock.unlock();
      parse(p, text, scratch, slot);
      lock.lock();
      slot.state = Slot::ready;
      take_turns(lock);
    }
  }

  SplitStatus status() const noexcept { return status_; }
  std::size_t stored() const noexcept { return rows_done_; }

 private:
  void parse(std::uint64_t p, PieceText &text, Block &scratch, Slot &slot) noexcept {
    slot.skips.clear();
    slot.lines = slot.count = 0;
    slot.status = SplitStatus::ok;
    if (!text.load(fd_, layout_, p)) {
      slot.status = text.failure();
      return;
    }
    const char *line;
    std::size_t len, n = 0, k = 0;
    try {
      while (text.next(&line, &len)) {
        ++n;
        if (!is_data(line, len)) continue;
        if (!slot.rows.reserve((k + 1) * rows_.row_bytes, k * rows_.row_bytes)) {
          slot.status = SplitStatus::no_memory;
          return;
        }
        if (rows_.parse(line, len, rows_.m, scratch.data, slot.rows.data + k * rows_.row_bytes))
          ++k;
        else
          slot.skips.push_back({n, k});
      }
    } catch (...) {  // the list of skipped lines could not grow
      slot.status = SplitStatus::no_memory;
      return;
    }
    slot.status = text.failure();
    slot.lines = n;
    slot.count = k;
  }

  // Takes the turns of the parsed pieces, in file order, for as long as the
  // piece whose turn it is has been parsed: the reports of its skipped
  // lines, and the rows it places, which are copied outside the lock.
  void take_turns(std::unique_lock<std::mutex> &lock) noexcept {
    for (;;) {
      if (stop_) return;
      Slot &slot = slots_[turn_of_ % slot_count_];
      if (slot.state != Slot::ready || slot.piece != turn_of_) return;
      const std::size_t wanted = n_ - rows_done_;
      // A line after the last row wanted is never reached, as on one thread.
      for (const Skip &s : slot.skips) {
        if (s.rows_before >= wanted) break;
        report_skipped(rows_.skip, rows_.warning, lines_done_ + s.line, rows_.file_name, rows_.m);
      }
      if (slot.status != SplitStatus::ok) {
        stop_with(slot.status);
        return;
      }
      const std::size_t j0 = rows_done_;
      const std::size_t take = slot.count < wanted ? slot.count : wanted;
      rows_done_ += take;
      lines_done_ += slot.lines;
      ++turn_of_;
      const bool last = rows_done_ == n_;
      if (last) stop_with(SplitStatus::ok);
      slot.state = Slot::copying;
      lock.unlock();
      if (take > 0)
        rows_.place(slot.rows.data, take, static_cast<std::size_t>(rows_.m), table_, n_, j0);
      lock.lock();
      slot.state = Slot::free;
      slot.piece += slot_count_;
      changed_.notify_all();
      if (last) return;
    }
  }

  // Called with the lock held (or before there are threads). A failure is
  // reported at once, after the reports of the lines before it.
  void stop_with(SplitStatus status) noexcept {
    if (stop_) return;
    if (status == SplitStatus::read_error)
      report({"\n", rows_.fatal, "  Could not read the input file: \"", rows_.file_name, "\".\n"});
    else if (status == SplitStatus::no_memory)
      report_no_memory(rows_.fatal, rows_.file_name);
    status_ = status;
    stop_ = true;
    changed_.notify_all();
  }

  const int fd_;
  const Layout layout_;
  const SplitRows &rows_;
  void *const table_;
  const std::size_t n_;
  const std::size_t slot_count_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_:
  std::unique_ptr<Slot[]> slots_;
  std::uint64_t next_ = 0, turn_of_ = 0;
  std::size_t rows_done_ = 0, lines_done_ = 0;
  bool stop_ = false;
  SplitStatus status_ = SplitStatus::ok;
};

}  // namespace

unsigned split_threads(std::uint64_t size) noexcept {
  if (size < kSplitFrom) return 1;
  const auto threads = static_cast<unsigned>(threads_now());
  if (threads <= 1) return 1;
  const Layout layout = layout_for(size, threads);
  return layout.count < threads ? static_cast<unsigned>(layout.count) : threads;
}

void advise_huge_pages(void *table, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  if (bytes < 4 * kHuge) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(table);
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
  if (last > first) ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
  (void)table;
  (void)bytes;
#endif
}

SplitStatus split_count(int fd, std::uint64_t size, unsigned threads, std::size_t *rows) noexcept {
  Counter counter{fd, layout_for(size, threads)};
  run_on_threads(threads, counter);
  *rows = counter.rows.load();
  return static_cast<SplitStatus>(counter.status.load());
}

SplitStatus split_read(int fd, std::uint64_t size, unsigned threads, const SplitRows &rows,
                       void *table, std::size_t n, std::size_t *stored) noexcept {
  Reader reader(fd, layout_for(size, threads), threads, rows, table, n);
  run_on_threads(threads, reader);
  *stored = reader.stored();
  return reader.status();
}

}  // namespace satutil::table::detail

extern "C" int table_set_threads(int threads) {
  satutil::table::detail::g_threads.store(
      threads < 1 ? 0 : satutil::table::detail::clamp_threads(threads));
  return table_threads();
}

extern "C" int table_threads(void) { return satutil::table::detail::threads_now(); }
