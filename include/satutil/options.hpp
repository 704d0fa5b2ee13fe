/** @file
 * satutil C++ interface: command-line options over the clo_* functions.
 *
 * An Options object owns a clo_list. Options are declared with their type,
 * default and help; the command line and the parameter files it names are
 * read with parse() exactly as clo_readArgs reads them (parameter files
 * first, then the command line, which wins); then every required option
 * must have been given, and every check of every option holds, or an
 * OptionError names the option and where its value came from. Help, version
 * and the dump options give a HelpRequested holding what the C layer would
 * have printed, so the ParamInfo document, the parameter-file dump and the
 * usage are the C layer's, byte for byte.
 *
 * @code{.cpp}
 *     satutil::Options options;
 *     options.set_version("track_stats", "1.0");
 *     std::string input;
 *     double spacing = 0;
 *     options.add_input_file("ifile", "input table").required().bind(&input);
 *     options.add<double>("spacing", 1000.0, "spacing in metres")
 *         .range(1.0, 1e6)
 *         .bind(&spacing);
 *     try {
 *       options.parse(argc, argv);
 *     } catch (const satutil::HelpRequested &h) {
 *       return h.print();
 *     } catch (const satutil::Error &e) {
 *       std::fputs(e.what(), stderr);
 *       return e.status();
 *     }
 * @endcode
 *
 * Types: bool, int, int64_t, float, double, std::string and std::vector of
 * each (a list value, "1,2,3"); input and output files are strings declared
 * with add_input_file and add_output_file. A required option is one whose
 * value must come from the command line or a parameter file (a default does
 * not count); the required keys are written into the ParamInfo document's
 * program metadata as "requiredOptions" (comma-separated), where the
 * parameter form shows them.
 *
 * @par Threads
 * One thread at a time, as clo.h: the option subsystem's process-wide state
 * (version, help text, switches, program metadata) is shared by every
 * Options object.
 */
#ifndef SATUTIL_OPTIONS_HPP
#define SATUTIL_OPTIONS_HPP

#include <satutil/clo.h>
#include <satutil/error.hpp>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace satutil {

/// @cond internal
namespace detail {

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {
  using element = T;
};

template <typename T>
struct ElementOf {
  using type = T;
};
template <typename T>
struct ElementOf<std::vector<T>> {
  using type = T;
};

// The option data type of an element type.
template <typename E>
constexpr clo_dataType dataTypeOf() {
  static_assert(
      std::is_same_v<E, bool> || std::is_same_v<E, int> || std::is_same_v<E, int64_t> ||
          std::is_same_v<E, float> || std::is_same_v<E, double> || std::is_same_v<E, std::string>,
      "option types: bool, int, int64_t, float, double, std::string, std::vector of them");
  if constexpr (std::is_same_v<E, bool>) return CLO_DT_BOOLEAN;
  if constexpr (std::is_same_v<E, int>) return CLO_DT_INT;
  if constexpr (std::is_same_v<E, int64_t>) return CLO_DT_INT64;
  if constexpr (std::is_same_v<E, float>) return CLO_DT_FLOAT;
  if constexpr (std::is_same_v<E, double>) return CLO_DT_DOUBLE;
  return CLO_DT_STRING;
}

// A default written as the option subsystem reads it back, exactly.
inline std::string toText(bool v) { return v ? "true" : "false"; }
inline std::string toText(int v) { return std::to_string(v); }
inline std::string toText(int64_t v) { return std::to_string(v); }
inline std::string toText(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}
inline std::string toText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}
inline std::string toText(const std::string &v) { return v; }
template <typename E>
std::string toText(const std::vector<E> &values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ',';
    text += toText(values[i]);
  }
  return text;
}

