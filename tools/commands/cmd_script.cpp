// script: tqtool commands from a file, one per line, on one open reader.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/dispatch.h"
#include "platform/files/input_file.h"

namespace tqtool {
namespace {

constexpr std::size_t kMostScriptBytes = 1024 * 1024;  // far beyond any script written by hand

// Splits a line into words at blanks; "..." quotes a word with blanks in it.
std::optional<std::vector<std::string>> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quoted) return std::nullopt;
  if (in_word) words.push_back(word);
  return words;
}

// The script's lines; a NUL byte or a line over the limit is kept, and refused
// by the line's own check.
std::vector<std::string> split_lines(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::uint8_t byte : bytes) {
    if (byte == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += static_cast<char>(byte);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// Runs one line (or, while the script is checked, runs it as far as the
// reader); its exit code, kExitOk for an empty line or a comment.
int run_line(Context& context, const std::string& line, bool json) {
  auto words = split_words(line);
  if (!words) {
    context.command = "script";
    return context.usage("a quote is not closed");
  }
  if (words->empty() || words->front().starts_with("#")) return kExitOk;
  if (words->front() == "script") {
    context.command = "script";
    return context.usage("a script cannot run another script");
  }
  context.options.json = json || take_json_flag(*words);
  PreparedCommand prepared;
  const auto early = prepare_command(context, *words, prepared);
  const int code = early ? *early : run_prepared(context, prepared);
  context.options.json = json;
  return code;
}

}  // namespace

int run_script(Context& context, const ParsedArgs& args) {
  if (args.operands.size() > 1) return context.usage("script takes at most one FILE");
  const std::string name = args.operands.empty() ? "-" : args.operands[0];
  const InputFile file = read_input_file(name, kMostScriptBytes);
  if (file.too_large) return context.usage("a script holds at most 1 MiB; " + file.error);
  if (!file.error.empty()) return context.usage("cannot open the script: " + file.error);
  const std::vector<std::string> lines = split_lines(file.bytes);
  const bool keep_going = args.has("keep-going");
  const bool json = context.options.json;
  // Every message of a line's command names the script and the line.
  context.script = name == "-" ? "standard input" : name;
  // The whole script is checked first, every line's command run as far as
  // the reader, so that a mistake on any line stops it before anything is sent.
  int result = kExitOk;
  context.checking = true;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    context.script_line = static_cast<int>(index) + 1;
    if (run_line(context, lines[index], json) == kExitUsage) result = kExitUsage;
  }
  context.checking = false;
  context.command = "script";
  if (result != kExitOk) {
    context.script_line = 0;
    return context.usage("the script has a mistake (see above); nothing was run");
  }
  for (std::size_t index = 0; index < lines.size(); ++index) {
    context.script_line = static_cast<int>(index) + 1;
    const int code = run_line(context, lines[index], json);
    if (code == kExitOk) continue;
    result = code;
    if (!keep_going) break;
  }
  context.script_line = 0;
  return result;
}

}  // namespace tqtool
