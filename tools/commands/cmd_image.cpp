// Whole cards: dump and restore, sector by sector or in one transfer.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "cards/card_access.h"
#include "cards/card_dump.h"
#include "cards/card_restore.h"
#include "cards/sector_session.h"
#include "commands/command_table.h"
#include "files/dump_companion.h"
#include "files/replace_file.h"
#include "files/restore_check.h"
#include "format/card_image.h"
#include "format/progress_bar.h"
#include "messages/sector_list.h"
#include "platform/system.h"
#include "platform/terminal.h"
#include "tqreader.h"

namespace tqtool {
namespace {

// Copies a card into an image and writes an image back to a card. Both commands check their
// options, and a restore its file, before they open the reader; then they go sector by sector
// through read_card or write_card, or use one transfer with --bulk. A walk leaves a state for each
// sector and a stop if it ended early. From these come the summary or JSON on standard output and
// the sentences for context.tell about what was left out. A dump succeeds only when no sector is
// missing, a restore when none failed, was not reached or is unknown.
std::string plural(std::size_t count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

// "Sector 2" or "Sectors 2, 5 and 7 to 9" ("sector 2" ... inside a sentence).
std::string sectors_text(const std::vector<int>& sectors, bool capital = true) {
  return plural(sectors.size(), capital ? "Sector " : "sector ",
                capital ? "Sectors " : "sectors ") +
         sector_ranges(sectors);
}

// Sectors grouped by the reason given for each, in the order of first
// appearance, so that sixteen sectors refused for one reason make one line.
std::vector<std::pair<std::string, std::vector<int>>> by_reason(
    const std::vector<int>& sectors, const std::function<const std::string&(int)>& reason_of) {
  std::vector<std::pair<std::string, std::vector<int>>> groups;
  for (int sector : sectors) {
    const std::string& reason = reason_of(sector);
    // A plain search through the groups keeps them in order of first appearance, which a sorted
    // map would not. Reasons A, B, A for sectors 1, 2, 3 give A with 1 and 3, then B with 2.
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& entry) { return entry.first == reason; });
    if (group == groups.end()) {
      groups.emplace_back(reason, std::vector<int>{});
      // Adding an entry can move the vector's storage, so the iterator is taken anew before it is
      // used.
      group = groups.end() - 1;
    }
    group->second.push_back(sector);
  }
  return groups;
}

Json sector_array(const std::vector<int>& sectors) {
  Json array = Json::array();
  for (int sector : sectors) array.push(sector);
  return array;
}

// ---- dump ----

struct DumpRequest {
  std::optional<std::string> output;
  std::string format;
  bool partial = false;
  // Empty when --size was not given; run_dump then goes by the card's type.
  std::optional<std::size_t> size;
  bool bulk = false;
};

// The image must have the 1K layout, because the transfer carries 1024 bytes into its buffer;
// run_dump makes sure of this before the call. On failure no sector is marked as done, and the
// caller returns without writing a file.
int dump_bulk(Context& context, CardImage& image) {
  ProgressBar bar("dump", 1, "transfer");
  const int status = tq_read_all(context.dev, image.bytes.data());
  if (status == TQ_OK) bar.update(1);
  bar.finish();
  if (status != TQ_OK) {
    return context.fail({"Reading the card image in one transfer", "tq_read_all"}, status);
  }
  // One transfer gives no state for each sector, so all are marked as done here; run_dump would
  // otherwise count every one of them as missing.
  for (SectorState& state : image.sectors) {
    state.done = true;
    state.note = "whole-image transfer";
  }
  return kExitOk;
}

// Serves the two text formats only. Both callers deal with raw images themselves, so the empty
// result is not used for them.
std::string image_text(const CardImage& image, const std::string& format) {
  if (format == "table") return image_table(image);
  if (format == "json") return image_json(image).dump() + "\n";
  return {};
}

// Writes the image to its file. A raw image that lacks sectors gets its
// companion first, so that at no moment does the file stand there with zeros
// that nothing marks as missing; a complete one replaces a companion left by
// an earlier partial dump of the same name.
std::string save_dump(const CardImage& image, const CardIdentity& card, const std::string& format,
                      const std::string& output, bool complete) {
  if (format != "raw") {
    const std::string text = image_text(image, format);
    return replace_file(output,
                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  const auto companion = companion_path(output);
  const std::string text = companion_text(image, card);
  const std::span<const std::uint8_t> companion_bytes(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (!complete) {
    // If the companion cannot be written, the image file is not touched either.
    if (std::string error = replace_file(companion, companion_bytes); !error.empty()) return error;
  }
  if (std::string error = replace_file(output, image.bytes); !error.empty()) return error;
  // For a complete image the order is reversed: an older companion, which marks sectors as
  // missing, is replaced only once the full bytes are in place. Where no companion exists, none is
  // made.
  if (complete && companion_exists(output)) return replace_file(companion, companion_bytes);
  return {};
}

int print_dump_to_stdout(Context& context, const CardImage& image, const std::string& format) {
  if (format != "raw") {
    context.print(image_text(image, format));
    return kExitOk;
  }
  // Bytes pass unchanged (on Windows a 0x0A would otherwise become 0x0D 0x0A).
  platform::binary_stdout();
  std::fwrite(image.bytes.data(), 1, image.bytes.size(), stdout);
  return kExitOk;
}

// An empty result means that a usage error was found and its exit code stored in code; on success
// code is left as it was. All of this is decided before the reader opens.
std::optional<DumpRequest> dump_request(Context& context, const ParsedArgs& args, int& code) {
  DumpRequest request;
  if (!args.operands.empty()) {
    code = context.usage("dump takes no operands (the file goes after -o)");
    return std::nullopt;
  }
  request.output = args.value("output");
  // Without --format, the output decides: a file gets raw bytes, and standard output gets JSON
  // with the JSON option or else a table.
  request.format =
      args.value("format").value_or(request.output ? "raw" : (context.json() ? "json" : "table"));
  if (request.format != "raw" && request.format != "table" && request.format != "json") {
    code = context.usage("--format is raw, table or json");
    return std::nullopt;
  }
  request.partial = args.has("partial");
  // Without -o an incomplete image is printed in any case, so --partial would have nothing to
  // change there.
  if (request.partial && !request.output) {
    code = context.usage("--partial goes with -o FILE");
    return std::nullopt;
  }
  if (!request.output && request.format == "raw" && is_terminal(StandardStream::kOutput)) {
    code = context.usage("a raw image is binary: give -o FILE, or redirect standard output");
    return std::nullopt;
  }
  if (const auto given = args.value("size")) {
    if (*given != "1k" && *given != "4k") {
      code = context.usage("--size is 1k or 4k");
      return std::nullopt;
    }
    request.size = *given == "4k" ? kImage4k : kImage1k;
  }
  request.bulk = args.has("bulk");
  // An absent size compares unequal to kImage4k, so --bulk without --size passes here; run_dump
  // tests it again once the card's type is known.
  if (request.bulk && request.size == kImage4k) {
    code = context.usage("the whole-image transfer carries 1024 bytes: a 1K card only");
    return std::nullopt;
  }
  return request;
}

// What went missing, as sentences for standard error: where the walk stopped
// and which sectors the card refused.
std::vector<std::string> missing_notes(const CardImage& image, const WalkStop& stop) {
  // Sorts the undone sectors by where the walk stopped: those from the stop on were not reached,
  // those before it were refused. With a stop at sector 5 and sector 2 undone on a 1K card,
  // refused holds 2 and not_reached holds 5 to 15. If the walk ran to its end, every undone sector
  // counts as refused.
  std::vector<int> refused;
  std::vector<int> not_reached;
  for (int sector = 0; sector < image.layout.sector_count(); ++sector) {
    if (image.sectors[static_cast<std::size_t>(sector)].done) continue;
    (stop.stopped() && sector >= stop.sector ? not_reached : refused).push_back(sector);
  }
  std::vector<std::string> notes;
  if (!refused.empty()) {
    notes.push_back(sectors_text(refused) + " could not be read: " +
                    image.sectors[static_cast<std::size_t>(refused.front())].note);
  }
  if (!not_reached.empty()) {
    notes.push_back("The dump stopped at sector " + std::to_string(stop.sector) + ", so " +
                    sectors_text(not_reached, false) + plural(not_reached.size(), " was", " were") +
                    " not read: " + stop.sentence);
  }
  return notes;
}

// What a dump to a file did: the result that the two renderers below print.
struct DumpReport {
  std::string output;
  std::string format;
  bool written = false;  // the file holds the image now
  bool existed = false;  // a file stood at the name before (for a dump not written)
  int sectors_read = 0;
  int sector_count = 0;
  std::size_t size = 0;
  std::vector<int> missing;
  std::optional<std::string> companion;  // the companion written beside a partial raw image
  std::optional<int> stopped_at;
  std::vector<std::string> missing_notes;

  // Says nothing about the file: a dump saved with --partial is written and still not complete.
  bool complete() const { return missing.empty(); }
};

// The ok value follows completeness, so a partial dump gives ok false together with written true.
// The companion and stopped_at keys are set in every case, with an empty Json when there is
// nothing to name.
Json dump_json(const DumpReport& report) {
  Json json = Json::object({{"ok", report.complete()},
                            {"file", report.output},
                            {"written", report.written},
                            {"format", report.format},
                            {"size", report.size},
                            {"sectors_read", report.sectors_read},
                            {"failed_sectors", sector_array(report.missing)}});
  json.set("companion", report.companion ? Json(*report.companion) : Json());
  json.set("stopped_at", report.stopped_at ? Json(*report.stopped_at) : Json());
  return json;
}

// A dump that was not written prints nothing on standard output; dump_notes explains it instead.
std::string dump_text(const DumpReport& report) {
  if (!report.written) return {};
  return "Dumped " + std::to_string(report.sectors_read) + " of " +
         std::to_string(report.sector_count) + " sectors (" + std::to_string(report.size) +
         " bytes) to " + report.output +
         (report.companion ? "; " + *report.companion + " lists the sectors that are missing"
                           : "") +
         ".\n";
}

// Adds to the sentences from missing_notes what became of the file. A dump that was not written
// tells whether an older file is still there, and a partial raw image points to its companion. A
// partial table or JSON file gets no extra sentence.
std::vector<std::string> dump_notes(const DumpReport& report) {
  if (report.complete()) return {};
  std::vector<std::string> notes = report.missing_notes;
  if (!report.written) {
    const std::string companion_name = companion_path(report.output).string();
    notes.push_back(
        "Nothing was written to " + report.output +
        (report.existed ? ": it keeps what it held" : ": no file was made") +
        ". --partial writes the " + std::to_string(report.sectors_read) +
        " sectors that were read" +
        (report.format == "raw" ? ", with " + companion_name + " listing the missing ones." : "."));
  } else if (report.companion) {
    notes.push_back(sectors_text(report.missing) + plural(report.missing.size(), " is", " are") +
                    " zeros in the image and missing in " + *report.companion + ".");
  }
  return notes;
}

}  // namespace

// Settles options and keys before the port opens, then finds the card, fixes the image size and
// reads. The helpers that can fail hand their exit code back through code.
int run_dump(Context& context, const ParsedArgs& args) {
  int code = kExitOk;
  const auto request = dump_request(context, args, code);
  if (!request) return code;
  const auto keys = key_options(context, args, code);
  if (!keys) return code;
  if (code = context.open_reader(); code != kExitOk) return code;

  CardIdentity card;
  const CallResult found = find_card(context.dev, card);
  if (!found.ok())
    return context.fail({"Looking for a card in the field", found.call}, found.status);
  // The layout can be absent for a card type; the size test below is then skipped, and the size is
  // 1K unless --size says otherwise.
  const auto card_layout = layout_of_type(card.type);
  const std::size_t size =
      request->size.value_or(card.type == kTypeClassic4k ? kImage4k : kImage1k);
  // Only a size larger than the card is refused. With --size 1k, a 4K card gives its first 1024
  // bytes.
  if (card_layout && size > card_layout->image_size()) {
    return context.fail_text("--size 4k asks for 4096 bytes, but the card in the field is " +
                             card_size_text(card.type, *card_layout) + ". Nothing was read.");
  }
  // The size is one of the two known image sizes here, so a layout exists and can be dereferenced.
  CardImage image(*CardLayout::for_image_size(size));
  // Catches --bulk without --size on a 4K card, which dump_request could not know about.
  if (request->bulk && size != kImage1k) {
    return context.fail_text(
        "The whole-image transfer carries 1024 bytes, but the card in the "
        "field holds 4096. Nothing was read.");
  }
  WalkStop stop;
  if (request->bulk) {
    if (code = dump_bulk(context, image); code != kExitOk) return code;
  } else {
    stop = read_card(context.dev, *keys, image);
  }
  // The sector states alone decide what is missing, so a walk and a bulk transfer are judged in
  // the same way from here on.
  std::vector<int> missing;
  for (std::size_t i = 0; i < image.sectors.size(); ++i) {
    if (!image.sectors[i].done) missing.push_back(static_cast<int>(i));
  }
  const bool complete = missing.empty();
  const int read = image.layout.sector_count() - static_cast<int>(missing.size());
  // Standard output gets the image even when sectors are missing, and --partial is not needed for
  // it. The gaps are told separately, so they do not mix with the image data, and the exit code
  // reports the failure.
  if (!request->output) {
    print_dump_to_stdout(context, image, request->format);
    if (complete) return kExitOk;
    for (const std::string& note : missing_notes(image, stop)) context.tell(note);
    context.tell("The sectors that were not read are zeros in the image.");
    return kExitFailed;
  }
  DumpReport report;
  report.output = *request->output;
  report.format = request->format;
  // Without --partial an incomplete dump leaves the file alone, so an earlier good image under the
  // same name is not lost.
  report.written = complete || request->partial;
  report.sectors_read = read;
  report.sector_count = image.layout.sector_count();
  report.size = image.layout.image_size();
  report.missing = missing;
  if (report.written) {
    if (std::string error = save_dump(image, card, report.format, report.output, complete);
        !error.empty()) {
      return context.fail_text(error);
    }
  } else {
    std::error_code error;
    // The form with an error code does not throw; if the test itself fails, the file counts as not
    // there.
    report.existed = std::filesystem::exists(report.output, error);
  }
  // Names the companion only in the case where save_dump wrote one that lists missing sectors; a
  // companion refreshed after a complete dump is not mentioned.
  if (report.written && !complete && report.format == "raw") {
    report.companion = companion_path(report.output).string();
  }
  if (stop.stopped()) report.stopped_at = stop.sector;
  report.missing_notes = missing_notes(image, stop);
  if (context.json()) {
    context.print_json(dump_json(report));
  } else {
    context.print(dump_text(report));
  }
  for (const std::string& note : dump_notes(report)) context.tell(note);
  // A partial dump that was asked for and saved still ends with the failure code, so a script
  // cannot take it for a whole card.
  return complete ? kExitOk : kExitFailed;
}

// ---- restore ----

namespace {

// These names go into the JSON output, so changing one changes what scripts read. A sector that
// failed is called not_restored there.
const char* state_name(RestoreState state) {
  switch (state) {
    case RestoreState::kRestored:
      return "restored";
    case RestoreState::kLeftAlone:
      return "left_alone";
    case RestoreState::kFailed:
      return "not_restored";
    case RestoreState::kNotReached:
      return "not_reached";
    case RestoreState::kUnknown:
      return "unknown";
  }
  return "";
}

// The index in outcome.sectors is the sector number, so each list comes out in ascending order.
std::vector<int> sectors_in(const RestoreOutcome& outcome, RestoreState state) {
  std::vector<int> sectors;
  for (std::size_t i = 0; i < outcome.sectors.size(); ++i) {
    if (outcome.sectors[i].state == state) sectors.push_back(static_cast<int>(i));
  }
  return sectors;
}

// Needs a 1K image that passed its checks, as run_restore ensures. The transfer gives one status
// for the whole card, so there is no RestoreReport: a failure cannot say which sectors were
// written.
int restore_bulk(Context& context, const CardImage& image, const std::string& path) {
  ProgressBar bar("restore", 1, "transfer");
  const int status = tq_write_all(context.dev, image.bytes.data());
  if (status == TQ_OK) bar.update(1);
  bar.finish();
  if (status != TQ_OK) {
    return context.fail({"Writing the card image in one transfer", "tq_write_all"}, status);
  }
  if (context.json()) {
    context.print_json(Json::object({{"ok", true}, {"file", path}, {"bulk", true}}));
  } else {
    context.print("Restored " + path + " in one whole-image transfer.\n");
  }
  return kExitOk;
}

// What a restore did, sorted by the state each sector ended in: the result
// that the two renderers below print.
struct RestoreReport {
  // Only a reference: the outcome must outlive the report, as it does in report_restore, where the
  // report is a local object.
  const RestoreOutcome& outcome;
  std::string path;
  std::vector<int> restored, left_alone, failed, not_reached, unknown;

  RestoreReport(const RestoreOutcome& done, std::string file)
      : outcome(done),
        path(std::move(file)),
        restored(sectors_in(done, RestoreState::kRestored)),
        left_alone(sectors_in(done, RestoreState::kLeftAlone)),
        failed(sectors_in(done, RestoreState::kFailed)),
        not_reached(sectors_in(done, RestoreState::kNotReached)),
        unknown(sectors_in(done, RestoreState::kUnknown)) {}
  // Sectors left alone do not count against success, because --skip-bad asked for them to be
  // skipped.
  bool ok() const { return failed.empty() && not_reached.empty() && unknown.empty(); }
};

// Here ok has two meanings: for the whole restore it tolerates sectors left alone, while for a
// single sector it is true only if that sector was restored.
Json restore_json(const RestoreReport& report) {
  const RestoreOutcome& outcome = report.outcome;
  Json sectors = Json::array();
  for (std::size_t i = 0; i < outcome.sectors.size(); ++i) {
    const SectorRestore& sector = outcome.sectors[i];
    sectors.push(Json::object({{"sector", static_cast<int>(i)},
                               {"state", state_name(sector.state)},
                               {"ok", sector.state == RestoreState::kRestored},
                               {"blocks_written", sector.blocks_written},
                               {"note", sector.note}}));
  }
  // Failed and unreached sectors are joined into one list. Each part is ascending but the joined
  // list need not be, hence the sort. Unknown sectors keep a list of their own, since their
  // content is in doubt.
  std::vector<int> not_restored = report.failed;
  not_restored.insert(not_restored.end(), report.not_reached.begin(), report.not_reached.end());
  std::sort(not_restored.begin(), not_restored.end());
  Json json = Json::object({{"ok", report.ok()},
                            {"file", report.path},
                            {"blocks_written", outcome.blocks_written},
                            {"restored", sector_array(report.restored)},
                            {"left_alone", sector_array(report.left_alone)},
                            {"not_restored", sector_array(not_restored)},
                            {"unknown", sector_array(report.unknown)}});
  json.set("stopped_at", outcome.stop.stopped() ? Json(outcome.stop.sector) : Json());
  if (outcome.stop.stopped()) json.set("message", outcome.stop.sentence);
  json.set("sectors", std::move(sectors));
  return json;
}

// The summary for standard output.
std::string restore_text(const RestoreReport& report) {
  std::string text = "Restored " + std::to_string(report.restored.size()) + " of " +
                     std::to_string(report.outcome.sectors.size()) + " sectors from " +
                     report.path + " (" + std::to_string(report.outcome.blocks_written) +
                     " blocks written).\n";
  // The second line names the restored sectors only when some were not; after a full restore the
  // count says enough.
  if (!report.ok() || !report.left_alone.empty()) {
    text += report.restored.empty() ? std::string("No sector was restored.\n")
                                    : "Restored: " + sectors_text(report.restored, false) + ".\n";
  }
  return text;
}

// Every sector that was not restored, with the reason: sentences for
// standard error, in text and JSON alike.
std::vector<std::string> restore_notes(const RestoreReport& report) {
  const RestoreOutcome& outcome = report.outcome;
  std::vector<std::string> notes;
  // The return type is spelled out because by_reason expects a reference. Without it the lambda
  // would return a copy, and the reference would point to a string that is already gone.
  const auto note_of = [&](int sector) -> const std::string& {
    return outcome.sectors[static_cast<std::size_t>(sector)].note;
  };
  for (const auto& [reason, sectors] : by_reason(report.left_alone, note_of)) {
    notes.push_back(sectors_text(sectors) + plural(sectors.size(), " was", " were") +
                    " left alone (--skip-bad): " + reason + ".");
  }
  // Failed sectors are not grouped by reason as those left alone are, because each sentence gives
  // the sector's own number of written blocks.
  for (int sector : report.failed) {
    const SectorRestore& restore = outcome.sectors[static_cast<std::size_t>(sector)];
    const std::string written =
        restore.blocks_written == 0
            ? std::string("nothing of it was written")
            : std::to_string(restore.blocks_written) + " of its blocks " +
                  plural(static_cast<std::size_t>(restore.blocks_written), "was", "were") +
                  " written";
    notes.push_back("Sector " + std::to_string(sector) + " was not restored (" + written +
                    "): " + restore.note);
  }
  for (int sector : report.unknown) {
    const SectorRestore& restore = outcome.sectors[static_cast<std::size_t>(sector)];
    notes.push_back("Sector " + std::to_string(sector) +
                    " is unknown: " + std::to_string(restore.blocks_written) + " of its blocks " +
                    plural(static_cast<std::size_t>(restore.blocks_written), "was", "were") +
                    " written, and block " + std::to_string(restore.unknown_block) +
                    " may or may not have been when the link failed. Read it back (tqtool read " +
                    std::to_string(restore.unknown_block) +
                    ") or restore the image again: " + restore.note);
  }
  if (!report.not_reached.empty()) {
    notes.push_back(sectors_text(report.not_reached) +
                    plural(report.not_reached.size(), " was", " were") +
                    " not written: the restore stopped at sector " +
                    std::to_string(outcome.stop.sector) + ". " + outcome.stop.sentence);
  }
  return notes;
}

// The summary or JSON goes to standard output and the notes go to context.tell in both modes, so
// JSON output stays parseable.
int report_restore(Context& context, const RestoreOutcome& outcome, const std::string& path) {
  const RestoreReport report(outcome, path);
  if (context.json()) {
    context.print_json(restore_json(report));
  } else {
    context.print(restore_text(report));
  }
  for (const std::string& note : restore_notes(report)) context.tell(note);
  return report.ok() ? kExitOk : kExitFailed;
}

}  // namespace

// Works from the cheap checks to the costly ones: operand and keys, image file, companion, each
// sector's content, and only then the reader and the card. A refusal before write_card or
// restore_bulk therefore leaves the card as it was.
int run_restore(Context& context, const ParsedArgs& args) {
  if (args.operands.size() != 1) return context.usage("restore takes one image FILE");
  const std::string& path = args.operands[0];
  int code = kExitOk;
  const auto given_keys = key_options(context, args, code);
  if (!given_keys) return code;
  const LoadedImage loaded = load_image_file(path);
  if (!loaded.error.empty()) return context.input_usage(loaded.error);
  // Relies on load_image_file reporting an error for any size without a layout; only then is there
  // a layout to dereference.
  CardImage image(*CardLayout::for_image_size(loaded.bytes.size()));
  image.bytes = loaded.bytes;
  // The companion is optional: without one, check_image gets a null pointer and judges the sectors
  // by the image alone.
  const CompanionLoad companion = load_companion(path, image.bytes);
  if (!companion.error.empty()) return context.input_usage(companion.error);
  const bool bulk = args.has("bulk");
  if (bulk && image.layout.image_size() != kImage1k) {
    return context.usage("the whole-image transfer carries 1024 bytes: a 1K image only");
  }

  // Every sector is checked before anything goes to the card.
  const std::vector<SectorCheck> checks =
      check_image(image, companion.companion ? &*companion.companion : nullptr);
  std::vector<int> bad;
  for (const SectorCheck& check : checks) {
    if (!check.ok) bad.push_back(check.sector);
  }
  // A bad sector ends the command unless --skip-bad is given. With --bulk it ends the command even
  // then, since one transfer writes the whole card and can skip nothing.
  if (!bad.empty() && (bulk || !args.has("skip-bad"))) {
    const auto reason_of = [&](int sector) -> const std::string& {
      // Uses the sector number as an index, so checks must hold one entry for each sector, in
      // order.
      return checks[static_cast<std::size_t>(sector)].reason;
    };
    for (const auto& [reason, sectors] : by_reason(bad, reason_of)) {
      context.tell(path + ": " + sectors_text(sectors, false) + " cannot be restored: " + reason +
                   ".");
    }
    return context.usage(
        path + " holds " + plural(bad.size(), "a sector", "sectors") +
        " that cannot be restored (" + sector_ranges(bad) + "). Nothing was written. " +
        (bulk ? std::string("The whole-image transfer cannot leave sectors alone.")
              : "--skip-bad restores the other sectors and leaves " +
                    plural(bad.size(), "this one", "these") + " alone on the card."));
  }

  if (code = context.open_reader(); code != kExitOk) return code;
  std::uint16_t type = 0;
  const CallResult requested = request_card(context.dev, type);
  if (!requested.ok()) {
    return context.fail({"Looking for a card in the field", requested.call}, requested.status);
  }
  // Only a 4K image on another type of card is refused; a 1K image may go to a 4K card.
  if (image.layout.image_size() == kImage4k && type != kTypeClassic4k) {
    return context.fail_text(path + " holds a 4K card, but the card in the field is " +
                             card_type_name(type) + ". Nothing was written.");
  }
  if (bulk) return restore_bulk(context, image, path);
  const RestoreChoices choices{args.has("skip-trailers"), args.has("block0")};
  // The checks go along so that write_card can leave the bad sectors alone. With --skip-bad
  // absent, none are left at this point.
  const RestoreOutcome outcome = write_card(context.dev, *given_keys, choices, image, checks);
  return report_restore(context, outcome, path);
}

}  // namespace tqtool
