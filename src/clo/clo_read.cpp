// Reading command lines and parameter files into an option list, and the
// callbacks of the built-in options help, version and par.
#include <satutil/clo.h>

#include <satutil/util.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "clo/clo_private.hpp"

namespace detail = satutil::clo::detail;

using detail::fail;

namespace {

constexpr const char *commandLine = "command line";

// A parameter-file line may be of any length up to this; beyond it the file
// is not a text file we can use (say /dev/zero), and reading on would only
// exhaust memory.
constexpr size_t maxLineLength = 16u * 1024u * 1024u;

// The parameter files being read, innermost first: a file met again while it
// is still open would include itself without end.
struct OpenFile {
  dev_t device;
  ino_t inode;
  const OpenFile *outer;
};
const OpenFile *filesBeingRead = nullptr;

struct FileCloser {
  void operator()(FILE *file) const noexcept { std::fclose(file); }
};

// Whole lines of a stream, read in large blocks.
class LineReader {
 public:
  enum Result { kLine, kEnd, kTooLong, kError };

  explicit LineReader(FILE *file) noexcept
      : file_(file), block_(static_cast<char *>(detail::checkedMalloc(kBlockSize))) {}
  ~LineReader() { std::free(block_); }
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  // The next line, its newline included when it has one.
  Result next(detail::TextBuffer &line) noexcept {
    line.clear();
    for (;;) {
      if (pos_ == end_) {
        end_ = std::fread(block_, 1, kBlockSize, file_);
        pos_ = 0;
        if (end_ == 0) {
          if (std::ferror(file_)) return kError;
          return line.length() > 0 ? kLine : kEnd;
        }
      }
      const char *start = block_ + pos_;
      const auto *newline = static_cast<const char *>(std::memchr(start, '\n', end_ - pos_));
      size_t piece = newline != nullptr ? static_cast<size_t>(newline - start) : end_ - pos_;
      if (line.length() + piece > maxLineLength) return kTooLong;
      if (newline != nullptr) ++piece;
      line.append(start, piece);
      pos_ += piece;
      if (newline != nullptr) return kLine;
    }
  }

 private:
  static constexpr size_t kBlockSize = 64 * 1024;
  FILE *file_;
  char *block_;
  size_t pos_ = 0;
  size_t end_ = 0;
};

// Ends the program after output on stdout. The output may still sit in
// stdio's buffer: only the flush shows whether it reached its destination
// (a full disk, a closed pipe), and a program that says it succeeded when it
// did not would mislead whoever reads its status.
[[noreturn]] void endAfterOutput(const char *function, int status) noexcept {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
    fail("-E- %s: could not write to standard output\n", function);
  std::exit(status);
}

void applyLine(clo_list *list, const char *line, const char *source) noexcept {
  while (*line != '\0' && detail::isLocaleSpace(*line)) ++line;
  if (*line == '\0' || *line == '#' || *line == ';') return;
  // The newline stays: key normalisation and value trimming remove it.
  clo_readString(list, line, source);
}

}  // namespace

void detail::forgetFilesBeingRead() noexcept { filesBeingRead = nullptr; }

