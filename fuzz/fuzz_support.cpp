#include "fuzz_support.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_set>

extern "C" {
[[noreturn]] void __real_exit(int status);
[[noreturn]] void __wrap_exit(int status);
FILE *__real_fopen(const char *path, const char *mode);
FILE *__wrap_fopen(const char *path, const char *mode);
int __real_fclose(FILE *stream);
int __wrap_fclose(FILE *stream);
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
void __real_free(void *block);
void *__wrap_malloc(size_t size);
void *__wrap_calloc(size_t count, size_t size);
void *__wrap_realloc(void *block, size_t size);
void __wrap_free(void *block);
// The harnesses leak on purpose after a jump (see fuzz_support.hpp); the
// string and stack checks are those of the test suite and stricter.
const char *__asan_default_options() {
  return "detect_leaks=0:allocator_may_return_null=1:strict_string_checks=1:detect_stack_use_after_"
         "return=1";
}
}

namespace {

std::jmp_buf *g_jump = nullptr;
bool g_sandbox = false;

// The blocks the library took with malloc, calloc or realloc during the
// current survive_exit and has not released. After an exit nothing can reach
// them any more (the objects of that call are abandoned), so they are
// released: a long run would otherwise grow by every exiting input. Blocks
// from operator new, strdup or getline are not seen and stay leaked.
std::unordered_set<void *> *g_live = nullptr;

void track(void *block) {
  if (g_live != nullptr && block != nullptr) g_live->insert(block);
}

// The streams the library opened during the current survive_exit and has not
// closed; after an exit they are closed, which also releases their buffers.
std::unordered_set<FILE *> g_open_files;

// Never destroyed: the clean-up at exit still reads it.
std::set<std::string> &scratch_names() {
  static auto *names = new std::set<std::string>;
  return *names;
}

std::set<int> open_descriptors() {
  std::set<int> fds;
  if (DIR *dir = opendir("/proc/self/fd")) {
    while (dirent *entry = readdir(dir)) {
      if (entry->d_name[0] != '.') fds.insert(std::atoi(entry->d_name));
    }
    closedir(dir);
  }
  return fds;
}

}  // namespace

extern "C" void __wrap_exit(int status) {
  if (g_jump != nullptr) std::longjmp(*g_jump, 1);
  __real_exit(status);
}

extern "C" FILE *__wrap_fopen(const char *path, const char *mode) {
  if (!g_sandbox) return __real_fopen(path, mode);
  const char *slash = std::strrchr(path, '/');
  std::string base = slash != nullptr ? slash + 1 : path;
  if (scratch_names().count(base) == 0) {
    errno = ENOENT;
    return nullptr;
  }
  FILE *stream = __real_fopen((satutil_fuzz::scratch_dir() + "/" + base).c_str(), mode);
  if (stream != nullptr) g_open_files.insert(stream);
  return stream;
}

extern "C" int __wrap_fclose(FILE *stream) {
  g_open_files.erase(stream);
  return __real_fclose(stream);
}

extern "C" void *__wrap_malloc(size_t size) {
  void *block = __real_malloc(size);
  track(block);
  return block;
}

extern "C" void *__wrap_calloc(size_t count, size_t size) {
  void *block = __real_calloc(count, size);
  track(block);
  return block;
}

extern "C" void *__wrap_realloc(void *block, size_t size) {
  void *moved = __real_realloc(block, size);
  // A null result keeps the block, except for size 0, which released it.
  if (g_live != nullptr && (moved != nullptr || size == 0)) {
    g_live->erase(block);
    track(moved);
  }
  return moved;
}

extern "C" void __wrap_free(void *block) {
  if (g_live != nullptr) g_live->erase(block);
  __real_free(block);
}

namespace satutil_fuzz {

bool survive_exit(void (*fn)(void *), void *arg) {
  static std::jmp_buf env;
  // The harnesses keep no files open between inputs, so what is open at the
  // first input is the fuzzer's own.
  static const std::set<int> before = open_descriptors();
  static std::unordered_set<void *> live;
  live.clear();
  g_open_files.clear();
  g_jump = &env;
  g_sandbox = true;
  g_live = &live;
  if (setjmp(env) == 0) {
    fn(arg);
    g_jump = nullptr;
    g_sandbox = false;
    g_live = nullptr;
    return true;
  }
  g_jump = nullptr;
  g_sandbox = false;
  g_live = nullptr;
  for (void *block : live) __real_free(block);
  // Streams the library opened on the exiting path were never closed; their
  // descriptors would run out over a long run. Any other descriptor opened
  // on that path is closed as well.
  for (FILE *stream : g_open_files) __real_fclose(stream);
  g_open_files.clear();
  for (int fd : open_descriptors())
    if (before.count(fd) == 0) close(fd);
  return false;
}

const std::string &scratch_dir() {
  // Never destroyed: the clean-up at exit still reads it.
  static const std::string &dir = *new std::string([] {
    // Memory-backed when the system has it: every input is written to a file.
    char templ[] = "/dev/shm/satutil-fuzz-XXXXXX";
    const char *made = mkdtemp(templ);
    if (made == nullptr) {
      std::strcpy(templ, "/tmp/satutil-fuzz-XXXXXX");
      made = mkdtemp(templ);
    }
    if (made == nullptr) return std::string("/tmp");
    // Removed when the fuzzer ends normally; a crash leaves it for a look.
    std::atexit([] {
      for (const std::string &name : scratch_names()) unlink((scratch_dir() + "/" + name).c_str());
      rmdir(scratch_dir().c_str());
    });
    return std::string(made);
  }());
  return dir;
}

std::string write_scratch(const std::string &name, const uint8_t *data, size_t size) {
  std::string path = scratch_dir() + "/" + name;
  if (FILE *f = __real_fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  scratch_names().insert(name);
  return path;
}

std::string write_scratch(const std::string &name, const std::string &text) {
  return write_scratch(name, reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

std::vector<std::string> split(const uint8_t *data, size_t size, char separator) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    if (static_cast<char>(data[i]) == separator)
      pieces.emplace_back();
    else
      pieces.back() += static_cast<char>(data[i]);
  }
  return pieces;
}

FILE *null_stream() {
  static FILE *const stream = __real_fopen("/dev/null", "w");
  return stream;
}

}  // namespace satutil_fuzz
