// Command-line words to options and operands, and numbers as a user types
// them (decimal, or hexadecimal after 0x).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tqtool {

struct OptionSpec {
  std::string_view name;        // long name without the dashes: "key"
  char short_name;              // 'k', or '\0' for none
  std::string_view value_name;  // "HEX"; empty for a flag without a value
  std::string_view help;
};

struct ParsedArgs {
  std::vector<std::pair<std::string, std::string>> options;  // in the order given
  std::vector<std::string> operands;

  bool has(std::string_view name) const;
  // The value given last for the option, if any.
  std::optional<std::string> value(std::string_view name) const;
  std::vector<std::string> values(std::string_view name) const;
};

struct ParseResult {
  ParsedArgs args;
  std::string error;  // empty on success; otherwise a sentence for the user
  bool ok() const { return error.empty(); }
};

// Reads "--name value", "--name=value", "-n value" and flags; "--" ends the
// options. A word that starts with "-" and a digit is an operand (a negative
// number), not an option.
ParseResult parse_args(std::span<const OptionSpec> specs, std::span<const std::string> words);

// An integer in [min, max], decimal or 0x-prefixed hexadecimal; the whole
// text must be the number.
std::optional<long long> parse_integer(std::string_view text, long long min, long long max);

// One line per option for --help: "  -k, --key HEX     the key ...".
std::string options_help(std::span<const OptionSpec> specs);

}  // namespace tqtool