extern "C" {

void clo_readString(clo_list *list, const char *str, const char *source) {
  char *key;
  char *value = nullptr;
  const char *equals = std::strchr(str, '=');
  if (equals != nullptr) {
    char *keyText = detail::dupText(str, static_cast<size_t>(equals - str));
    key = clo_envExpandString(keyText);
    std::free(keyText);
    value = clo_envExpandString(equals + 1);
  } else {
    char *word = trimBlanksDup(str);
    if (word == nullptr) detail::outOfMemory();
    key = clo_envExpandString(word);
    if (word[0] == '-') value = detail::dupText("true");
    std::free(word);
  }

  clo_option *option = clo_findOption(list, key);
  if (option == nullptr) {
    const bool fromCommandLine = std::strcmp(source, commandLine) == 0;
    if (value != nullptr && clo_getEnableExtraOptions() != 0) {
      option = clo_addOption(list, key, CLO_DT_STRING, nullptr, "UNDEFINED_OPTION");
    } else if (value == nullptr && fromCommandLine && clo_getEnablePositionOptions() != 0) {
      option = clo_addPositionOption(list);
      value = key;
      key = nullptr;
    } else if (value == nullptr && !fromCommandLine && clo_getEnableExtraOptions() != 0) {
      option = clo_addOption(list, key, CLO_DT_BOOLEAN, nullptr, "UNDEFINED_OPTION");
    } else {
      fail("-E- clo_readString: unknown option \"%s\" from %s\n", str, source);
    }
  }
  clo_setOptionString(option, value, source);
  std::free(key);
  std::free(value);
}

void clo_readFile(clo_list *list, const char *fileName) {
  // The name can be the value of the par option, which a line of this very
  // file may replace: keep a copy.
  detail::TextBuffer source;
  source.append(fileName);
  std::unique_ptr<FILE, FileCloser> file(std::fopen(fileName, "r"));
  if (!file) {
    // The stream is allocated: lack of memory is not a missing file.
    if (errno == ENOMEM) detail::outOfMemory();
    fail("-E- clo_readFile: Can't open parameter file - %s\n", source.text());
  }

  OpenFile self{};
  struct stat info {};
  if (fstat(fileno(file.get()), &info) == 0) {
    for (const OpenFile *open = filesBeingRead; open != nullptr; open = open->outer) {
      if (open->device == info.st_dev && open->inode == info.st_ino)
        fail("-E- clo_readFile: parameter file - %s is already being read (par include cycle)\n",
             source.text());
    }
    self = OpenFile{info.st_dev, info.st_ino, filesBeingRead};
    filesBeingRead = &self;
  }

  LineReader reader(file.get());
  detail::TextBuffer line;
  long lineNumber = 0;
  for (;;) {
    LineReader::Result result = reader.next(line);
    ++lineNumber;
    if (result == LineReader::kEnd) break;
    if (result == LineReader::kTooLong)
      fail("-E- clo_readFile: line %ld of parameter file - %s is longer than %zu characters\n",
           lineNumber, source.text(), maxLineLength);
    if (result == LineReader::kError)
      fail("-E- clo_readFile: error reading parameter file - %s\n", source.text());
    applyLine(list, line.text(), source.text());
  }
  if (filesBeingRead == &self) filesBeingRead = self.outer;
}

void clo_readArgsPar(clo_list *list, int argc, char *const argv[], int parFlag) {
  clo_clearPositionOptions(list);
  clo_option *par = clo_findOption(list, "par");
  if (par != nullptr) par->readParFile = parFlag;
  for (int i = 1; i < argc; ++i) clo_readString(list, argv[i], commandLine);

  if (clo_getEnableDumpOptions() == 0) return;
  bool acted = false;
  // A front end that runs the program for its ParamInfo document reads the
  // status: a file that could not be written must not pass as written.
  bool writeFailed = false;
  if (clo_getBool(list, "dump_options") != 0) {
    clo_dumpOptions(list);
    acted = true;
  }
  if (clo_isSet(list, "dump_options_paramfile") != 0) {
    const char *name = clo_getString(list, "dump_options_paramfile");
    std::printf("writing options param file to %s\n", name);
    if (clo_writeParameterFile(list, name) != 0) writeFailed = true;
    acted = true;
  }
  if (clo_isSet(list, "dump_options_xmlfile") != 0) {
    const char *name = clo_getString(list, "dump_options_xmlfile");
    std::printf("writing options XML file to %s\n", name);
    if (clo_writeXmlFile(list, name) != 0) writeFailed = true;
    acted = true;
  }
  if (acted) endAfterOutput("clo_readArgsPar", writeFailed ? 1 : 0);
}

void clo_readArgs(clo_list *list, int argc, char *const argv[]) {
  // The first pass reads every parameter file where its par argument stands;
  // the second applies the arguments again without reading files, so a value
  // given on the command line wins over any file, whatever the order.
  clo_readArgsPar(list, argc, argv, 1);
  clo_readArgsPar(list, argc, argv, 0);
}

void clo_readOptions(clo_list *list, const clo_list *readList) {
  detail::TextBuffer entry;
  // By index: with extra options on, reading into the list itself may grow it.
  for (int i = 0; i < readList->numOptions; ++i) {
    const clo_option *option = readList->options[i];
    if (option->valStr == nullptr) continue;
    entry.clear();
    entry.append(option->key);
    entry.append('=');
    entry.append(option->valStr);
    detail::TextBuffer source;
    source.append(option->source != nullptr ? option->source : "undefined");
    clo_readString(list, entry.text(), source.text());
  }
  if (list == readList) return;
  clo_clearPositionOptions(list);
  for (int i = 0; i < readList->numPositionOptions; ++i)
    detail::addToArray(&list->positionOptions, &list->positionStorageSize,
                       &list->numPositionOptions, clo_copyOption(readList->positionOptions[i]));
}

void clo_parOptionCb(clo_option *option) {
  if (option->readParFile != 0)
    clo_readFile(static_cast<clo_list *>(option->callbackData), option->valStr);
}

void clo_helpOptionCb(clo_option *option) {
  if (clo_getOptionBool(option) == 0) return;
  clo_printUsage(static_cast<const clo_list *>(option->callbackData));
  endAfterOutput("clo_helpOptionCb", 0);
}

void clo_versionOptionCb(clo_option *option) {
  if (clo_getOptionBool(option) == 0) return;
  clo_printVersion();
  endAfterOutput("clo_versionOptionCb", 0);
}

}  // extern "C"
