/*
 * Turns the words of one command into a table entry with parsed arguments, then runs it.
 * prepare_command returns an exit code when nothing is left to run, and no value when `prepared`
 * is ready for run_prepared. A script does both for each line on one shared context, after
 * take_json_flag has removed --json.
 */
#include "commands/dispatch.h"

#include <algorithm>
#include <cstdio>

namespace tqtool {

bool take_json_flag(std::vector<std::string>& words) {
  return take_flag(words, "--json");
}

bool take_flag(std::vector<std::string>& words, const std::string& flag) {
  // Words from "--" on are left alone: {read, --json, 4, --, --json} becomes {read, 4, --,
  // --json}.
  const auto end = std::find(words.begin(), words.end(), "--");
  const auto kept = std::remove(words.begin(), end, flag);
  const bool found = kept != end;
  words.erase(kept, end);
  return found;
}

std::optional<int> prepare_command(Context& context, std::span<const std::string> words,
                                   PreparedCommand& prepared) {
  context.command.clear();
  if (words.empty()) return context.usage("no command given");
  prepared.command = find_command(words.front());
  if (prepared.command == nullptr) {
    return context.usage("unknown command " + words.front() + command_suggestion(words.front()));
  }
  context.command = std::string(prepared.command->name);
  ParseResult parsed = parse_args(prepared.command->options, words.subspan(1));
  if (!parsed.ok()) return context.usage(parsed.error);
  // Tested after the parse error, so --help beside a bad option still reports the error.
  if (parsed.args.has("help")) {
    context.print(command_help(*prepared.command));
    return kExitOk;
  }
  prepared.args = std::move(parsed.args);
  return std::nullopt;
}

int run_prepared(Context& context, const PreparedCommand& prepared) {
  context.command = std::string(prepared.command->name);
  const int code = prepared.command->run(context, prepared.args);
  std::fflush(stdout);
  return code;
}

}  // namespace tqtool