// The value of an option, read with the C getter of its type (return mode
// is on: a failure is stored and thrown).
template <typename T>
T readValue(const clo_option *option) {
  using E = typename ElementOf<T>::type;
  if constexpr (IsVector<T>::value) {
    int count = 0;
    T values;
    if constexpr (std::is_same_v<E, bool>) {
      const int *v = clo_getOptionBools(option, &count);
      check("option read failed\n");
      for (int i = 0; i < count; ++i) values.push_back(v[i] != 0);
    } else if constexpr (std::is_same_v<E, int>) {
      const int *v = clo_getOptionInts(option, &count);
      check("option read failed\n");
      values.assign(v, v + count);
    } else if constexpr (std::is_same_v<E, int64_t>) {
      // No list getter of its own: the record's typed values serve.
      clo_getOptionRawString(option);
      check("option read failed\n");
      const auto *v = static_cast<const int64_t *>(option->values);
      if (v != nullptr) values.assign(v, v + option->count);
    } else if constexpr (std::is_same_v<E, float>) {
      const float *v = clo_getOptionFloats(option, &count);
      check("option read failed\n");
      values.assign(v, v + count);
    } else if constexpr (std::is_same_v<E, double>) {
      const double *v = clo_getOptionDoubles(option, &count);
      check("option read failed\n");
      values.assign(v, v + count);
    } else {
      char **v = clo_getOptionStrings(option, &count);
      check("option read failed\n");
      for (int i = 0; i < count; ++i) values.emplace_back(v[i]);
    }
    return values;
  } else {
    if constexpr (std::is_same_v<E, bool>) {
      const int v = clo_getOptionBool(option);
      check("option read failed\n");
      return v != 0;
    } else if constexpr (std::is_same_v<E, int>) {
      const int v = clo_getOptionInt(option);
      check("option read failed\n");
      return v;
    } else if constexpr (std::is_same_v<E, int64_t>) {
      const int64_t v = clo_getOptionInt64(option);
      check("option read failed\n");
      return v;
    } else if constexpr (std::is_same_v<E, float>) {
      const float v = clo_getOptionFloat(option);
      check("option read failed\n");
      return v;
    } else if constexpr (std::is_same_v<E, double>) {
      const double v = clo_getOptionDouble(option);
      check("option read failed\n");
      return v;
    } else {
      const char *v = clo_getOptionString(option);
      check("option read failed\n");
      return v != nullptr ? std::string(v) : std::string();
    }
  }
}

// One declared option as the Options object keeps it.
class OptionBase {
 public:
  explicit OptionBase(clo_option *option) : option_(option) {}
  virtual ~OptionBase() = default;
  OptionBase(const OptionBase &) = delete;
  OptionBase &operator=(const OptionBase &) = delete;

  clo_option *record() const noexcept { return option_; }
  bool isRequired() const noexcept { return required_; }
  // Checks the value and stores it in the bound variable.
  virtual void apply() const = 0;

  // An error about this option's value, naming where it came from.
  [[noreturn]] void fail(const std::string &message) const {
    const std::string source = option_->source != nullptr ? option_->source : "";
    const int line = option_->sourceLine;
    std::string text = "-E- satutil::Options: " + message;
    if (!source.empty()) {
      text += " (source=" + source;
      if (line > 0) text += ", line " + std::to_string(line);
      text += ")";
    }
    text += "\n";
    throw OptionError(text, 1, option_->key, source, line);
  }

 protected:
  clo_option *option_;
  bool required_ = false;
};

}  // namespace detail
/// @endcond

/** One declared option of type T; made by Options::add and its kin, owned by
 * the Options object. The setters return the option, so that they chain. */
template <typename T>
class Option : public detail::OptionBase {
  using E = typename detail::ElementOf<T>::type;

 public:
  /** @cond internal */
  explicit Option(clo_option *option) : OptionBase(option) {}
  /** @endcond */

  /** The value must be given (on the command line or in a parameter file). */
  Option &required(bool on = true) {
    required_ = on;
    return *this;
  }

  /** Every value (each element of a list) must lie in [lo, hi]. */
  Option &range(E lo, E hi) {
    static_assert(std::is_arithmetic_v<E> && !std::is_same_v<E, bool>,
                  "range() is for numeric options");
    checks_.push_back([this, lo, hi](const E &v) {
      if (!(v >= lo && v <= hi))
        fail("value=" + detail::toText(v) + " for option key=" + std::string(option_->key) +
             " is outside [" + detail::toText(lo) + ", " + detail::toText(hi) + "]");
    });
    return *this;
  }

  /** Every value (each element of a list) must be one of allowed. */
  Option &one_of(std::vector<E> allowed) {
    checks_.push_back([this, allowed = std::move(allowed)](const E &v) {
      for (const E &a : allowed)
        if (a == v) return;
      std::string list;
      for (const E &a : allowed) list += (list.empty() ? "" : ", ") + detail::toText(a);
      fail("value=" + detail::toText(v) + " for option key=" + std::string(option_->key) +
           " is not one of " + list);
    });
    return *this;
  }

