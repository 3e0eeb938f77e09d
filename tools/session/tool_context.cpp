/*
 * Carries out what commands ask of their context: opening the reader and printing results and
 * failures. Sentences go to standard error, while results and JSON objects go to standard output.
 * While a script is checked, output is suppressed and open_reader() stops the command before it
 * reaches a reader; usage() alone still prints. The failure methods return the exit code, so a
 * command can return their result directly.
 */
#include "session/tool_context.h"

#include <cstdio>

#include "format/failure_json.h"
#include "session/reader_session.h"

namespace tqtool {

int Context::open_reader() {
  if (checking) return kCheckedOnly;
  if (session == nullptr) return fail_text("This command cannot reach a reader here.");
  return session->open(*this);
}

void Context::print_json(const Json& json) const {
  if (checking) return;
  std::printf("%s\n", json.dump().c_str());
}

void Context::print(std::string_view text) const {
  if (checking) return;
  // Written by length, since a string_view need not end in a null character, and a % in the text
  // stays as it is.
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void Context::tell(std::string_view text) const {
  if (checking) return;
  say(text);
}

void Context::say(std::string_view text) const {
  const std::string sentence(text);
  // Results printed earlier are pushed out first, so they keep their place before the message when
  // both streams go to one terminal.
  std::fflush(stdout);
  if (script_line > 0) {
    std::fprintf(stderr, "tqtool: %s line %d: %s\n", script.c_str(), script_line, sentence.c_str());
  } else {
    std::fprintf(stderr, "tqtool: %s\n", sentence.c_str());
  }
}

// Printed while a script is checked too: usage() is the one caller then.
void Context::print_failure_json(Json json) const {
  if (!this->json()) return;
  if (script_line > 0) {
    // The object was passed by value, so the script's place is added to a copy.
    json.set("script", script);
    json.set("line", script_line);
  }
  std::printf("%s\n", json.dump().c_str());
}

int Context::fail(const Attempt& attempt, int status, std::string_view hint) const {
  return fail(attempt, status, hint, Json());
}

int Context::fail(const Attempt& attempt, int status, std::string_view hint,
                  const Json& members) const {
  if (checking) return kExitFailed;
  std::string sentence = failure_sentence(attempt, status);
  // With a hint, the sentence on standard error and full_message hold both parts, while the hint
  // also stands alone in its own member.
  if (!hint.empty()) sentence += " " + std::string(hint);
  tell(sentence);
  Json json = failure_json(attempt, status);
  if (!hint.empty()) {
    json.set("hint", hint);
    json.set("full_message", sentence);
  }
  json.merge(members);
  print_failure_json(std::move(json));
  return kExitFailed;
}

int Context::fail_explained(const Attempt& attempt, int status, std::string_view sentence) const {
  // The status is still that of a failure, although nothing is printed.
  if (checking) return kExitFailed;
  tell(std::string(sentence));
  Json json = failure_json(attempt, status);
  // The caller's own sentence is the specific reason: it is the message.
  json.set("message", sentence);
  json.set("full_message", sentence);
  print_failure_json(std::move(json));
  return kExitFailed;
}

int Context::fail_text(std::string_view sentence) const {
  if (checking) return kExitFailed;
  const std::string text(sentence);
  tell(text);
  print_failure_json(Json::object({{"ok", false}, {"message", text}}));
  return kExitFailed;
}

int Context::usage(std::string_view sentence) const {
  const std::string where = command.empty() ? "tqtool --help" : "tqtool " + command + " --help";
  // The pointer to the help closes the sentence.
  if (sentence.ends_with('.')) sentence.remove_suffix(1);
  // Calls say() and not tell(), which would be silent during a check. "Bad value." comes out as
  // "Bad value (see tqtool --help)" when no command is set.
  say(std::string(sentence) + " (see " + where + ")");
  print_failure_json(Json::object({{"ok", false}, {"message", std::string(sentence)}}));
  return kExitUsage;
}

int Context::input_usage(std::string_view sentence) const {
  return checking ? kCheckedOnly : usage(sentence);
}

}  // namespace tqtool
