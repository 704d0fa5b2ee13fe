// The table of data file formats, read from the suite's definition file.
#include <satutil/paths.h>

#include <satutil/util.h>
#include <strings.h>
#include <sys/types.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "paths/file_formats_loader.hpp"
#include "util/errors.hpp"
#include "util/file_io.hpp"
#include "util/line_reader.hpp"

namespace {

using satutil::util::detail::entry;
using satutil::util::detail::fail;
using satutil::util::detail::LineReader;

// The process-wide table: three parallel arrays of numFormats texts each,
// in file order. isFormatsLoaded is set once loading has begun.
int32_t numFormats = 0;
int32_t isFormatsLoaded = 0;
char **formatIndex = nullptr;
char **formatName = nullptr;
char **formatExtension = nullptr;

// Threads that look formats up first at the same moment load the table once:
// the others wait for it, and see it whole when they go on.
std::once_flag first_lookup;

int loadFileFormats();

// In return mode a first load that fails unwinds through call_once, which
// leaves the flag unset: the next lookup tries again.
void load_on_first_lookup() {
  std::call_once(first_lookup, [] {
    if (isFormatsLoaded == 0) loadFileFormats();  // a table the program loaded itself stays
  });
}

// The messages name this source and fixed numbers rather than the real file
// and lines: scripts of the suite match on them.
constexpr const char kSourceName[] = "fileFormatUtils";
constexpr int kUnreadableRecordCheck = 67;
constexpr int kFirstColonCheck = 99;
constexpr int kSecondColonCheck = 110;
constexpr int kSurplusRecordCheck = 123;

[[noreturn]] void fail_record(int check, const char *what, int line, const char *path) {
  fail(stdout, 1, "-E- %s Line %d: %s on line %d of file %s.\n", kSourceName, check, what, line,
       path);
}

[[noreturn]] void fail_allocation(const char *path) {
  fail(stdout, 1, "Error - Could not allocate space for the file format definition file %s\n",
       path);
}

// A read error (a directory, an I/O error, a stream that cannot go back to
// its start) would otherwise pass for the end of the file and leave a table
// that is silently short.
[[noreturn]] void fail_read(const char *path) {
  fail(stdout, 1, "Error - Could not read file format definition file %s\n", path);
}

// Reads the definition file's record lines: trimmed, neither empty nor
// comments, whole whatever their length.
class RecordReader {
 public:
  RecordReader(std::FILE *stream, const char *path) noexcept : lines_(stream), path_(path) {}

  // The next record line, or null at the end of the file. The text stays
  // valid until the next call and may be changed by the caller.
  char *next() {
    for (;;) {
      LineReader::Line line;
      switch (lines_.next(&line)) {
        case LineReader::Status::kLine: break;
        case LineReader::Status::kEnd: return nullptr;
        case LineReader::Status::kNoMemory: fail_allocation(path_);
        default: fail_read(path_);
      }
      if (line_ == INT_MAX) fail_read(path_);
      ++line_;
      // A NUL byte ends the line's text, as it did for the C string
      // functions the records have always been read with.
      line.text[line.length] = '\0';
      trimBlanks(line.text);
      if (line.text[0] != '\0' && line.text[0] != '#') return line.text;
    }
  }

  // Counts every line from 1, skipped ones included.
  int line() const noexcept { return line_; }

  void rewind() {
    if (!lines_.rewind()) fail_read(path_);
    line_ = 0;
  }

