/*
 * ParseArguments reads words against a CommandSyntax and fills ParsedArguments through
 * ArgumentParser, storing only values that their ValueRule accepts. Parsing is a single pass:
 * options are matched by exact name, positional words fill the expected arguments in order, and
 * extra words go to a repeating last argument. When the syntax has a rest, the words after the
 * last argument are kept unparsed. The first problem is kept while reading continues, so a later
 * --help still wins. UsageLine renders the same syntax for help and error text.
 */
#include "cli/command_line.h"

#include <optional>

#include "app/workspace/typed_number.h"

namespace tessellon {
namespace {

std::string OptionUsage(const OptionSyntax& option) {
  std::string text = std::string("[") + option.name;
  // An option with a value name shows it, e.g. "[--config FILE]"; a flag shows just its name in
  // brackets.
  if (option.valueName != nullptr) text += std::string(" ") + option.valueName;
  return text + "]";
}

std::string ArgumentUsage(const ArgumentSyntax& argument) {
  // A required repeating KEY gives "KEY..."; an optional one gives "[KEY...]".
  const std::string name = std::string(argument.name) + (argument.repeats ? "..." : "");
  return argument.required ? name : "[" + name + "]";
}

// Why a whole number was refused, after its name.
std::string NumberProblem(const ValueRule& rule) {
  // With minimum 3 and maximum 10 the text is "必须是不小于 3 的整数，且不大于 10". The upper bound is added
  // only when it differs from kLargestCount.
  std::string text = rule.minimum == 0 ? "必须是非负整数"
                     : rule.minimum == 1
                         ? "必须是正整数"
                         : "必须是不小于 " + std::to_string(rule.minimum) + " 的整数";
  if (rule.maximum != kLargestCount) text += "，且不大于 " + std::to_string(rule.maximum);
  return text;
}

}  // namespace

std::string UsageLine(const CommandSyntax& syntax) {
  std::vector<std::string> parts;
  // With a rest, options are listed first and the rest text last. This is because Parse stops at
  // the last argument and leaves any later words in the rest.
  if (syntax.rest != nullptr) {
    for (const OptionSyntax& option : syntax.options) parts.push_back(OptionUsage(option));
    for (const ArgumentSyntax& argument : syntax.arguments)
      parts.push_back(ArgumentUsage(argument));
    parts.push_back(syntax.rest);
  } else {
    for (const ArgumentSyntax& argument : syntax.arguments)
      parts.push_back(ArgumentUsage(argument));
    for (const OptionSyntax& option : syntax.options) parts.push_back(OptionUsage(option));
  }
  std::string line;
  for (const std::string& part : parts) line += (line.empty() ? "" : " ") + part;
  return line;
}

const std::string& ParsedArguments::Text(const std::string& name) const {
  // A name never stored yields a shared empty string whose reference stays valid, so an absent
  // value and an empty one look the same.
  static const std::string kNone;
  auto found = values_.find(name);
  return found == values_.end() ? kNone : found->second;
}

std::vector<std::string> ParsedArguments::Texts(const std::string& name) const {
  // When a repeating argument was given more than once, repeated_ holds every word including the
  // first; otherwise the list has the single stored value, or is empty.
  auto repeated = repeated_.find(name);
  if (repeated != repeated_.end()) return repeated->second;
  auto found = values_.find(name);
  if (found == values_.end()) return {};
  return {found->second};
}

std::int64_t ParsedArguments::Number(const std::string& name) const {
  auto found = numbers_.find(name);
  // Only kWholeNumber values are kept in numbers_, so any other name, or one not given, reads as
  // 0.
  return found == numbers_.end() ? 0 : found->second;
}

// The parser proper; a struct so that ParsedArguments can let it fill its maps.
struct ArgumentParser {
  // Stores `text` for `name` when `rule` accepts it; the problem otherwise.
  static std::optional<std::string> Store(const std::string& name, const ValueRule& rule,
                                          const std::string& text, ParsedArguments& parsed) {
    switch (rule.kind) {
      case ValueRule::Kind::kText:
        break;
      case ValueRule::Kind::kNonEmptyText:
        if (text.empty()) return name + " 需要一个值";
        break;
      case ValueRule::Kind::kWholeNumber: {
        std::optional<std::int64_t> number = ParseWholeNumber(text, rule.minimum, rule.maximum);
        // With minimum 1 and the text "0", this gives "NAME 必须是正整数（给的是“0”）".
        if (!number) return name + " " + NumberProblem(rule) + "（给的是“" + text + "”）";
        parsed.numbers_[name] = *number;
        break;
      }
    }
    // Numbers are stored here as text too, so Text works for them; a refused value has already
    // returned and is never stored.
    parsed.values_[name] = text;
    return std::nullopt;
  }

  // Whether `name` is among the options of `args`, read as Parse reads them.
  static bool Given(const CommandSyntax& syntax, const std::vector<std::string>& args,
                    const char* name) {
    bool found = false;
    // Given and PositionalCount both scan the whole line before Parse's own pass, using Scan so
    // they count the same words Parse will read.
    Scan(syntax, args, [&](const std::string& option) { found = found || option == name; });
    return found;
  }

