/*
 * Runs the buffer, file and stream backends through real loggers. Each test fills an array of
 * backend records, closes it with olog_backends_end, hands it to olog_create, logs, and destroys
 * the logger. A setup function that fails leaves the failure in its record, and it comes out at
 * olog_create as a null logger and a line on the error stream, if one was given. Failures while
 * logging show in the return value of the logging call, or for buffered file output only when the
 * logger is destroyed.
 */
#include <satutil/olog.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "alloc_fail.hpp"
#include "support.hpp"

using satutil_test::FailingAllocations;
using satutil_test::read_file;
using satutil_test::run_captured;
using satutil_test::ScratchTest;
using satutil_test::stream_text;

namespace {

// A logger over one buffer backend; the test reads the text through its own
// copy of the record, as callers do.
struct BufferLog {
  olog_backend backends[2];
  olog *log;
  explicit BufferLog(size_t initial) {
    olog_backend_buffer(&backends[0], initial, 0, 7);
    backends[1] = olog_backends_end;
    log = olog_create(backends, nullptr);
  }
  ~BufferLog() { olog_destroy(log); }
  olog_buffer &buf() { return *static_cast<olog_buffer *>(backends[0].data); }
  // Needs a live block, since a std::string cannot be built from a null pointer; after a failed
  // growth the fields are compared one by one instead.
  std::string text() { return buf().buffer; }
};

TEST(BufferBackend, DoublesUntilTheMessageFits) {
  BufferLog b(1);
  ASSERT_NE(b.log, nullptr);
  EXPECT_EQ(b.buf().capacity, 1u);
  EXPECT_EQ(b.text(), "");
  const std::string message(100, 'm');
  EXPECT_EQ(olog_info(b.log, "%s", message.c_str()), 0);
  EXPECT_EQ(b.text(), message);
  // 100 characters and the terminator need 101 bytes: doubling from 1 passes 64, which is too
  // small, and stops at 128.
  EXPECT_EQ(b.buf().capacity, 128u);
  EXPECT_EQ(b.buf().length, 100u);
  EXPECT_EQ(b.buf().cursor, b.buf().buffer + 100);
}

TEST(BufferBackend, CollectsAndClears) {
  BufferLog b(16);
  olog_info(b.log, "a\n");
  olog_info(b.log, "%c\n", 'b');
  EXPECT_EQ(b.text(), "a\nb\n");
  EXPECT_EQ(b.buf().length, 4u);
  olog_backend_buffer_clear(&b.backends[0]);
  EXPECT_EQ(b.text(), "");
  EXPECT_EQ(b.buf().length, 0u);
  EXPECT_EQ(b.buf().cursor, b.buf().buffer);
  // Clearing resets the length and the cursor but keeps the block, so the next message starts at
  // its beginning without a new allocation.
  EXPECT_EQ(b.buf().capacity, 16u);
  olog_info(b.log, "c");
  EXPECT_EQ(b.text(), "c");
}

// With 3 of 8 bytes used the free room is 5: four characters and the
// terminator fit, five do not.
TEST(BufferBackend, ExactFitBoundary) {
  for (auto [message, capacity] : {std::pair{"1234", 8u}, std::pair{"12345", 16u}}) {
    BufferLog b(8);
    olog_info(b.log, "abc");
    olog_info(b.log, message);
    EXPECT_EQ(b.text(), std::string("abc") + message);
    EXPECT_EQ(b.buf().capacity, capacity);
  }
}

TEST(BufferBackend, FailedGrowthDropsTheText) {
  BufferLog b(4);
  olog_info(b.log, "ab");
  {
    FailingAllocations fail;
    // "ab" and "too long" need 2 + 8 + 1 = 11 bytes, more than the 4 there are, so the buffer has
    // to grow while allocation fails.
    EXPECT_EQ(olog_info(b.log, "too long"), 1);
  }
  const olog_buffer zero = {};
  EXPECT_EQ(b.buf().buffer, zero.buffer);
  EXPECT_EQ(b.buf().cursor, zero.cursor);
  EXPECT_EQ(b.buf().capacity, 0u);
  EXPECT_EQ(b.buf().length, 0u);
  // Memory is available again here, yet even one character is refused: a buffer that lost its
  // block does not start a new one.
  EXPECT_EQ(olog_info(b.log, "x"), 1);
  EXPECT_EQ(olog_has_error(b.log), 1);
  olog_backend_buffer_clear(&b.backends[0]);  // no block: left alone
}

TEST(BufferBackend, SetupFailuresShowAtCreation) {
  FILE *err = std::tmpfile();
  // The number of allocations that succeed first: with 0 the object itself fails, with 1 the
  // object is there and its buffer fails. The two messages below come in that order.
  for (int successes : {0, 1}) {
    olog_backend backends[2];
    {
      FailingAllocations fail(successes);
      olog_backend_buffer(&backends[0], 8, 0, 7);
    }
    // Allocation works again from here on, so the null logger comes from the failure kept in the
    // record and not from olog_create running out of memory itself.
    backends[1] = olog_backends_end;
    EXPECT_EQ(olog_create(backends, err), nullptr);  // and the record is freed (leak check)
  }
  EXPECT_EQ(stream_text(err), "Couldn't malloc object\nCouldn't malloc buffer\n");
  std::fclose(err);
}

class FileBackend : public ScratchTest {};

TEST_F(FileBackend, TruncatesOrAppends) {
  const std::string path = scratch.write("log.txt", "old\n");
  // Append must run first, while the file still holds only "old\n"; the default mode then has two
  // lines to truncate. The casts give both elements one type, which the braced list needs for
  // deduction.
  for (const char *mode : {static_cast<const char *>("a"), static_cast<const char *>(nullptr)}) {
    olog_backend backends[2];
    if (mode != nullptr)
      olog_backend_file_mode(&backends[0], path.c_str(), mode, 0, 7);
    else
      olog_backend_file(&backends[0], path.c_str(), 0, 7);
    backends[1] = olog_backends_end;
    olog *log = olog_create(backends, nullptr);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(olog_info(log, "new %d\n", 1), 0);
    olog_destroy(log);
    EXPECT_EQ(read_file(path), mode != nullptr ? "old\nnew 1\n" : "new 1\n");
  }
}

TEST_F(FileBackend, UnopenableFile) {
  FILE *err = std::tmpfile();
  const std::string path = scratch.file("missing/log.txt");
  olog_backend backends[2];
  olog_backend_file(&backends[0], path.c_str(), 0, 7);
  backends[1] = olog_backends_end;
  EXPECT_EQ(olog_create(backends, err), nullptr);
  // Without an error stream the same record still gives a null logger but writes nothing, so the
  // text below holds one line, not two.
  EXPECT_EQ(olog_create(backends, nullptr), nullptr);
  EXPECT_EQ(stream_text(err), "Couldn't open file handle\n");
  std::fclose(err);
}

TEST_F(FileBackend, FailedWriteStopsTheMessage) {
  // A stream open for reading only: every write reports an error.
  const std::string path = scratch.write("ro.txt", "");
  FILE *read_only = std::fopen(path.c_str(), "r");
  FILE *out = std::tmpfile();
  olog_backend backends[3];
  // The failing stream must come first: the message stops at the first backend that reports an
  // error, and the empty second stream shows that it never got there.
  olog_backend_stream(&backends[0], read_only, 0, 7);
  olog_backend_stream(&backends[1], out, 0, 7);
  backends[2] = olog_backends_end;
  olog *log = olog_create(backends, nullptr);
  EXPECT_EQ(olog_info(log, "m"), 1);
  olog_destroy(log);
  EXPECT_EQ(stream_text(out), "");
  std::fclose(read_only);
  std::fclose(out);
}

// A full disk: a short message waits in stdio's buffer, so print succeeds
// and the loss shows when the logger closes the file; a message beyond the
// buffer fails in print already. Either way the close names the file.
TEST_F(FileBackend, AFullDiskIsReportedWhenTheFileIsClosed) {
  const std::string fine = scratch.file("fine.txt");
  struct Case {
    std::string path;
    const char *mode;  // null: olog_backend_file
    size_t size;
    const char *result;
    std::string err;
  } cases[] = {
      {"/dev/full", nullptr, 10, "0", "olog: could not write \"/dev/full\"\n"},
      {"/dev/full", "a", 10, "0", "olog: could not write \"/dev/full\"\n"},
      {"/dev/full", nullptr, 100000, "1", "olog: could not write \"/dev/full\"\n"},
      {fine, nullptr, 100000, "0", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.size));
    auto r = run_captured([&] {
      olog_backend backends[2];
      if (c.mode != nullptr)
        olog_backend_file_mode(&backends[0], c.path.c_str(), c.mode, 0, 7);
      else
        olog_backend_file(&backends[0], c.path.c_str(), 0, 7);
      backends[1] = olog_backends_end;
      olog *log = olog_create(backends, stderr);
      // The result is printed so that it can leave the captured call as r.out, apart from the
      // message about the file, which arrives in r.err.
      std::printf("%d", olog_info(log, "%s", std::string(c.size, 'x').c_str()));
      olog_destroy(log);
    });
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.out, c.result);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(read_file(fine), std::string(100000, 'x'));
}

TEST(StreamBackend, CallerKeepsTheStream) {
  auto r = run_captured([] {
    olog_backend backends[2];
    olog_backend_stream(&backends[0], stdout, 1, 3);
    backends[1] = olog_backends_end;
    olog *log = olog_create(backends, stderr);
    olog_debug(log, "hidden\n");
    olog_warn(log, "%d%%\n", 50);
    olog_destroy(log);
    // Printing after the logger is gone shows that destroying it left stdout open, unlike a file
    // that the backend opened by path.
    std::printf("still open\n");
  });
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.out, "50%\nstill open\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
