/*
 * Sorts command-line words into options and operands against a table of OptionSpec, parses typed
 * integers and prints the table as help. parse_args goes through the words once from left to right
 * and stops at the first error, leaving what it had read so far in args, so callers check ok()
 * first. Options are kept in a list with repeats, which ParsedArgs searches by long name.
 */
#include "input/arg_parser.h"

#include <charconv>
#include <vector>

#include "input/did_you_mean.h"

namespace tqtool {
namespace {

// The pointer returned points into the caller's table and is valid only as long as that table is.
const OptionSpec* find_long(std::span<const OptionSpec> specs, std::string_view name) {
  for (const OptionSpec& option_spec : specs) {
    if (option_spec.name == name) return &option_spec;
  }
  return nullptr;
}

const OptionSpec* find_short(std::span<const OptionSpec> specs, char name) {
  for (const OptionSpec& option_spec : specs) {
    // The first test keeps an option without a short name from matching a NUL character.
    if (option_spec.short_name != '\0' && option_spec.short_name == name) return &option_spec;
  }
  return nullptr;
}

// A lone "-" is an operand, and so are "-5" and "-0x10"; "--" does count as an option here and is
// handled by parse_args.
bool looks_like_option(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') return false;
  return !(word[1] >= '0' && word[1] <= '9');
}

}  // namespace

bool ParsedArgs::has(std::string_view name) const {
  for (const auto& option : options) {
    if (option.first == name) return true;
  }
  return false;
}

// A flag is stored with an empty text, so a flag that was given yields an empty string and one
// that was not yields nothing.
std::optional<std::string> ParsedArgs::value(std::string_view name) const {
  std::optional<std::string> last;
  for (const auto& option : options) {
    if (option.first == name) last = option.second;
  }
  return last;
}

std::vector<std::string> ParsedArgs::values(std::string_view name) const {
  std::vector<std::string> all;
  for (const auto& option : options) {
    if (option.first == name) all.push_back(option.second);
  }
  return all;
}

ParseResult parse_args(std::span<const OptionSpec> specs, std::span<const std::string> words) {
  ParseResult result;
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_ended || !looks_like_option(word)) {
      result.args.operands.push_back(word);
      continue;
    }
    // Must come before the lookup, which would otherwise search for an empty name. Only the first
    // "--" is dropped; a later one is an operand.
    if (word == "--") {
      options_ended = true;
      continue;
    }
    const OptionSpec* option_spec = nullptr;
    std::optional<std::string> inline_value;
    if (word.starts_with("--")) {
      std::string_view name = std::string_view(word).substr(2);
      // Splits at the first equals sign, so "--key=a=b" gives the value "a=b", and "--key=" gives
      // an empty value rather than a missing one.
      if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
        inline_value = std::string(name.substr(equals + 1));
        name = name.substr(0, equals);
      }
      option_spec = find_long(specs, name);
    } else if (word.size() == 2) {
      // Short options stand alone: "-kFF" is longer than two characters, finds no option and is
      // reported as unknown.
      option_spec = find_short(specs, word[1]);
    }
    if (option_spec == nullptr) {
      std::vector<std::string> long_names;
      for (const OptionSpec& option : specs) long_names.push_back("--" + std::string(option.name));
      const std::vector<std::string_view> names(long_names.begin(), long_names.end());
      // The "=value" part is cut off so that only the name counts towards the distance.
      // Suggestions are made only for words with two dashes, as the candidates carry them too.
      const std::string typed = word.substr(0, word.find('='));
      result.error =
          "unknown option " + word + (typed.starts_with("--") ? did_you_mean(typed, names) : "");
      return result;
    }
    // Stored under the long name even when the short one was typed, so lookups need only one
    // spelling.
    const std::string name(option_spec->name);
    if (option_spec->value_name.empty()) {
      if (inline_value) {
        result.error = "option --" + name + " takes no value";
        return result;
      }
      result.args.options.emplace_back(name, std::string());
    } else if (inline_value) {
      result.args.options.emplace_back(name, *inline_value);
    } else if (i + 1 < words.size()) {
      // The next word is taken as the value whatever it looks like, even if it starts with a dash,
      // and the increment keeps it from being read again.
      result.args.options.emplace_back(name, words[++i]);
    } else {
      result.error =
          "option --" + name + " needs a value (" + std::string(option_spec->value_name) + ")";
      return result;
    }
  }
  return result;
}

std::optional<long long> parse_integer(std::string_view text, long long min, long long max) {
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int base = 10;
  // "0x" alone is too short for this branch, stays decimal and is refused below because parsing
  // stops at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // One leading minus is already gone, so this refuses "-", "--5" and "0x-5", and also "+5".
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  unsigned long long magnitude = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // from_chars succeeds on a leading number, so the end is compared as well: "12ab" stops at the a
  // and is refused.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Every range the tool asks for fits well inside long long.
  constexpr unsigned long long kLimit = 1ULL << 62;
  // Keeps the cast and the negation below within long long, whatever range the caller asks for.
  if (magnitude > kLimit) return std::nullopt;
  const long long value =
      negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::string options_help(std::span<const OptionSpec> specs) {
  std::string text;
  for (const OptionSpec& option_spec : specs) {
    std::string left = "  ";
    left +=
        option_spec.short_name != '\0' ? std::string{'-', option_spec.short_name} + ", " : "    ";
    left += "--";
    left += option_spec.name;
    if (!option_spec.value_name.empty()) {
      left += ' ';
      left += option_spec.value_name;
    }
    // Help texts start at column 26 where they can: "  -k, --key HEX" has 15 characters and gets
    // 11 blanks. A left part of 26 or more gets two blanks, so the columns never touch.
    if (left.size() < 26)
      left.resize(26, ' ');
    else
      left += "  ";
    text += left;
    text += option_spec.help;
    text += '\n';
  }
  return text;
}

}  // namespace tqtool
