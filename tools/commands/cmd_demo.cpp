// demo: a short tour of the reader, one printed step at a time.
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>

#include "cards/card_access.h"
#include "cards/card_dump.h"
#include "commands/command_table.h"
#include "commands/contact_protocol.h"
#include "format/demo_report.h"
#include "input/apdu_text.h"
#include "input/hex_input.h"
#include "messages/status_text.h"
#include "platform/terminal.h"
#include "tqreader.h"

namespace tqtool {
namespace {

// Runs a fixed sequence of fourteen steps on one reader: first its own devices, then a card in the
// field, then a contact card. run_demo opens the reader, picks a text or JSON renderer and hands
// each step to a Tour as a lambda that makes the library calls and returns a StepResult. Tour
// numbers the step, shows it through the renderer and appends it to the DemoResult, whose failures
// decide the exit code. The order matters: the block steps rely on the sector authenticated before
// them, and the value steps build on one another.
constexpr int kDemoSector = 1;
// Blocks 4 and 5 both lie in sector 1, which holds blocks 4 to 7, so one authentication of that
// sector covers all the block steps.
constexpr std::uint8_t kDataBlock = 4;
constexpr std::uint8_t kValueBlock = 5;
// When the value steps all succeed, block 5 goes from 100 to 150 after the top-up and to 120 after
// the debit.
constexpr std::uint32_t kStartValue = 100;
constexpr std::uint32_t kTopUp = 50;
constexpr std::uint32_t kDebit = 30;
constexpr std::uint16_t kBeep10ms = 10;
constexpr char kDisplayText[] = "12.34";
constexpr char kBlockText[] = "Hello, tqtool!  ";  // 16 characters
constexpr std::array<std::uint8_t, 5> kGetChallenge{0x00, 0x84, 0x00, 0x00, 0x08};
// The library reports answer lengths in one byte, so 255 at most, and 256 bytes have room for any
// length it can report.
constexpr std::size_t kAnswerRoom = 256;
constexpr int kSectorsShown = 2;

// Stored as the planned total before any step runs. Nothing derives it, so it has to change
// together with the tour.step calls in run_demo.
constexpr int kDemoSteps = 14;

// One step's outcome: a status, what failed, and what to show.
struct StepResult {
  int status = TQ_OK;
  Attempt attempt;     // set on failure
  std::string detail;  // shown after "ok", or in place of the failure sentence
  std::string note;    // lines shown under the step
};

// Leaves detail empty, so the failure sentence comes from the action and the call. A step with a
// sentence of its own fills a StepResult by hand, as the dump step does.
StepResult failed(std::string action, const char* call, int status) {
  return {status, {std::move(action), call}, {}, {}};
}
StepResult done(std::string detail) {
  return {TQ_OK, {}, std::move(detail), {}};
}

// Runs the steps in order, keeps what each did in the demo's result, and has
// the renderer show it.
class Tour {
 public:
  Tour(bool keep_going, DemoRenderer& renderer, DemoResult& result)
      : keep_going_(keep_going), renderer_(renderer), result_(result) {}

  // Runs the step unless an earlier one failed (without --keep-going). A
  // step that draws a progress bar on the terminal gets a line of its own
  // for the bar, so the bar does not overwrite the step's title.
  void step(const char* title, const std::function<StepResult()>& body,
            bool draws_progress = false) {
    // Once stopped_ is set, nothing clears it: later steps run no body and leave no entry, so the
    // result then holds fewer steps than planned.
    ++number_;
    if (stopped_) return;
    renderer_.step_started(number_, title, draws_progress && is_terminal(StandardStream::kError));
    StepResult outcome = body();
    DemoStep step{number_,
                  title,
                  outcome.status,
                  std::move(outcome.attempt),
                  std::move(outcome.detail),
                  std::move(outcome.note)};
    // The renderer and the stop test still read the step, so it is moved into the result only
    // after both.
    renderer_.step_finished(step);
    stopped_ = !step.ok() && !keep_going_;
    result_.steps.push_back(std::move(step));
  }