  /** The caller's check of each value (each element of a list): false gives
   * an OptionError with message (the option, its value and its source are
   * added). */
  Option &check(std::function<bool(const E &)> predicate, std::string message) {
    checks_.push_back(
        [this, predicate = std::move(predicate), message = std::move(message)](const E &v) {
          if (!predicate(v))
            fail("value=" + detail::toText(v) + " for option key=" + std::string(option_->key) +
                 ": " + message);
        });
    return *this;
  }

  /** parse() stores the value into *variable (left alone when the option
   * has neither a value nor a default). */
  Option &bind(T *variable) {
    variable_ = variable;
    return *this;
  }

  /** Another key the option answers to. */
  Option &alias(const std::string &name) {
    clo_addOptionAlias(option_, name.c_str());
    return *this;
  }

  /** The value (or the default); an Error when there is neither. */
  T value() const {
    detail::ReturnMode mode;
    return detail::readValue<T>(option_);
  }

  /** Whether the option was given (a default does not count). */
  bool is_set() const noexcept { return clo_isOptionSet(option_) != 0; }

  /** @cond internal */
  void apply() const override {
    if (option_->valStr == nullptr && option_->defaultVal == nullptr) return;
    const T v = value();
    if constexpr (detail::IsVector<T>::value) {
      for (const E &element : v)
        for (const auto &c : checks_) c(element);
    } else {
      for (const auto &c : checks_) c(v);
    }
    if (variable_ != nullptr) *variable_ = v;
  }
  /** @endcond */

 private:
  std::vector<std::function<void(const E &)>> checks_;
  T *variable_ = nullptr;
};

/** A program's options: an owned clo_list with typed declarations, checks
 * and bindings. Movable, not copyable. */
class Options {
 public:
  /** A new list with the built-in options (help, version, the dumps, par). */
  Options() {
    detail::ReturnMode mode;
    list_ = clo_createList();
    if (list_ == nullptr) detail::throwStored("-E- clo: out of memory\n");
  }
  ~Options() {
    if (list_ != nullptr) clo_deleteList(list_);
  }
  /** Takes over other's list and declarations. */
  Options(Options &&other) noexcept
      : list_(std::exchange(other.list_, nullptr)), options_(std::move(other.options_)) {}
  /** Releases this list and takes over other's. */
  Options &operator=(Options &&other) noexcept {
    if (this != &other) {
      if (list_ != nullptr) clo_deleteList(list_);
      list_ = std::exchange(other.list_, nullptr);
      options_ = std::move(other.options_);
    }
    return *this;
  }
  Options(const Options &) = delete;
  Options &operator=(const Options &) = delete;

  /** Declares an option without default. Error when the key is taken. */
  template <typename T>
  Option<T> &add(const std::string &key, const std::string &help) {
    return declare<T>(key, nullptr, help,
                      detail::dataTypeOf<typename detail::ElementOf<T>::type>());
  }

  /** Declares an option with a default. */
  template <typename T>
  Option<T> &add(const std::string &key, const T &defaultValue, const std::string &help) {
    const std::string text = detail::toText(defaultValue);
    return declare<T>(key, &text, help, detail::dataTypeOf<typename detail::ElementOf<T>::type>());
  }

  /** Declares an input-file option ("ifile" type), optionally with a default. */
  Option<std::string> &add_input_file(const std::string &key, const std::string &help) {
    return declare<std::string>(key, nullptr, help, CLO_DT_IFILE);
  }
  /** Declares an input-file option with a default. */
  Option<std::string> &add_input_file(const std::string &key, const std::string &defaultValue,
                                      const std::string &help) {
    return declare<std::string>(key, &defaultValue, help, CLO_DT_IFILE);
  }
  /** Declares an output-file option ("ofile" type), optionally with a default. */
  Option<std::string> &add_output_file(const std::string &key, const std::string &help) {
    return declare<std::string>(key, nullptr, help, CLO_DT_OFILE);
  }
  /** Declares an output-file option with a default. */
  Option<std::string> &add_output_file(const std::string &key, const std::string &defaultValue,
                                       const std::string &help) {
    return declare<std::string>(key, &defaultValue, help, CLO_DT_OFILE);
  }

  /** The version line of help and version (process-wide, as
   * clo_setVersion2: "<name> <version> (<build date> <build time>)"). */
  static void set_version(const std::string &name, const std::string &version) {
    clo_setVersion2(name.c_str(), version.c_str());
  }
  /** The program help text of the usage (process-wide, as clo_setHelpStr). */
  static void set_help(const std::string &text) { clo_setHelpStr(text.c_str()); }

