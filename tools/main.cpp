// tqtool: the reader from a shell, written on libtqreader's C interface.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/dispatch.h"
#include "input/arg_parser.h"
#include "session/global_options.h"
#include "session/reader_session.h"
#include "session/tool_context.h"

namespace tqtool {
namespace {

// Printed alone on standard output by --version, before any command is looked at.
constexpr const char* kVersion = "tqtool 0.1.0";

int run(std::vector<std::string> words) {
  Context context;
  // Both flags are taken out before the words are split: start is an index into words, and the two
  // spans below view its storage, so words must not change once they exist.
  const bool json_after_command = take_json_flag(words);
  const bool trace_after_command = take_flag(words, "--trace");
  const std::size_t start = command_start(words);
  const std::span<const std::string> global_words(words.data(), start);
  const ParseResult parsed = parse_args(global_option_specs(), global_words);
  if (!parsed.ok()) return context.usage(parsed.error);
  if (std::string error = read_global_options(parsed.args, context.options); !error.empty()) {
    return context.usage(error);
  }
  // Joined by OR after the global options are read, so the flag counts wherever it stood.
  context.options.json = context.options.json || json_after_command;
  context.options.trace = context.options.trace || trace_after_command;
  // Tested before help and before the check for a missing command, so --version together with
  // --help prints only the version.
  if (parsed.args.has("version")) {
    std::printf("%s\n", kVersion);
    return kExitOk;
  }
  const std::span<const std::string> command_words(words.data() + start, words.size() - start);
  if (parsed.args.has("help")) {
    context.print(tool_help());
    return kExitOk;
  }
  // Same text as --help, but on standard error and with the usage exit code, so a script sees the
  // missing command as a failure.
  if (command_words.empty()) {
    std::fputs(tool_help().c_str(), stderr);
    return kExitUsage;
  }
  if (command_words.front() == "help") {
    // The count includes the word help itself: "help read" has size 2, and a third word is
    // refused.
    if (command_words.size() > 2) return context.usage("help takes at most one command name");
    if (command_words.size() == 1) {
      context.print(tool_help());
      return kExitOk;
    }
    const Command* command = find_command(command_words[1]);
    if (command == nullptr) {
      return context.usage("there is no command " + command_words[1] +
                           command_suggestion(command_words[1]));
    }
    context.print(command_help(*command));
    return kExitOk;
  }
  PreparedCommand prepared;
  if (const auto code = prepare_command(context, command_words, prepared)) return *code;
  // The command opens the reader itself once it has checked its operands.
  ReaderSession session;
  // The context only borrows this local, so nothing may use the pointer after run returns.
  context.session = &session;
  return run_prepared(context, prepared);
}

}  // namespace
}  // namespace tqtool

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  return tqtool::run(std::move(words));
}
