// watch: polls each reader's field and prints a line whenever a card arrives
// or leaves, until Ctrl-C (or, with --once, the first arrival).
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cards/card_presence.h"
#include "commands/command_table.h"
#include "format/watch_events.h"
#include "input/arg_parser.h"
#include "messages/status_text.h"
#include "platform/interrupt_exit.h"
#include "platform/stop_request.h"
#include "session/reader_session.h"

namespace tqtool {
namespace {

constexpr int kDefaultPeriodMs = 250;
constexpr int kMinPeriodMs = 20;
constexpr int kMaxPeriodMs = 60000;
// How often a wait between polls looks for Ctrl-C.
constexpr auto kStopCheck = std::chrono::milliseconds(20);

// One reader being watched: its own session (and handle), and the card its
// last poll found.
struct WatchedReader {
  Context context;
  std::unique_ptr<ReaderSession> session;
  WatchPlace place;
  std::optional<SeenCard> card;
  bool failing = false;  // the last poll failed; said once until it answers again
};

void print_event(const Context& context, const WatchEvent& event) {
  if (context.json()) {
    context.print_json(watch_json(event));
  } else {
    context.print(watch_line(event) + "\n");
  }
  // A script reading the lines through a pipe sees each as it happens.
  std::fflush(stdout);
}

// Opens the reader `context` names, in a session of its own.
int open_watched(const Context& context, std::vector<WatchedReader>& readers) {
  WatchedReader reader{context, std::make_unique<ReaderSession>(), {}, std::nullopt, false};
  reader.context.session = reader.session.get();
  if (const int code = reader.context.open_reader(); code != kExitOk) return code;
  reader.place = {reader.context.port_name, reader.context.options.rs485_address};
  readers.push_back(std::move(reader));
  return kExitOk;
}

// One poll of one reader; true when --once is satisfied.
bool poll_reader(const Context& context, WatchedReader& reader, bool once) {
  std::optional<SeenCard> now;
  const CallResult result = poll_card(reader.context.dev, now);
  if (!result.ok()) {
    // The field is unknown now: nothing arrives or leaves until the reader answers again.
    if (!reader.failing) {
      context.tell(failure_sentence({"Polling the reader on " + reader.place.reader, result.call},
                                    result.status) +
                   " Watching on.");
    }
    reader.failing = true;
    return false;
  }
  if (reader.failing) context.tell("The reader on " + reader.place.reader + " answers again.");
  reader.failing = false;
  const auto time = std::chrono::system_clock::now();
  for (const CardChange change : presence_changes(reader.card, now)) {
    const SeenCard& card = change == CardChange::kArrived ? *now : *reader.card;
    print_event(context, {change, card, reader.place, time});
    if (once && change == CardChange::kArrived) return true;
  }
  reader.card = std::move(now);
  return false;
}

}  // namespace

int run_watch(Context& context, const ParsedArgs& args) {
  if (!args.operands.empty())
    return context.usage("watch takes no operands; readers go in --device");
  const auto period = parse_integer(args.value("period").value_or(std::to_string(kDefaultPeriodMs)),
                                    kMinPeriodMs, kMaxPeriodMs);
  if (!period) {
    return context.usage("--period is " + std::to_string(kMinPeriodMs) + " to " +
                         std::to_string(kMaxPeriodMs) + " milliseconds, not " +
                         args.value("period").value_or(""));
  }
  const std::vector<std::string> devices = args.values("device");
  const bool once = args.has("once");
  if (context.checking) return kCheckedOnly;

  std::vector<WatchedReader> readers;
  // The reader of the global options, unless only the command's --device name readers.
  if (devices.empty() || context.options.device || context.options.sim) {
    if (const int code = open_watched(context, readers); code != kExitOk) return code;
  }
  for (const std::string& device : devices) {
    Context each = context;
    each.options.sim = false;
    each.options.device = device;
    if (const int code = open_watched(each, readers); code != kExitOk) return code;
  }

  const StopRequest stop;
  while (!stop.requested()) {
    const auto started = std::chrono::steady_clock::now();
    for (WatchedReader& reader : readers) {
      if (poll_reader(context, reader, once)) return kExitOk;
    }
    const auto next = started + std::chrono::milliseconds(*period);
    while (!stop.requested() && std::chrono::steady_clock::now() < next) {
      std::this_thread::sleep_for(kStopCheck);
    }
  }
  std::fflush(stdout);
  // Ctrl-C is how a watch ends; only a --once that saw no card was cut short.
  return once ? kExitInterrupted : kExitOk;
}

}  // namespace tqtool
