// Reading command lines and parameter files into an option list, and the
// callbacks of the built-in options help, version and par.
#include <satutil/clo.h>

#include <satutil/util.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "clo/clo_private.hpp"
#include "util/file_io.hpp"
#include "util/line_reader.hpp"

namespace detail = satutil::clo::detail;

using detail::fail;
using satutil::util::detail::InputFile;
using satutil::util::detail::LineReader;

namespace {

constexpr const char *commandLine = "command line";

// A parameter-file line may be of any length up to this; beyond it the file
// is not a text file we can use (say /dev/zero), and reading on would only
// exhaust memory.
constexpr size_t maxLineLength = 16u * 1024u * 1024u;

// How deep par includes may nest: files that include files to this depth
// are read, one more is refused. Real parameter files nest a few deep; the
// limit keeps a runaway chain of distinct files (which the cycle check does
// not catch) from exhausting the stack or the descriptors.
constexpr int maxParDepth = 64;

// The parameter files being read, innermost first: a file met again while it
// is still open would include itself without end. Each entry leaves the
// chain with the scope that reads its file.
struct OpenFile {
  bool known;  // device and inode could be read
  dev_t device;
  ino_t inode;
  const OpenFile *outer;
  int depth;  // 1 for a file no other file includes
};
const OpenFile *filesBeingRead = nullptr;

class ChainEntry {
 public:
  explicit ChainEntry(const OpenFile &entry) noexcept : entry_(entry) { filesBeingRead = &entry_; }
  ~ChainEntry() {
    if (filesBeingRead == &entry_) filesBeingRead = entry_.outer;
  }
  ChainEntry(const ChainEntry &) = delete;
  ChainEntry &operator=(const ChainEntry &) = delete;

 private:
  OpenFile entry_;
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
  const int depth = filesBeingRead != nullptr ? filesBeingRead->depth + 1 : 1;
  if (depth > maxParDepth)
    fail(
        "-E- clo_readFile: parameter file - %s is nested too deep (more than %d files in a chain "
        "of par includes)\n",
        source.text(), maxParDepth);
  InputFile file(std::fopen(fileName, "r"));
  if (!file) {
    // The stream is allocated: lack of memory is not a missing file.
    if (errno == ENOMEM) detail::outOfMemory();
    // Out of descriptors the file may well exist: say what went wrong.
    if (errno == EMFILE || errno == ENFILE)
      fail("-E- clo_readFile: Can't open parameter file - %s: %s\n", source.text(),
           std::strerror(errno));
    fail("-E- clo_readFile: Can't open parameter file - %s\n", source.text());
  }

  struct stat info {};
  const bool known = fstat(fileno(file.get()), &info) == 0;
  if (known) {
    for (const OpenFile *open = filesBeingRead; open != nullptr; open = open->outer) {
      if (open->known && open->device == info.st_dev && open->inode == info.st_ino)
        fail("-E- clo_readFile: parameter file - %s is already being read (par include cycle)\n",
             source.text());
    }
  }
  ChainEntry self(OpenFile{known, info.st_dev, info.st_ino, filesBeingRead, depth});

  LineReader reader(file.get(), maxLineLength);
  detail::TextBuffer line;
  for (long lineNumber = 1;; ++lineNumber) {
    LineReader::Line read;
    switch (reader.next(&read)) {
      case LineReader::Status::kLine: break;
      case LineReader::Status::kEnd: return;
      case LineReader::Status::kTooLong:
        fail("-E- clo_readFile: line %ld of parameter file - %s is longer than %zu characters\n",
             lineNumber, source.text(), maxLineLength);
      case LineReader::Status::kNoMemory: detail::outOfMemory();
      case LineReader::Status::kError:
        fail("-E- clo_readFile: error reading parameter file - %s\n", source.text());
    }
    // The line feed stays: key normalisation and value trimming remove it.
    line.clear();
    line.append(read.text, read.length + (read.ended ? 1 : 0));
    applyLine(list, line.text(), source.text());
  }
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
