// The formatted stream backend: a line format compiled and printed at
// several severities, with named pointers found by name and by index, bound
// early or late.
//
// Input: a first line of switches (byte 0: bit 0 late names, bit 1 late
// indices, bit 2 no table, bit 3 no array, bit 4 write to a file of the
// backend's own; byte 1: the time buffer size; byte 2: a severity), a second
// line with the time format ("~" for the default), then the format.
//
// The caller's side of the contract is kept: a named pointer is used only
// with the letter of its kind, and an index lies within the array; inputs
// that would break it are passed over.
#include <satutil/containers.h>
#include <satutil/olog.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.hpp"

namespace {

constexpr size_t kPointers = 8;
char g_text[] = "TEXT";
char g_other[] = "OTHER";

int message_fn(olog *, olog_backend *backend, uint8_t, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const char *format = va_arg(copy, const char *);
  va_end(copy);
  return std::fprintf(static_cast<olog_streamf_state *>(backend->data)->stream, "<%zu>",
                      std::strlen(format)) < 0
             ? -1
             : 0;
}
int severity_fn(olog *, olog_backend *backend, uint8_t severity) {
  return std::fprintf(static_cast<olog_streamf_state *>(backend->data)->stream, "#%u", severity) < 0
             ? -1
             : 0;
}
int plain_fn(olog *, olog_backend *) { return 0; }
int stop_fn(olog *, olog_backend *) { return -1; }

// What each named pointer is, by the letter a format must use with it.
struct Named {
  const char *name;
  char letter;
  void *pointer;
};
const Named kNamed[] = {
    {"txt", 's', g_text},
    {"msg", 'f', reinterpret_cast<void *>(message_fn)},
    {"sev", 'F', reinterpret_cast<void *>(severity_fn)},
    {"fn", 'A', reinterpret_cast<void *>(plain_fn)},
    {"stop", 'A', reinterpret_cast<void *>(stop_fn)},
};

char letter_of_name(const std::string &name) {
  for (const Named &n : kNamed)
    if (name == n.name) return n.letter;
  return 0;  // missing: a null target, which any letter may use
}

// Scans the format as the compiler does and tells whether every named
// pointer is used with its own letter and every index is within the array.
bool keeps_contract(const std::string &format) {
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) continue;
    char open = format[i + 1];
    if (open == '%') {
      ++i;
      continue;
    }
    if (open != '{' && open != '[') continue;
    size_t close = format.find(open == '{' ? '}' : ']', i + 2);
    if (close == std::string::npos) return true;  // a compile error ends the scan
    std::string name = format.substr(i + 2, close - i - 2);
    char letter = close + 1 < format.size() ? format[close + 1] : 0;
    char wanted;
    if (open == '{') {
      wanted = letter_of_name(name);
    } else {
      char *end = nullptr;
      errno = 0;
      unsigned long long index = std::strtoull(name.c_str(), &end, 10);
      bool is_number = errno == 0 && end != name.c_str() && *end == '\0';
      if (is_number && index >= kPointers) return false;
      wanted = is_number && index < sizeof kNamed / sizeof kNamed[0] ? kNamed[index].letter : 0;
    }
    if (wanted != 0 && letter != wanted &&
        (letter == 's' || letter == 'f' || letter == 'F' || letter == 'A'))
      return false;
    i = close + 1;
  }
  return true;
}

// Appends the line that format gives for one message to out; false when the
// format holds anything but text, %%, %s, %n, %u, %l and %m (severities
// without a name are written as their number), or when it does not compile.
bool expect_line(const std::string &format, int severity, const std::string &message,
                 std::string &out) {
  if (format.empty() || format.find('\0') != std::string::npos) return false;
  const auto sev = static_cast<uint8_t>(severity);
  std::string line;
  bool has_message = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      line += format[i];
      continue;
    }
    if (++i == format.size()) return false;
    switch (format[i]) {
      case '%': line += '%'; break;
      case 's':
        line += message;
        has_message = true;
        break;
      case 'n': line += std::to_string(sev); break;
      case 'u':
      case 'l':
      case 'm':
        if (sev > 7) {
          line += std::to_string(sev);
          break;
        }
        line += (format[i] == 'u' ? severity_u : format[i] == 'l' ? severity_l : severity_m)[sev];
        break;
      default: return false;
    }
  }
  if (!has_message) line += message;
  out += line;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> lines = satutil_fuzz::split(data, size, '\n');
  if (lines.size() < 3) return 0;
  std::string switches = lines[0];
  switches.resize(3, '\0');
  std::string format = lines[2];
  for (size_t i = 3; i < lines.size(); ++i) format += "\n" + lines[i];
  if (!keeps_contract(format)) return 0;
  const unsigned bits = static_cast<unsigned char>(switches[0]);

  phash *names = phash_create(0);
  for (const Named &n : kNamed) phash_set(names, n.name, n.pointer);
  void *pointers[kPointers] = {};
  for (size_t i = 0; i < sizeof kNamed / sizeof kNamed[0]; ++i) pointers[i] = kNamed[i].pointer;

  char *output = nullptr;
  size_t output_size = 0;
  FILE *stream = open_memstream(&output, &output_size);
  std::string time_format = lines[1];
  const std::string file_name = satutil_fuzz::write_scratch("log.txt", "");
  olog_streamf_config config = {};
  if ((bits & 16) != 0) {
    config.file_name = file_name.c_str();
    config.file_mode = "w";
  }
  config.stream = stream;
  config.format = format.c_str();
  config.time_format = time_format == "~" ? nullptr : time_format.c_str();
  config.time_buffer_size = static_cast<unsigned char>(switches[1]);
  config.late_names = bits & 1;
  config.late_indices = (bits >> 1) & 1;
  config.names = (bits & 4) != 0 ? nullptr : names;
  config.pointers = (bits & 8) != 0 ? nullptr : pointers;

  bool returned = satutil_fuzz::survive([&] {
    olog_backend backends[2] = {{}, olog_backends_end};
    olog_backend_streamf(&backends[0], &config, -128, 127);
    olog *log = olog_create(backends, nullptr);
    if (log == nullptr) return;  // the backend went with it
    const int severity = static_cast<signed char>(switches[2]);
    olog_print(log, severity, "message %d\n", 1);
    // Late-bound pointers follow the caller's table and array.
    phash_set(names, "txt", g_other);
    pointers[0] = g_other;
    for (int s = -1; s <= 8; ++s) olog_print(log, s, "%s", "x");
    olog_print(log, 1, "info %s %d\n", "y", 2);
    olog_destroy(log);
  });
  std::fclose(stream);
  // Formats of plain escapes only are checked against a model of the lines.
  std::string expected;
  bool modelled = config.file_name == nullptr;
  const int first = static_cast<signed char>(switches[2]);
  modelled = modelled && expect_line(format, first, "message 1\n", expected);
  for (int s = -1; s <= 8 && modelled; ++s) modelled = expect_line(format, s, "x", expected);
  modelled = modelled && expect_line(format, 1, "info y 2\n", expected);
  if (modelled && std::string(output, output_size) != expected) std::abort();
  std::free(output);
  phash_destroy(names);
  if (!returned) std::abort();
  return 0;
}
