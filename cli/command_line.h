// The argument parser of tessellon-cli, driven by each command's syntax in the
// command table.
//
// A syntax lists the positional arguments (required or optional, in order) and
// the options (flags, or options that take a value), each with the rule its text
// must follow. The parser checks a command line against it, so every command
// reports usage errors the same way, and writes the usage line from it, so that
// text exists once. An argument that begins with "-" (other than "-" alone) is an
// option until "--" ends the options; "--help" and "-h" ask for help anywhere
// before that. Pure functions over the given values, callable from any thread.

#ifndef TESSELLON_CLI_COMMAND_LINE_H_
#define TESSELLON_CLI_COMMAND_LINE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tessellon {

// What the text of an argument or of an option's value must be.
struct ValueRule {
  enum class Kind { kText, kNonEmptyText, kWholeNumber };
  Kind kind = Kind::kText;
  std::int64_t minimum = 0;  // whole numbers only: the bounds, both included
  std::int64_t maximum = 0;
};

// Any text, the empty text included.
inline constexpr ValueRule kAnyText{};
// Any text but the empty one.
inline constexpr ValueRule kNonEmptyText{ValueRule::Kind::kNonEmptyText};
// Decimal digits only, with a value in [minimum, maximum].
inline constexpr std::int64_t kLargestCount = 999999999;
constexpr ValueRule WholeNumber(std::int64_t minimum, std::int64_t maximum = kLargestCount) {
  return {ValueRule::Kind::kWholeNumber, minimum, maximum};
}
// A positive whole number (a size, a count).
inline constexpr ValueRule kPositiveCount = WholeNumber(1);

// A positional argument.
struct ArgumentSyntax {
  const char* name;  // as the usage line shows it, e.g. "PICTURE"
  bool required = true;
  ValueRule rule = kAnyText;
  // An option (e.g. "--max-height") that takes this argument's place: when it is
  // given, the argument is not, and the arguments after it move up one place.
  const char* replacedBy = nullptr;
  // The last argument only: it takes every positional argument left, one at
  // least when required (the usage line shows "NAME...").
  bool repeats = false;
};

// An option: a flag when `valueName` is null, else it takes the next argument as
// its value. An option that `answersAtOnce` (like --version) ends parsing when
// it is seen, and nothing else on the line is checked.
struct OptionSyntax {
  const char* name;                 // with its dashes, e.g. "--deadline"
  const char* valueName = nullptr;  // e.g. "SECONDS"
  ValueRule rule = kAnyText;
  bool answersAtOnce = false;
};

struct CommandSyntax {
  std::vector<ArgumentSyntax> arguments;
  std::vector<OptionSyntax> options;
  // When set, parsing stops after the last positional argument and what follows
  // is kept unparsed (rest()): the global options before a command and its own
  // arguments. The usage line then puts the options first and ends with `rest`.
  const char* rest = nullptr;
};

// The usage line of `syntax`, e.g. "PICTURE COUNT OUTDIR [--columns]".
std::string UsageLine(const CommandSyntax& syntax);

// A command line that passed its syntax. Arguments and options are looked up by
// the names the syntax gives them ("PICTURE", "--limit").
class ParsedArguments {
 public:
  // True when the argument or option was given (a flag: when it was set).
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  // The text given, or the empty text when it was not.
  const std::string& Text(const std::string& name) const;
  // Every text given to a repeating argument, in order; the text given, alone,
  // to any other; none when it was not given.
  std::vector<std::string> Texts(const std::string& name) const;
  // The value of a whole-number argument or option, or 0 when it was not given.
  std::int64_t Number(const std::string& name) const;
  // What followed the last positional argument of a syntax with `rest`.
  const std::vector<std::string>& rest() const { return rest_; }

 private:
  friend struct ArgumentParser;
  std::map<std::string, std::string> values_;
  std::map<std::string, std::int64_t> numbers_;
  std::map<std::string, std::vector<std::string>> repeated_;
  std::vector<std::string> rest_;
};

struct ParseOutcome {
  enum class Kind { kParsed, kHelp, kUsageError };
  Kind kind = Kind::kParsed;
  std::string problem;  // for a usage error: what is wrong, one line (UTF-8)
};

// Checks `args` against `syntax`. kParsed fills `parsed`; kHelp means "--help"
// or "-h" was given (whatever else is wrong on the line); kUsageError gives the
// first thing wrong: an unknown option, a missing or extra argument, a value
// missing after an option, a value its rule refuses, an argument given together
// with the option that replaces it.
ParseOutcome ParseArguments(const CommandSyntax& syntax, const std::vector<std::string>& args,
                            ParsedArguments& parsed);

}  // namespace tessellon

#endif  // TESSELLON_CLI_COMMAND_LINE_H_
