/*
 * Checks byte reversal in memory and through streams, file sizes, the length of blank-ended text
 * and a three-column table reader against fixed results. The stream tests write, rewind and read
 * back, since one FILE serves both directions. Expected values assume a little-endian host, which
 * the first test checks: there flag 0 reverses the bytes of each element and flag 1 keeps them.
 */
#include <satutil/util.h>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support.hpp"

using satutil_test::ScratchTest;

class SmallFiles : public ScratchTest {};

TEST(ByteOrder, HostIsLittleEndian) { EXPECT_EQ(endianess(), 1); }

// Bytes are reversed within each element: size 2 turns 1 2 3 4 into 2 1 4 3, size 3 turns 1 2 3
// into 3 2 1. A size of 1, a negative size or a count of 0 changes nothing and still returns 0.
TEST(ByteOrder, SwapInPlaceAndCopy) {
  struct Case {
    int size, count;
    std::vector<char> want;
  } cases[] = {
      {2, 3, {2, 1, 4, 3, 6, 5}}, {3, 2, {3, 2, 1, 6, 5, 4}},  {1, 6, {1, 2, 3, 4, 5, 6}},
      {2, 0, {1, 2, 3, 4, 5, 6}}, {-2, 3, {1, 2, 3, 4, 5, 6}},
  };
  const std::vector<char> orig = {1, 2, 3, 4, 5, 6};
  for (const auto &c : cases) {
    std::vector<char> buf = orig;
    EXPECT_EQ(swapc_bytes(buf.data(), c.size, c.count), 0);
    EXPECT_EQ(buf, c.want) << "size " << c.size << " count " << c.count;
    std::vector<char> target = orig;
    EXPECT_EQ(swapc_bytes2(orig.data(), target.data(), c.size, c.count), 0);
    EXPECT_EQ(target, c.want);
  }
}

TEST(ByteOrder, WriteSwappedLeavesCallerDataAndReadsBack) {
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  int32_t value = 1;
  EXPECT_EQ(fwrite_swap(0, &value, sizeof value, 1, f), 1u);
  EXPECT_EQ(value, 1);
  // The 1 is held as 01 00 00 00 and reaches the file as 00 00 00 01; the length 4 keeps the
  // string from ending at its first zero byte.
  EXPECT_EQ(satutil_test::stream_text(f), std::string("\0\0\0\1", 4));
  rewind(f);
  int32_t back = 0;
  EXPECT_EQ(fread_swap(0, &back, sizeof back, 1, f), 1u);
  EXPECT_EQ(back, 1);
  rewind(f);
  EXPECT_EQ(fread_swap(1, &back, sizeof back, 1, f), 1u);
  EXPECT_EQ(back, 0x01000000);
  fclose(f);
}

// Large writes go through a bounded block: every element must still arrive.
TEST(ByteOrder, WriteSwappedManyElements) {
  std::vector<uint16_t> data(100000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint16_t>(i);
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fwrite_swap(0, data.data(), 2, data.size(), f), data.size());
  rewind(f);
  std::vector<uint16_t> back(data.size());
  EXPECT_EQ(fread_swap(0, back.data(), 2, back.size(), f), back.size());
  EXPECT_EQ(back, data);
  fclose(f);
}

