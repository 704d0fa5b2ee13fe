#include "fuzz_support.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <set>

extern "C" {
[[noreturn]] void __real_exit(int status);
[[noreturn]] void __wrap_exit(int status);
FILE *__real_fopen(const char *path, const char *mode);
FILE *__wrap_fopen(const char *path, const char *mode);
// The harnesses leak on purpose after a jump (see fuzz_support.hpp).
const char *__asan_default_options() { return "detect_leaks=0:allocator_may_return_null=1"; }
}

namespace {

std::jmp_buf *g_jump = nullptr;
bool g_sandbox = false;

std::set<std::string> &scratch_names() {
  static std::set<std::string> names;
  return names;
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
  return __real_fopen((satutil_fuzz::scratch_dir() + "/" + base).c_str(), mode);
}

namespace satutil_fuzz {

bool survive_exit(void (*fn)(void *), void *arg) {
  static std::jmp_buf env;
  // The harnesses keep no files open between inputs, so what is open at the
  // first input is the fuzzer's own.
  static const std::set<int> before = open_descriptors();
  g_jump = &env;
  g_sandbox = true;
  if (setjmp(env) == 0) {
    fn(arg);
    g_jump = nullptr;
    g_sandbox = false;
    return true;
  }
  g_jump = nullptr;
  g_sandbox = false;
  // Streams the library opened on the exiting path were never closed; their
  // descriptors would run out over a long run. The FILE records themselves
  // leak, as everything else on that path.
  for (int fd : open_descriptors())
    if (before.count(fd) == 0) close(fd);
  return false;
}

const std::string &scratch_dir() {
  static const std::string dir = [] {
    // Memory-backed when the system has it: every input is written to a file.
    char templ[] = "/dev/shm/satutil-fuzz-XXXXXX";
    if (mkdtemp(templ) != nullptr) return std::string(templ);
    std::strcpy(templ, "/tmp/satutil-fuzz-XXXXXX");
    const char *made = mkdtemp(templ);
    return std::string(made != nullptr ? made : "/tmp");
  }();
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
