// Reading command lines and parameter files into an option list, and the
// callbacks of the built-in options help, version and par.
#include <satutil/clo.h>

#include <satutil/util.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "clo/clo_private.hpp"
#include "util/file_io.hpp"
#include "util/line_reader.hpp"

namespace detail = satutil::clo::detail;

using detail::entry;
using detail::fail;
using satutil::util::detail::EndingOutput;
using satutil::util::detail::failAbout;
using satutil::util::detail::InputFile;
using satutil::util::detail::LineReader;
using satutil::util::detail::Origin;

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
// chain with the scope that reads its file, whether the reading ends
// normally or by a failure that returns.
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

using Text = std::unique_ptr<char, detail::FreeDeleter>;

// clo_envExpandString, failing rather than handing back a null.
char *expanded(const char *text) {
  char *result = clo_envExpandString(text);
  if (result == nullptr) detail::outOfMemory();
  return result;
}

void applyLine(clo_list *list, const char *line, const char *source, int lineNumber) {
  while (*line != '\0' && detail::isLocaleSpace(*line)) ++line;
  if (*line == '\0' || *line == '#' || *line == ';') return;
  detail::readEntry(list, line, source, lineNumber);
}

// The file a par entry names, when one was being applied: errors about the
// file say where its name came from.
void readFile(clo_list *list, const char *fileName, const clo_option *includedBy);

}  // namespace

void detail::forgetFilesBeingRead() noexcept { filesBeingRead = nullptr; }

void detail::readEntry(clo_list *list, const char *str, const char *source, int line) {
  Text key;
  Text value;
  const char *equals = std::strchr(str, '=');
  if (equals != nullptr) {
    Text keyText(detail::dupText(str, static_cast<size_t>(equals - str)));
    key.reset(expanded(keyText.get()));
    value.reset(expanded(equals + 1));
  } else {
    Text word(trimBlanksDup(str));
    if (word == nullptr) detail::outOfMemory();
    key.reset(expanded(word.get()));
    if (word.get()[0] == '-') value.reset(detail::dupText("true"));
  }

  clo_option *option = clo_findOption(list, key.get());
  if (option == nullptr) {
    const bool fromCommandLine = std::strcmp(source, commandLine) == 0;
    if (value != nullptr && clo_getEnableExtraOptions() != 0) {
      option = clo_addOption(list, key.get(), CLO_DT_STRING, nullptr, "UNDEFINED_OPTION");
    } else if (value == nullptr && fromCommandLine && clo_getEnablePositionOptions() != 0) {
      option = clo_addPositionOption(list);
      value = std::move(key);
    } else if (value == nullptr && !fromCommandLine && clo_getEnableExtraOptions() != 0) {
      option = clo_addOption(list, key.get(), CLO_DT_BOOLEAN, nullptr, "UNDEFINED_OPTION");
    } else {
      const Origin origin{key.get(), source, line};
      satutil::util::detail::failAbout(
          origin, stderr, 1, "-E- clo_readString: unknown option \"%s\" from %s\n", str, source);
    }
  }
  detail::setOptionValue(option, value.get(), source, line);
}