 private:
  LineReader lines_;
  const char *path_;
  int line_ = 0;
};

// What `sscanf(line, "%d:%s", ...) == 2` accepts, without its undefined
// behaviour for numbers out of range (which are refused here): an integer
// with optional blanks and sign, ":" right after it, then a non-blank
// character somewhere (blank as the current locale's isspace says, which is
// what sscanf's %s skips).
bool is_record(const char *line) noexcept {
  char *end = nullptr;
  errno = 0;
  const long number = std::strtol(line, &end, 10);
  if (end == line || errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
  if (*end != ':') return false;
  for (const char *p = end + 1; *p != '\0'; ++p)
    if (std::isspace(static_cast<unsigned char>(*p)) == 0) return true;
  return false;
}

// The integer value of a number text, as atoi reads it but clamped to the
// range of int.
int number_of(const char *text) noexcept {
  const long number = std::strtol(text, nullptr, 10);
  if (number < INT_MIN) return INT_MIN;
  if (number > INT_MAX) return INT_MAX;
  return static_cast<int>(number);
}

struct Table {
  int32_t count = 0;
  char **index = nullptr;
  char **name = nullptr;
  char **extension = nullptr;

  void release() noexcept {
    for (int32_t i = 0; i < count; ++i) {
      std::free(index[i]);
      std::free(name[i]);
      std::free(extension[i]);
    }
    std::free(index);
    std::free(name);
    std::free(extension);
  }
};

// Closes the stream of a load that a failure ended (in return mode).
struct StreamGuard {
  std::FILE *stream;
  ~StreamGuard() {
    if (stream != nullptr) std::fclose(stream);
  }
};

// Releases a table that a failure left unfinished.
struct TableGuard {
  Table *table;
  ~TableGuard() {
    if (table != nullptr) table->release();
  }
};

}  // namespace

// A load that fails (in return mode) keeps the table loaded before.
int satutil::paths::detail::load_file_formats(std::FILE *stream, const char *path) {
  StreamGuard open{stream};
  isFormatsLoaded = 1;
  RecordReader reader(stream, path);

  int32_t counted = 0;
  while (const char *line = reader.next()) {
    if (!is_record(line))
      fail_record(kUnreadableRecordCheck, "error reading file type record", reader.line(), path);
    if (counted == INT32_MAX) fail_allocation(path);
    ++counted;
  }

  reader.rewind();
  Table table;
  TableGuard unfinished{&table};
  // calloc(0, ...) may give null: an empty table is valid, so ask for one
  // slot at least.
  const size_t slots = counted > 0 ? static_cast<size_t>(counted) : 1;
  table.index = static_cast<char **>(std::calloc(slots, sizeof(char *)));
  table.name = static_cast<char **>(std::calloc(slots, sizeof(char *)));
  table.extension = static_cast<char **>(std::calloc(slots, sizeof(char *)));
  if (table.index == nullptr || table.name == nullptr || table.extension == nullptr)
    fail_allocation(path);

  while (char *line = reader.next()) {
    char *first = std::strchr(line, ':');
    if (first == nullptr)
      fail_record(kFirstColonCheck, "did not fine first ':'", reader.line(), path);
    *first = '\0';
    char *second = std::strchr(first + 1, ':');
    if (second == nullptr)
      fail_record(kSecondColonCheck, "did not find second ':'", reader.line(), path);
    *second = '\0';
    if (table.count == counted)
      fail_record(kSurplusRecordCheck, "Read more lines the second time through", reader.line(),
                  path);
    const int32_t i = table.count;
    table.index[i] = trimBlanksDup(line);
    table.name[i] = trimBlanksDup(first + 1);
    table.extension[i] = trimBlanksDup(second + 1);
    ++table.count;  // counted before the check, so release() frees all three
    if (table.index[i] == nullptr || table.name[i] == nullptr || table.extension[i] == nullptr)
      fail_allocation(path);
  }
  // A file that lost records between the passes is refused as one that
  // gained some is: either way it is not the file the first pass counted.
  if (table.count < counted) {
    fail_record(kSurplusRecordCheck, "Read fewer lines the second time through", reader.line(),
                path);
  }

  unfinished.table = nullptr;
  Table old{numFormats, formatIndex, formatName, formatExtension};
  numFormats = table.count;
  formatIndex = table.index;
  formatName = table.name;
  formatExtension = table.extension;
  old.release();
  open.stream = nullptr;
  return std::fclose(stream);
}

namespace {

int loadFileFormats() {
  const int32_t wasLoaded = isFormatsLoaded;
  isFormatsLoaded = 1;
  try {
    char path[SATUTIL_FILE_NAME_SIZE];
    // Without a data root of the user's, the table the library was installed
    // with: a program linked against the installed library alone finds it.
    // An empty MRDATAROOT names no folder, so it counts as unset.
    const char *root = std::getenv("MRDATAROOT");
    if (root == nullptr || root[0] == '\0')
      parse_file_name(SATUTIL_INSTALLED_DATA_DIR "/common/file_formats.txt", path);
    else
      parse_file_name("$MRDATAROOT/common/file_formats.txt", path);
    std::FILE *stream = satutil::util::detail::open_input(path);
    if (stream == nullptr) {
      // The stream is allocated: a file that is there may fail to open for
      // lack of memory, which is said as such.
      if (errno == ENOMEM) fail_allocation(path);
      fail(stdout, 1, "Error - Could not open file format definition file %s\n", path);
    }
    return satutil::paths::detail::load_file_formats(stream, path);
  } catch (const satutil::util::detail::Failure &) {
    // Return mode: without a table loaded before, the next lookup tries to
    // load one again.
    if (formatIndex == nullptr) isFormatsLoaded = wasLoaded;
    throw;
  }
}

int32_t internalIndex(const char *key) {
  if (key == nullptr) return -1;
  const char *end = key + std::strlen(key);
  while (end > key && std::isspace(static_cast<unsigned char>(end[-1])) != 0) --end;
  while (key < end && std::isspace(static_cast<unsigned char>(*key)) != 0) ++key;
  const size_t length = static_cast<size_t>(end - key);
  if (length == 0) return -1;
  load_on_first_lookup();
  auto same = [&](const char *text) {
    return std::strncmp(text, key, length) == 0 && text[length] == '\0';
  };
  auto same_ignoring_case = [&](const char *text) {
    return strncasecmp(text, key, length) == 0 && text[length] == '\0';
  };
  for (int32_t i = 0; i < numFormats; ++i)
    if (same(formatIndex[i]) || same_ignoring_case(formatName[i]) ||
        same_ignoring_case(formatExtension[i]))
      return i;
  return -1;
}

}  // namespace

extern "C" int readFileFormats(void) {
  return entry(-1, [] { return loadFileFormats(); });
}

// The key is compared as trimBlanksDup would strip it, without the copy: a
// lookup has no allocation that could fail and pass for "not found".
extern "C" int32_t getInternalIndex(const char *key) {
  return entry(-1, [&] { return internalIndex(key); });
}

extern "C" int getFileFormatIndex(const char *key) {
  return entry(-1, [&] {
    const int32_t i = internalIndex(key);
    return i < 0 ? -1 : number_of(formatIndex[i]);
  });
}

extern "C" const char *getFileFormatName(const char *key) {
  return entry<const char *>(nullptr, [&]() -> const char * {
    const int32_t i = internalIndex(key);
    return i < 0 ? nullptr : formatName[i];
  });
}

extern "C" const char *getFileFormatExtension(const char *key) {
  return entry<const char *>(nullptr, [&]() -> const char * {
    const int32_t i = internalIndex(key);
    return i < 0 ? nullptr : formatExtension[i];
  });
}