 private:
  bool keep_going_;
  DemoRenderer& renderer_;
  DemoResult& result_;
  int number_ = 0;
  bool stopped_ = false;
};

// The first sectors of a dump as `tqtool dump` shows them, indented under
// the demo's step.
std::string first_sectors(const CardImage& image) {
  CardImage shown = image;
  for (std::size_t sector = kSectorsShown; sector < shown.sectors.size(); ++sector) {
    shown.sectors[sector] = SectorState{};
  }
  std::string table = image_table(shown);
  // Keeps the text before the heading of sector 2. If that heading is not found, find gives npos
  // and the whole table stays.
  table = table.substr(0, table.find("Sector  2"));
  std::string indented;
  // Each pass copies one line with its newline, which relies on the table ending in a newline.
  for (std::size_t at = 0; at < table.size();) {
    const std::size_t end = table.find('\n', at);
    indented += "      " + table.substr(at, end - at + 1);
    at = end + 1;
  }
  return indented;
}

// Reads the block from the card instead of computing the expected number. A failed read gives a
// remark and not a failed step, since the write before it has already succeeded. The value is
// shown as signed: 0xFFFFFFFF appears as -1.
std::string value_text(std::int32_t dev) {
  std::uint32_t value = 0;
  const int status = tq_readval(dev, kValueBlock, &value);
  if (status != TQ_OK) return "(the value could not be read back)";
  return "block " + std::to_string(kValueBlock) + " now holds " +
         std::to_string(static_cast<std::int32_t>(value));
}

}  // namespace

int run_demo(Context& context, const ParsedArgs& args) {
  if (!args.operands.empty()) return context.usage("demo takes no operands");
  if (const int code = context.open_reader(); code != kExitOk) return code;
  const std::int32_t dev = context.dev;
  DemoResult result;
  result.port = context.port_name;
  result.planned = kDemoSteps;
  DemoTextRenderer text;
  DemoJsonRenderer json;
  // The renderers are two separate types, so the cast gives the conditional a common base to refer
  // to. Both objects outlive the tour, which keeps only a reference.
  DemoRenderer& renderer = context.json() ? static_cast<DemoRenderer&>(json) : text;
  renderer.begin(result.port);
  Tour tour(args.has("keep-going"), renderer, result);

  tour.step("Open the reader", [&] {
    return done("device handle " + std::to_string(dev) + ", " +
                (context.options.rs485_address ? "RS-485" : "RS-232") + " at " +
                std::to_string(context.options.baud) + " baud");
  });
  tour.step("Beep", [&] {
    const int status = tq_beep(dev, kBeep10ms);
    if (status != TQ_OK) return failed("Sounding the buzzer", "tq_beep", status);
    return done(std::to_string(kBeep10ms * 10) + " ms");
  });
  tour.step("Show digits on the display", [&] {
    // The library may change the text in place, so it gets a writable copy: six bytes, the five
    // characters and the terminator.
    std::array<char, sizeof kDisplayText> text{};
    std::memcpy(text.data(), kDisplayText, sizeof kDisplayText);
    const int status = tq_disp_str(dev, text.data());
    if (status != TQ_OK) return failed("Showing digits on the display", "tq_disp_str", status);
    return done(std::string("shows ") + kDisplayText);
  });
  tour.step("Find the card", [&] {
    CardIdentity card;
    const CallResult found = find_card(dev, card);
    if (!found.ok()) return failed("Looking for a card in the field", found.call, found.status);
    char text[96];
    std::snprintf(text, sizeof text, "%s, serial %08X", card_type_name(card.type), card.serial);
    return done(text);
  });
  // Used twice: for the session that the block steps need, and as the only key the dump step
  // offers to read_card.
  const KeyChoice transport_key{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, KeyType::kA};
  tour.step("Authenticate sector 1", [&] {
    const CallResult result = authenticate(dev, kDemoSector, transport_key);
    if (!result.ok()) {
      return failed("Authenticating sector 1 with " + key_text(transport_key), result.call,
                    result.status);
    }
    return done("with " + key_text(transport_key));
  });
  tour.step("Write block 4", [&] {
    std::array<std::uint8_t, 16> data{};
    // Copies 16 of the 17 bytes in kBlockText, as a block has no room for the terminator.
    std::memcpy(data.data(), kBlockText, data.size());
    const int status = tq_write(dev, kDataBlock, data.data());
    if (status != TQ_OK) return failed("Writing block 4", "tq_write", status);
    return done(std::string("\"") + kBlockText + "\"");
  });
  tour.step("Read block 4 back", [&] {
    std::array<std::uint8_t, 16> data{};
    const int status = tq_read(dev, kDataBlock, data.data());
    if (status != TQ_OK) return failed("Reading block 4", "tq_read", status);
    const bool same = std::memcmp(data.data(), kBlockText, data.size()) == 0;
    return done(format_hex(data, ' ') + (same ? "  (as written)" : "  (DIFFERS)"));
  });
  tour.step("Make block 5 a value block", [&] {
    const int status = tq_initval(dev, kValueBlock, kStartValue);
    if (status != TQ_OK) return failed("Formatting block 5 as a value block", "tq_initval", status);
    return done(value_text(dev));
  });
  tour.step("Top up by 50", [&] {
    const int status = tq_increment(dev, kValueBlock, kTopUp);
    if (status != TQ_OK) return failed("Adding 50 to block 5", "tq_increment", status);
    return done(value_text(dev));
  });
  tour.step("Debit 30", [&] {
    const int status = tq_decrement(dev, kValueBlock, kDebit);
    if (status != TQ_OK) return failed("Subtracting 30 from block 5", "tq_decrement", status);
    return done(value_text(dev));
  });
  CardImage image(*CardLayout::for_image_size(kImage1k));
  tour.step(
      "Dump the card",
      [&] {
        const KeyChoice keys[] = {transport_key};
        const WalkStop stop = read_card(dev, keys, image);
        // A stopped walk brings its own sentence, which goes into detail, so the call name stays
        // empty. Sectors left undone by a walk that did not stop only lower the count below, and
        // the step still succeeds.
        if (stop.stopped()) {
          StepResult result;
          result.status = stop.status;
          result.attempt = {"Dumping the card", ""};
          result.detail = stop.sentence;
          return result;
        }
        int read = 0;
        for (const SectorState& sector : image.sectors) read += sector.done ? 1 : 0;
        StepResult result =
            done(std::to_string(read) + " of " + std::to_string(image.sectors.size()) +
                 " sectors read; the first two:");
        // The two sectors that the steps above touched.
        result.note = first_sectors(image);
        return result;
      },
      true);
  std::array<std::uint8_t, kAnswerRoom> atr{};
  std::uint8_t atr_length = 0;
  tour.step("Reset the contact card", [&] {
    const int status = tq_cpureset(dev, &atr_length, atr.data());
    if (status != TQ_OK) return failed("Resetting the contact card", "tq_cpureset", status);
    const auto view = std::span(atr).first(atr_length);
    return done("ATR " + format_hex(view, ' ') + " (" + contact_protocol(dev) + ")");
  });
  tour.step("Exchange an APDU", [&] {
    std::array<std::uint8_t, kAnswerRoom> response{};
    std::uint8_t length = 0;
    const int status =
        tq_cpuapdu(dev, kGetChallenge.size(), kGetChallenge.data(), &length, response.data());
    if (status != TQ_OK) return failed("Sending GET CHALLENGE", "tq_cpuapdu", status);
    const auto view = std::span(response).first(length);
    std::string text =
        "GET CHALLENGE " + format_hex(kGetChallenge, ' ') + " -> " + format_hex(view, ' ');
    // The status word is the last two bytes of the answer: eight challenge bytes and 90 00 give a
    // length of 10, so bytes 8 and 9 are looked up. A status word that reports an error is shown
    // without failing the step, since the exchange itself worked.
    if (length >= 2) {
      const std::string meaning = status_word_text(view[length - 2], view[length - 1]);
      if (!meaning.empty()) text += " (" + meaning + ")";
    }
    return done(text);
  });
  tour.step("Power the contact card down", [&] {
    const int status = tq_cpudown(dev);
    if (status != TQ_OK) return failed("Powering the contact card down", "tq_cpudown", status);
    return done("");
  });
  renderer.end(result);
  return result.failures() == 0 ? kExitOk : kExitFailed;
}

}  // namespace tqtool