// Short reads still reverse all count elements, as the contract says.
// The count is the number of whole elements that reached the stream, also
// when the write stops inside a later block of the swapped copy: here the
// file may not grow past a size that ends in the middle of an element of
// the second block.
TEST_F(SmallFiles, ShortWritesCountWholeElements) {
  std::vector<uint32_t> data(40000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint32_t>(i);
  const std::string path = scratch.file("limited.bin");
  // 70002 is 17500 * 4 + 2: 17500 whole elements fit and the next one is cut after two bytes.
  constexpr size_t kLimit = 70002;
  for (int order : {0, 1}) {
    SCOPED_TRACE(order);
    auto r = satutil_test::run_captured([&] {
      // Past the size limit this signal would end the process; ignored, it lets the write fail and
      // report a short count.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{kLimit, kLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
      FILE *full = std::fopen("/dev/full", "w");
      FILE *limited = std::fopen(path.c_str(), "w");
      for (FILE *f : {full, limited}) {
        // Without a buffer a refused write shows in the write call itself, not later in fclose, so
        // the count is exact.
        std::setvbuf(f, nullptr, _IONBF, 0);
        std::printf("%zu ", fwrite_swap(order, data.data(), 4, data.size(), f));
        std::fclose(f);
      }
    });
    EXPECT_EQ(r.out, "0 " + std::to_string(kLimit / 4) + " ");
    const std::string bytes = satutil_test::read_file(path);
    ASSERT_EQ(bytes.size(), kLimit);
    uint32_t last;
    // The last whole element starts at byte 17499 * 4 = 69996 and holds its own index, 17499.
    std::memcpy(&last, bytes.data() + (kLimit / 4 - 1) * 4, 4);
    EXPECT_EQ(order == 1 ? last : __builtin_bswap32(last), kLimit / 4 - 1);
  }
}

TEST(ByteOrder, ShortReadReversesWholeBuffer) {
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  fputs("ab", f);
  rewind(f);
  char buf[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(fread_swap(0, buf, 2, 2, f), 1u);
  EXPECT_EQ(std::string(buf, 4), "badc");
  fclose(f);
}

TEST_F(SmallFiles, FileSize) {
  EXPECT_EQ(filesize(scratch.write("empty", "").c_str()), 0);
  EXPECT_EQ(filesize(scratch.write("five", "12345").c_str()), 5);
  EXPECT_EQ(filesize(scratch.file("missing").c_str()), -1);
  EXPECT_EQ(filesize_(scratch.file("five").c_str(), 3), 5);
}

TEST_F(SmallFiles, FileSizeOfTwoGibibytesIsMinusOne) {
  std::string path = scratch.file("sparse");
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // One byte after a gap of 2^31 makes the size 2147483649, above the int maximum of 2147483647.
  ASSERT_EQ(fseeko(f, static_cast<off_t>(1) << 31, SEEK_SET), 0);
  fputc('x', f);
  fclose(f);
  EXPECT_EQ(filesize(path.c_str()), -1);
}

// The length ends at the first blank or NUL or at the given limit; a tab counts as text, so ab,
// tab, c gives 4.
TEST(LenStr, Cases) {
  EXPECT_EQ(lenstr_("abc def", 7), 3);
  EXPECT_EQ(lenstr_("     ", 5), 0);
  EXPECT_EQ(lenstr_("abc", 3), 3);
  EXPECT_EQ(lenstr_("ab\tc", 4), 4);
  EXPECT_EQ(lenstr_("abc", 0), 0);
  EXPECT_EQ(lenstr_("ab\0cd", 5), 2);
}

TEST_F(SmallFiles, LookUpTable) {
  std::string text;
  for (int i = 0; i < 10; ++i)
    text += std::to_string(i) + " " + std::to_string(-i) + " " + std::to_string(i * 100) + "\n";
  std::string path = scratch.write("lut.txt", text);
  int16_t a[256], b[256], c[256];
  // The 7 marks entries the reader did not write: ten rows fill 0 to 9 and leave 10 to 255 alone.
  for (int i = 0; i < 256; ++i) a[i] = b[i] = c[i] = 7;
  EXPECT_EQ(getlut_file(path.c_str(), a, b, c), 0);
  EXPECT_EQ(a[9], 9);
  EXPECT_EQ(b[9], -9);
  EXPECT_EQ(c[9], 900);
  EXPECT_EQ(a[10], 7);
  EXPECT_EQ(c[255], 7);
}

TEST_F(SmallFiles, LookUpTableMissingFile) {
  int16_t a[256], b[256], c[256];
  std::string path = scratch.file("missing");
  auto r =
      satutil_test::run_captured([&] { std::printf("%d", getlut_file(path.c_str(), a, b, c)); });
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.out, "[getlut_file] error opening the lut file\n1");
  EXPECT_EQ(r.err, "");
}