namespace {

void readFile(clo_list *list, const char *fileName, const clo_option *includedBy) {
  // The name can be the value of the par option, which a line of this very
  // file may replace: keep a copy.
  detail::TextBuffer source;
  source.append(fileName);
  // Errors about the file itself name the par entry that named it.
  const Origin origin = includedBy != nullptr
                            ? Origin{includedBy->key, includedBy->source, includedBy->sourceLine}
                            : Origin{nullptr, nullptr, 0};
  const int depth = filesBeingRead != nullptr ? filesBeingRead->depth + 1 : 1;
  if (depth > maxParDepth)
    failAbout(origin, stderr, 1,
              "-E- clo_readFile: parameter file - %s is nested too deep (more than %d files in a "
              "chain of par includes)\n",
              source.text(), maxParDepth);
  InputFile file(satutil::util::detail::open_input(fileName));
  if (!file) {
    // The stream is allocated: lack of memory is not a missing file.
    if (errno == ENOMEM) detail::outOfMemory();
    // Out of descriptors the file may well exist: say what went wrong.
    if (errno == EMFILE || errno == ENFILE)
      failAbout(origin, stderr, 1, "-E- clo_readFile: Can't open parameter file - %s: %s\n",
                source.text(), std::strerror(errno));
    failAbout(origin, stderr, 1, "-E- clo_readFile: Can't open parameter file - %s\n",
              source.text());
  }

  struct stat info {};
  const bool known = fstat(fileno(file.get()), &info) == 0;
  if (known) {
    for (const OpenFile *open = filesBeingRead; open != nullptr; open = open->outer) {
      if (open->known && open->device == info.st_dev && open->inode == info.st_ino)
        failAbout(
            origin, stderr, 1,
            "-E- clo_readFile: parameter file - %s is already being read (par include cycle)\n",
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
    // Lines beyond what an int counts keep the last number it holds.
    applyLine(list, line.text(), source.text(),
              lineNumber < INT_MAX ? static_cast<int>(lineNumber) : INT_MAX);
  }
}

void readArgsPar(clo_list *list, int argc, char *const argv[], int parFlag) {
  clo_clearPositionOptions(list);
  clo_option *par = clo_findOption(list, "par");
  if (par != nullptr) par->readParFile = parFlag;
  for (int i = 1; i < argc; ++i) detail::readEntry(list, argv[i], commandLine, 0);

  if (clo_getEnableDumpOptions() == 0) return;
  // In return mode the listing and the lines about the files written are
  // kept as the stored error instead of printed; the files are written.
  std::optional<EndingOutput> out;
  auto output = [&out]() {
    if (!out) out.emplace(stdout, "clo_readArgsPar", "standard output");
    return out->stream();
  };
  // A front end that runs the program for its ParamInfo document reads the
  // status: a file that could not be written must not pass as written.
  bool writeFailed = false;
  if (clo_getBool(list, "dump_options") != 0) detail::dumpOptions(output(), list);
  if (clo_isSet(list, "dump_options_paramfile") != 0) {
    const char *name = clo_getString(list, "dump_options_paramfile");
    std::fprintf(output(), "writing options param file to %s\n", name);
    if (clo_writeParameterFile(list, name) != 0) writeFailed = true;
  }
  if (clo_isSet(list, "dump_options_xmlfile") != 0) {
    const char *name = clo_getString(list, "dump_options_xmlfile");
    std::fprintf(output(), "writing options XML file to %s\n", name);
    if (clo_writeXmlFile(list, name) != 0) writeFailed = true;
  }
  if (out) out->end(writeFailed ? 1 : 0);
}

// Prints what help or version print, then ends the program (the call, in
// return mode, keeping the text).
template <typename Print>
[[noreturn]] void printAndEnd(const char *function, Print print) {
  EndingOutput out(stdout, function, "standard output");
  print(out.stream());
  out.end(0);
}

}  // namespace

extern "C" {

void clo_readString(clo_list *list, const char *str, const char *source) {
  entry([&] { detail::readEntry(list, str, source, 0); });
}

void clo_readFile(clo_list *list, const char *fileName) {
  entry([&] { readFile(list, fileName, nullptr); });
}

void clo_readArgsPar(clo_list *list, int argc, char *const argv[], int parFlag) {
  entry([&] { readArgsPar(list, argc, argv, parFlag); });
}

void clo_readArgs(clo_list *list, int argc, char *const argv[]) {
  // The first pass reads every parameter file where its par argument stands;
  // the second applies the arguments again without reading files, so a value
  // given on the command line wins over any file, whatever the order.
  entry([&] {
    readArgsPar(list, argc, argv, 1);
    readArgsPar(list, argc, argv, 0);
  });
}

void clo_readOptions(clo_list *list, const clo_list *readList) {
  entry([&] {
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
      detail::readEntry(list, entry.text(), source.text(), option->sourceLine);
    }
    if (list == readList) return;
    clo_clearPositionOptions(list);
    for (int i = 0; i < readList->numPositionOptions; ++i) {
      clo_option *copy = clo_copyOption(readList->positionOptions[i]);
      try {
        detail::addToArray(&list->positionOptions, &list->positionStorageSize,
                           &list->numPositionOptions, copy);
      } catch (const detail::Failure &) {
        clo_deleteOption(copy);
        throw;
      }
    }
  });
}

void clo_parOptionCb(clo_option *option) {
  entry([&] {
    if (option->readParFile != 0)
      readFile(static_cast<clo_list *>(option->callbackData), option->valStr, option);
  });
}

void clo_helpOptionCb(clo_option *option) {
  entry([&] {
    if (clo_getOptionBool(option) == 0) return;
    printAndEnd("clo_helpOptionCb", [option](FILE *out) {
      detail::printUsage(out, static_cast<const clo_list *>(option->callbackData));
    });
  });
}

void clo_versionOptionCb(clo_option *option) {
  entry([&] {
    if (clo_getOptionBool(option) == 0) return;
    printAndEnd("clo_versionOptionCb", [](FILE *out) { detail::printVersion(out); });
  });
}

}  // extern "C"
