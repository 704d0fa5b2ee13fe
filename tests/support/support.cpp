/*
 * Runs test code in a forked child and reports what it printed and how it ended. run_captured
 * gives the child temporary files as its standard streams, waits for it, then reads the files back
 * into a Captured; run_program does the same for an executable by calling execv inside that child.
 * The rest are helpers for files and streams, and ScratchDir, which owns a temporary directory for
 * as long as the object lives.
 */
#include "support.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace satutil_test {

namespace {

int make_temp_file(std::string &path) {
  const char *dir = std::getenv("TMPDIR");
  path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/satutil-capture-XXXXXX";
  // mkstemp writes the chosen name over the X's, so path names the real file afterwards.
  int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  return fd;
}

void flush_all() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

// Runs before the atexit handlers that were registered earlier, the leak
// checker's among them, and keeps the exit status.
void child_exit_handler(int status, void *) {
  flush_all();
  _exit(status);
}

// Under AddressSanitizer an impossible request answered with null (as the
// tests of exhausted memory want) also leaves a warning line on stderr; it is
// the sanitizer's, not the library's, so it is not part of the captured text.
std::string drop_sanitizer_warnings(const std::string &text) {
  static const std::string marker = "WARNING: AddressSanitizer failed to allocate";
  std::string kept;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // end lies just past the newline, so a dropped line takes its newline along; a last line
    // without one ends at the text's size.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, end - pos);
    bool sanitizer = line.compare(0, 2, "==") == 0 && line.find(marker) != std::string::npos;
    if (!sanitizer) kept += line;
    pos = end;
  }
  return kept;
}

}  // namespace

Captured run_captured(const std::function<void()> &fn, const std::string &input,
                      unsigned timeout_seconds) {
  std::string out_path, err_path, in_path, mark_path;
  int out_fd = make_temp_file(out_path);
  int err_fd = make_temp_file(err_path);
  int in_fd = make_temp_file(in_path);
  // An exit(0) inside fn and a normal return both give status 0. Only a return writes "r" to this
  // file, which tells them apart.
  int mark_fd = make_temp_file(mark_path);
  if (!input.empty() &&
      write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("cannot write the child's input");
  // The child shares this file offset, so it has to go back to the start for the input to be read.
  lseek(in_fd, 0, SEEK_SET);
  // Text still buffered at the fork would be copied into the child and show up in its captured
  // output.
  flush_all();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    // The child inherits the state of the parent's stdin, where an end-of-file flag could end its
    // reads at once.
    std::clearerr(stdin);
    // SIGALRM ends the child by default, which shows up as signal in the result. A pending alarm
    // survives execv, so the limit covers run_program too.
    alarm(timeout_seconds);
    on_exit(child_exit_handler, nullptr);
    fn();
    flush_all();
    if (write(mark_fd, "r", 1) != 1) _exit(125);
    _exit(0);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
  }
  Captured result;
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  result.out = read_file(out_path);
  result.err = drop_sanitizer_warnings(read_file(err_path));
  result.returned = result.signal == 0 && read_file(mark_path) == "r";
  for (int fd : {out_fd, err_fd, in_fd, mark_fd}) close(fd);
  for (const auto &p : {out_path, err_path, in_path, mark_path}) unlink(p.c_str());
  return result;
}

void redirect_stdout(const char *path) {
  // Text buffered so far belongs to the old target and must leave before descriptor 1 changes.
  std::fflush(stdout);
  // Without O_CREAT the path must already exist; a failure ends the process with status 126.
  int fd = open(path, O_WRONLY);
  if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
  close(fd);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string stream_text(FILE *stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
  return text;
}

ScratchDir::ScratchDir() {
  const char *dir = std::getenv("TMPDIR");
  std::string templ =
      std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/satutil-test-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing, as a destructor must not
  // throw. A directory the test has already removed is no error.
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string &name, const std::string &content) const {
  std::string full = file(name);
  // Lets name contain subdirectories, as in "common/file_formats.txt".
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  write_file(full, content);
  return full;
}

Captured run_program(const std::string &path, const std::vector<std::string> &args,
                     const std::function<void()> &before) {
  return run_captured([&] {
    if (before) before();
    std::string program = path;
    // execv wants pointers to writable characters, so the arguments are copied; words must not
    // change once argv points into it.
    std::vector<std::string> words = args;
    std::vector<char *> argv{program.data()};
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // On success nothing after this runs, so returned stays false even for a program that ends
    // with 0. Status 127 means that execv failed, unless the program itself ends with it.
    execv(program.c_str(), argv.data());
    _exit(127);
  });
}

}  // namespace satutil_test
