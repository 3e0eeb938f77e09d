// The contact CPU card: atr and apdu.
#include <array>
#include <cstdio>
#include <iostream>

#include "commands/command_table.h"
#include "commands/contact_protocol.h"
#include "input/apdu_text.h"
#include "input/hex_input.h"
#include "platform/terminal.h"
#include "tqreader.h"

namespace tqtool {
namespace {

// Resets a contact CPU card to show its ATR, and sends it APDUs, showing each response with the
// meaning of its status word. An APDU passes through apdu_fault before exchange sends it, and
// exchange relies on that. APDUs on the command line are all checked before the reader is opened,
// so a mistake in the last one stops the run before the first is sent. Without any, lines are
// taken from standard input until it ends.
constexpr std::size_t kAnswerRoom = 256;   // an ATR or a response is at most 251 bytes
constexpr std::size_t kApduHeader = 4;     // CLA INS P1 P2
constexpr std::size_t kShortestApdu = 5;   // the header and Lc or Le
constexpr std::size_t kLongestApdu = 255;  // the exchange counts its bytes in one byte

// An ATR with its length, as the library fills them in. The length is a single byte, at most 255,
// so view() stays within the 256 bytes; before a reset it is 0 and the view is empty.
struct Atr {
  std::array<std::uint8_t, kAnswerRoom> bytes{};
  std::uint8_t length = 0;
  std::span<const std::uint8_t> view() const { return std::span(bytes).first(length); }
};

int reset_card(Context& context, Atr& atr) {
  const int status = tq_cpureset(context.dev, &atr.length, atr.bytes.data());
  if (status != TQ_OK) return context.fail({"Resetting the contact card", "tq_cpureset"}, status);
  return kExitOk;
}

// The status word is the last two bytes of the response. A shorter response, or a status word
// without a known meaning, is shown as plain hex.
std::string exchange_text(std::span<const std::uint8_t> command,
                          std::span<const std::uint8_t> response) {
  std::string text = "> " + format_hex(command, ' ') + "\n< " + format_hex(response, ' ');
  if (response.size() >= 2) {
    const std::string meaning =
        status_word_text(response[response.size() - 2], response[response.size() - 1]);
    if (!meaning.empty()) text += "  (" + meaning + ")";
  }
  return text + "\n";
}

Json exchange_json(std::span<const std::uint8_t> command, std::span<const std::uint8_t> response) {
  Json json = Json::object({{"command", format_hex(command)}, {"response", format_hex(response)}});
  // Without two bytes there is no status word, and both fields are left out. Otherwise "meaning"
  // is set even when it is empty, unlike in the text form.
  if (response.size() >= 2) {
    const std::uint8_t sw1 = response[response.size() - 2];
    const std::uint8_t sw2 = response[response.size() - 1];
    json.set("sw", format_hex(response.last(2)));
    json.set("meaning", status_word_text(sw1, sw2));
  }
  return json;
}

// Why the text is not an APDU the tool can send, as a clause; empty when it is.
// Without --raw an APDU holds at least the header CLA INS P1 P2 and one more
// byte (Lc or Le), as the library's APDU exchange needs; --raw sends any
// 1 to 255 bytes as they are.
std::string apdu_fault(const std::string& text, bool raw) {
  const auto bytes = parse_hex(text);
  if (!bytes) return hex_fault(text);
  // So 00 A4 04 00, which is 4 bytes, is refused with a hint about Le, but passes with --raw.
  const std::size_t least = raw ? 1 : kShortestApdu;
  if (bytes->size() < least || bytes->size() > kLongestApdu) {
    std::string fault = "it holds " + std::to_string(bytes->size()) + " bytes, but an APDU " +
                        (raw ? "sent with --raw holds 1 to 255" : "holds 5 to 255");
    if (!raw && bytes->size() == kApduHeader) fault += " (add Le 00, or send it with --raw)";
    if (!raw && bytes->size() < kApduHeader) fault += " (CLA INS P1 P2, then Lc or Le)";
    return fault;
  }
  return {};
}

// One APDU, checked before: its response in `response`, or the exit code
// after the failure.
int exchange(Context& context, const std::string& text, bool raw,
             std::vector<std::uint8_t>& command, std::vector<std::uint8_t>& response) {
  // Dereferenced without a test because apdu_fault has already accepted the same text. That check
  // also bounds the size to 255, so the count below fits in one byte; 256 would wrap to 0.
  command = *parse_hex(text);
  std::array<std::uint8_t, kAnswerRoom> answer{};
  std::uint8_t length = 0;
  const auto count = static_cast<std::uint8_t>(command.size());
  const int status =
      raw ? tq_cpuapdusource(context.dev, count, command.data(), &length, answer.data())
          : tq_cpuapdu(context.dev, count, command.data(), &length, answer.data());
  if (status != TQ_OK) {
    return context.fail(
        {"Sending the APDU " + format_hex(command), raw ? "tq_cpuapdusource" : "tq_cpuapdu"},
        status);
  }
  // Copies just the bytes the card sent, not the whole buffer. On a failure `response` is left as
  // it was.
  response.assign(answer.begin(), answer.begin() + length);
  return kExitOk;
}

// A bad line or a failed exchange does not end the session. It does set the exit code, which later
// successes do not clear; with several failures the last one decides.
int interactive(Context& context, bool raw) {
  // The prompt appears only when a person is typing, and goes to stderr so that it does not mix
  // with results sent to stdout.
  const bool prompt = is_terminal(StandardStream::kInput);
  int result = kExitOk;
  std::string line;
  while (true) {
    if (prompt) {
      std::fputs("apdu> ", stderr);
      std::fflush(stderr);
    }
    if (!std::getline(std::cin, line)) break;
    const auto begin = line.find_first_not_of(" \t\r");
    // A blank line ends the session, just as the end of input does.
    if (begin == std::string::npos) break;
    line = line.substr(begin, line.find_last_not_of(" \t\r") - begin + 1);
    if (line == "quit" || line == "exit") break;
    if (const std::string fault = apdu_fault(line, raw); !fault.empty()) {
      result = context.usage("the APDU " + line + " cannot be sent: " + fault);
      continue;
    }
    std::vector<std::uint8_t> command;
    std::vector<std::uint8_t> response;
    if (exchange(context, line, raw, command, response) != kExitOk) {
      result = kExitFailed;
      continue;
    }
    if (context.json()) {
      Json json = exchange_json(command, response);
      // Each line gets a complete JSON object of its own, whereas run_apdu gathers the exchanges
      // from the command line into one.
      json.set("ok", true);
      context.print_json(json);
    } else {
      context.print(exchange_text(command, response));
    }
    // Lets a program at the other end of a pipe see this answer before it sends the next line.
    std::fflush(stdout);
  }
  if (prompt) std::fputc('\n', stderr);
  return result;
}

}  // namespace

// Shows the ATR and the protocol. With --setting, the slot setting is sent first, so that the
// reset which yields the ATR comes after it.
int run_atr(Context& context, const ParsedArgs& args) {
  if (!args.operands.empty()) return context.usage("atr takes no operands");
  if (const auto setting_text = args.value("setting")) {
    const auto setting = parse_integer(*setting_text, 0, 255);
    if (!setting) return context.usage("--setting is a byte, 0 to 255");
    if (const int code = context.open_reader(); code != kExitOk) return code;
    const int status = tq_setcpu(context.dev, static_cast<std::uint8_t>(*setting));
    if (status != TQ_OK) return context.fail({"Sending the slot setting", "tq_setcpu"}, status);
  }
  if (const int code = context.open_reader(); code != kExitOk) return code;
  Atr atr;
  if (const int code = reset_card(context, atr); code != kExitOk) return code;
  if (context.json()) {
    context.print_json(Json::object(
        {{"ok", true}, {"atr", format_hex(atr.view())}, {"protocol", contact_protocol(context.dev)}}));
  } else {
    context.print("ATR       " + format_hex(atr.view(), ' ') + "\nProtocol  " +
                  contact_protocol(context.dev) + "\n");
  }
  return kExitOk;
}

int run_apdu(Context& context, const ParsedArgs& args) {
  const bool raw = args.has("raw");
  for (const std::string& text : args.operands) {
    if (const std::string fault = apdu_fault(text, raw); !fault.empty()) {
      return context.usage("the APDU " + text + " cannot be sent: " + fault);
    }
  }
  if (const int code = context.open_reader(); code != kExitOk) return code;
  Atr atr;
  // With --no-reset the card keeps its state from before this run, and `atr` stays empty.
  if (!args.has("no-reset")) {
    if (const int code = reset_card(context, atr); code != kExitOk) return code;
    if (!context.json()) {
      context.print("ATR " + format_hex(atr.view(), ' ') + " (" + contact_protocol(context.dev) + ")\n");
    }
  }
  if (args.operands.empty()) return interactive(context, raw);
  Json exchanges = Json::array();
  for (const std::string& text : args.operands) {
    std::vector<std::uint8_t> command;
    std::vector<std::uint8_t> response;
    // The first failure ends the run and the remaining APDUs are not sent. In text form the
    // earlier exchanges are already printed; in JSON form they are dropped with the unfinished
    // array.
    if (const int code = exchange(context, text, raw, command, response); code != kExitOk) {
      return code;
    }
    if (context.json()) {
      exchanges.push(exchange_json(command, response));
    } else {
      context.print(exchange_text(command, response));
    }
  }
  if (context.json()) {
    Json json = Json::object({{"ok", true}});
    // Left out after --no-reset, so that an empty ATR is not mistaken for the card's answer.
    if (!args.has("no-reset")) json.set("atr", format_hex(atr.view()));
    json.set("exchanges", std::move(exchanges));
    context.print_json(json);
  }
  return kExitOk;
}

}  // namespace tqtool