  /** Reads the command line and the parameter files it names (as
   * clo_readArgs), then requires, checks and binds every declared option.
   * HelpRequested for help, version and the dumps; OptionError for a bad
   * value, an unknown key, a missing required option or a failed check;
   * Error for anything else (a parameter file that cannot be read). */
  void parse(int argc, char *const argv[]) {
    noteRequired();
    {
      detail::ReturnMode mode;
      clo_readArgs(list_, argc, argv);
      detail::check("-E- clo_readArgs: failed\n");
    }
    finish();
  }

  /** Reads one parameter file (as clo_readFile), then requires, checks and
   * binds as parse() does. */
  void read_file(const std::string &path) {
    {
      detail::ReturnMode mode;
      clo_readFile(list_, path.c_str());
      detail::check("-E- clo_readFile: failed\n");
    }
    finish();
  }

  /** The value of the option key answers to, as type T. */
  template <typename T>
  T get(const std::string &key) const {
    const clo_option *option = find(key);
    detail::ReturnMode mode;
    return detail::readValue<T>(option);
  }

  /** Whether the option key answers to was given; false for an unknown key. */
  bool is_set(const std::string &key) const noexcept { return clo_isSet(list_, key.c_str()) != 0; }

  /** Where the value of the option came from ("default", "command line", a
   * parameter file's name) and its parameter-file line (0 when none). */
  std::pair<std::string, int> source(const std::string &key) const {
    const clo_option *option = find(key);
    return {option->source != nullptr ? option->source : "", option->sourceLine};
  }

  /** Writes the set options as a parameter file (clo_writeParameterFile);
   * Error when it could not be written whole. */
  void write_parameter_file(const std::string &path) const {
    if (clo_writeParameterFile(list_, path.c_str()) != 0)
      throw Error("clo_writeParameterFile - Could not write \"" + path + "\".\n");
  }
  /** Writes the ParamInfo document (clo_writeXmlFile); Error when it could
   * not be written whole. */
  void write_xml_file(const std::string &path) const {
    noteRequired();
    if (clo_writeXmlFile(list_, path.c_str()) != 0)
      throw Error("clo_writeXmlFile - Could not write \"" + path + "\".\n");
  }

  /** The C list, for the clo_* functions; stays owned by this object. */
  clo_list *c_list() const noexcept { return list_; }

 private:
  template <typename T>
  Option<T> &declare(const std::string &key, const std::string *defaultValue,
                     const std::string &help, clo_dataType type) {
    options_.reserve(options_.size() + 1);  // nothing can throw after the C option exists
    clo_option *record;
    {
      detail::ReturnMode mode;
      record =
          clo_addOption(list_, key.c_str(), type,
                        defaultValue != nullptr ? defaultValue->c_str() : nullptr, help.c_str());
      detail::check("-E- clo_addOption: failed\n");
    }
    auto option = std::make_unique<Option<T>>(record);
    Option<T> &result = *option;
    options_.push_back(std::move(option));
    return result;
  }

  const clo_option *find(const std::string &key) const {
    const clo_option *option = clo_findOption(list_, key.c_str());
    if (option == nullptr) {
      const std::string text = "-E- satutil::Options: option=" + key + " not found\n";
      throw OptionError(text, 1, key, "", 0);
    }
    return option;
  }

  // The required keys, for the parameter form, in the program metadata of
  // the ParamInfo documents (once per process: the metadata is process-wide).
  void noteRequired() const {
    std::string keys;
    for (const auto &o : options_)
      if (o->isRequired()) keys += (keys.empty() ? "" : ",") + std::string(o->record()->key);
    if (keys.empty() || keys == notedRequired_) return;
    clo_addXmlProgramMetadata("requiredOptions", keys.c_str());
    notedRequired_ = keys;
  }

  void finish() const {
    for (const auto &o : options_) {
      if (o->isRequired() && clo_isOptionSet(o->record()) == 0) {
        const std::string key = o->record()->key;
        throw OptionError("-E- satutil::Options: option key=" + key + " is required\n", 1, key, "",
                          0);
      }
    }
    detail::ReturnMode mode;
    for (const auto &o : options_) o->apply();
  }

  clo_list *list_ = nullptr;
  std::vector<std::unique_ptr<detail::OptionBase>> options_;
  mutable std::string notedRequired_;
};

}  // namespace satutil

#endif
