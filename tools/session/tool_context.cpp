#include "tool_context.h"

#include <cstdio>

#include "status_text.h"

namespace tqtool {

void Context::print_json(const Json& json) const {
  std::printf("%s\n", json.dump().c_str());
}

void Context::print(std::string_view text) const {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int Context::fail(std::string_view action, int status, std::string_view hint) const {
  std::fflush(stdout);
  std::string sentence = failure_sentence(action, status);
  if (!hint.empty()) sentence += " " + std::string(hint);
  std::fprintf(stderr, "tqtool: %s\n", sentence.c_str());
  if (json()) {
    Json json = failure_json(action, status);
    if (!hint.empty()) {
      json.set("hint", hint);
      json.set("full_message", sentence);
    }
    print_json(json);
  }
  return kExitFailed;
}

int Context::fail_text(std::string_view sentence) const {
  std::fflush(stdout);
  const std::string text(sentence);
  std::fprintf(stderr, "tqtool: %s\n", text.c_str());
  if (json()) print_json(Json::object({{"ok", false}, {"message", text}}));
  return kExitFailed;
}

int Context::usage(std::string_view sentence) const {
  std::fflush(stdout);
  const std::string text(sentence);
  const std::string where = command.empty() ? "tqtool --help" : "tqtool " + command + " --help";
  std::fprintf(stderr, "tqtool: %s (see %s)\n", text.c_str(), where.c_str());
  if (json()) print_json(Json::object({{"ok", false}, {"message", text}}));
  return kExitUsage;
}

}  // namespace tqtool