  // How many positional arguments `args` holds, read as Parse reads them.
  static size_t PositionalCount(const CommandSyntax& syntax, const std::vector<std::string>& args) {
    size_t count = 0;
    Scan(syntax, args, [&](const std::string& option) { count += option.empty() ? 1 : 0; });
    return count;
  }

  // Calls `seen` with each option of `args` and the empty text for each
  // positional argument, skipping the values of options that take one.
  template <typename Seen>
  static void Scan(const CommandSyntax& syntax, const std::vector<std::string>& args, Seen seen) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      // After "--" every word is positional; a lone "-" is positional too, because an option needs
      // more than one character.
      if (!optionsEnded && a == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
        seen(a);
        for (const OptionSyntax& option : syntax.options) {
          // The next word is skipped as this option's value. An unknown option takes no value, so
          // the word after it counts as positional.
          if (a == option.name && option.valueName != nullptr) ++i;
        }
      } else {
        seen(std::string());
      }
    }
  }

  static ParseOutcome Parse(const CommandSyntax& syntax, const std::vector<std::string>& args,
                            ParsedArguments& parsed) {
    // The first problem is kept and the line read on, so that a later "--help"
    // still answers.
    std::optional<std::string> problem;
    auto note = [&problem](std::optional<std::string> found) {
      if (!problem) problem = std::move(found);
    };
    parsed = ParsedArguments();
    // The arguments expected: without those whose replacing option is given.
    std::vector<ArgumentSyntax> arguments;
    for (const ArgumentSyntax& argument : syntax.arguments) {
      // An argument with replacedBy is dropped from the expected list when its option is given. It
      // is a conflict only when there are at least as many positional words as the full argument
      // list. For example, with NAME and KEY replaced by --key, "--key k a b" has two positional
      // words, so "KEY 和 --key 只能给一个" is noted.
      if (argument.replacedBy == nullptr || !Given(syntax, args, argument.replacedBy)) {
        arguments.push_back(argument);
      } else if (PositionalCount(syntax, args) >= syntax.arguments.size()) {
        note(std::string(argument.name) + " 和 " + argument.replacedBy + " 只能给一个");
      }
    }
    size_t positional = 0;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (!optionsEnded && a == "--") {
        optionsEnded = true;
        continue;
      }
      // Help returns at once, dropping any problem noted so far.
      if (!optionsEnded && (a == "--help" || a == "-h")) return {ParseOutcome::Kind::kHelp, ""};
      if (!optionsEnded && a.size() > 1 && a[0] == '-') {
        const OptionSyntax* option = nullptr;
        for (const OptionSyntax& candidate : syntax.options) {
          if (a == candidate.name) option = &candidate;
        }
        if (option == nullptr) {
          note("未知选项 " + a);
        } else if (option->valueName == nullptr) {
          parsed.values_[a] = "";
        } else if (i + 1 >= args.size()) {
          note(a + " 需要一个值");
        } else {
          note(Store(a, option->rule, args[++i], parsed));
        }
        // An answersAtOnce option ends parsing with success if nothing has gone wrong yet. The
        // later words are left unread and missing required arguments go unreported.
        if (option != nullptr && option->answersAtOnce && !problem) return {};
        continue;
      }
      if (positional >= arguments.size()) {
        // Extra words go to the last argument only when it repeats. With FILE... and "a b c", "a"
        // is stored normally, then repeated_ becomes [a, b] and then [a, b, c].
        if (!arguments.empty() && arguments.back().repeats) {
          const ArgumentSyntax& argument = arguments.back();
          std::vector<std::string>& texts = parsed.repeated_[argument.name];
          if (texts.empty()) texts.push_back(parsed.Text(argument.name));
          // Checked as the first was; the first stays the argument's Text.
          const std::string first = parsed.Text(argument.name);
          note(Store(argument.name, argument.rule, a, parsed));
          // Store overwrote the value with the extra word; restoring it keeps Text answering with
          // the first.
          parsed.values_[argument.name] = first;
          texts.push_back(a);
          continue;
        }
        note("多余的参数 " + a);
        continue;
      }
      const ArgumentSyntax& argument = arguments[positional++];
      note(Store(argument.name, argument.rule, a, parsed));
      // Reading stops here, so options among the rest words are neither matched nor checked by
      // this syntax.
      if (syntax.rest != nullptr && positional == arguments.size()) {
        parsed.rest_.assign(args.begin() + static_cast<long>(i) + 1, args.end());
        break;
      }
    }
    // Any argument not reached is reported only if it is required; optional ones simply read as
    // empty.
    for (; positional < arguments.size(); ++positional) {
      const ArgumentSyntax& argument = arguments[positional];
      if (argument.required) note(std::string("缺少 ") + argument.name);
    }
    if (problem) return {ParseOutcome::Kind::kUsageError, *problem};
    return {};
  }
};

ParseOutcome ParseArguments(const CommandSyntax& syntax, const std::vector<std::string>& args,
                            ParsedArguments& parsed) {
  return ArgumentParser::Parse(syntax, args, parsed);
}

}  // namespace tessellon
