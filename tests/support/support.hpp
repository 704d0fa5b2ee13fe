// Test support: run code in a child process with both standard streams
// captured, and a scratch directory per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace satutil_test {

struct Captured {
  bool returned = false;  // the callable came back (no exit, no signal)
  int status = -1;        // exit status, or 0 when it returned
  int signal = 0;         // the signal that ended the child, if any
  std::string out;        // everything written to stdout (C stdio and std::cout)
  std::string err;        // everything written to stderr
};

// Runs fn in a forked child whose stdout and stderr go to files and whose
// stdin reads `input`. An exit() inside fn ends only the child, with its
// stdio flushed and without the leak check at exit (a program that ends on
// an error leaves its objects behind by design). The child is killed after
// `timeout_seconds`.
Captured run_captured(const std::function<void()> &fn, const std::string &input = "",
                      unsigned timeout_seconds = 60);

// Runs the program at path with args (argv[0] is path) through run_captured,
// after `before` (when given) has run in the child.
Captured run_program(const std::string &path, const std::vector<std::string> &args,
                     const std::function<void()> &before = nullptr);

// Points the standard output of the calling (child) process at path, for
// instance /dev/full, where every write that reaches the device fails.
void redirect_stdout(const char *path);

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &content);
// The whole content of a stream opened for update (tmpfile), from its start.
std::string stream_text(FILE *stream);

// A fresh directory per test, removed with everything in it afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  // Writes name (below the directory) and returns its full path.
  std::string write(const std::string &name, const std::string &content) const;

 private:
  std::string path_;
};

class ScratchTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
};

}  // namespace satutil_test

// The exact outcome of a captured run: stdout, stderr and exit status.
#define EXPECT_CAPTURED_EXIT(result, status_, out_, err_) \
  do {                                                    \
    const auto &r_ = (result);                            \
    EXPECT_FALSE(r_.returned);                            \
    EXPECT_EQ(r_.signal, 0);                              \
    EXPECT_EQ(r_.status, (status_));                      \
    EXPECT_EQ(r_.out, (out_));                            \
    EXPECT_EQ(r_.err, (err_));                            \
  } while (0)
