// script: tqtool commands from a file, one per line, on one open reader.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "command_table.h"
#include "dispatch.h"

namespace tqtool {
namespace {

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

}  // namespace

int run_script(Context& context, const ParsedArgs& args) {
  if (args.operands.size() > 1) return context.usage("script takes at most one FILE");
  std::ifstream file;
  std::istream* input = &std::cin;
  const std::string name = args.operands.empty() ? "-" : args.operands[0];
  if (name != "-") {
    file.open(name);
    if (!file) return context.usage("cannot open the script " + name + ": " + std::strerror(errno));
    input = &file;
  }
  const bool keep_going = args.has("keep-going");
  const bool json = context.options.json;
  int result = kExitOk;
  std::string line;
  // Every message of a line's command names the script and the line.
  context.script = name == "-" ? "standard input" : name;
  for (int number = 1; std::getline(*input, line); ++number) {
    context.script_line = number;
    auto words = split_words(line);
    if (!words) {
      context.command = "script";
      result = context.usage("a quote is not closed");
    } else if (words->empty() || words->front().starts_with("#")) {
      continue;
    } else if (words->front() == "script") {
      context.command = "script";
      result = context.usage("a script cannot run another script");
    } else {
      context.options.json = json || take_json_flag(*words);
      PreparedCommand prepared;
      const auto early = prepare_command(context, *words, prepared);
      const int code = early ? *early : run_prepared(context, prepared);
      context.options.json = json;
      if (code == kExitOk) continue;
      result = code;
    }
    if (!keep_going) break;
  }
  context.script_line = 0;
  return result;
}

}  // namespace tqtool
