// Whole cards: dump and restore, sector by sector or in one transfer.
#include <unistd.h>

#include <cstdio>

#include "card_access.h"
#include "card_dump.h"
#include "card_image.h"
#include "card_restore.h"
#include "command_table.h"
#include "progress_bar.h"
#include "system.h"
#include "tqreader.h"

namespace tqtool {
namespace {

std::string sector_list(const std::vector<int>& sectors) {
  std::string text;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    if (i > 0) text += i + 1 == sectors.size() ? " and " : ", ";
    text += std::to_string(sectors[i]);
  }
  return text;
}

std::vector<int> failed_sectors(const CardImage& image) {
  std::vector<int> failed;
  for (std::size_t i = 0; i < image.sectors.size(); ++i) {
    if (!image.sectors[i].done) failed.push_back(static_cast<int>(i));
  }
  return failed;
}

int dump_bulk(Context& context, CardImage& image) {
  if (image.layout.image_size() != kImage1k) {
    return context.usage("the whole-image transfer carries 1024 bytes: a 1K card only");
  }
  ProgressBar bar("dump", 1, "transfer");
  const int status = tq_read_all(context.dev, image.bytes.data());
  if (status == TQ_OK) bar.update(1);
  bar.finish();
  if (status != TQ_OK) return context.fail("Reading the card image in one transfer", status);
  for (SectorState& state : image.sectors) {
    state.done = true;
    state.note = "whole-image transfer";
  }
  return kExitOk;
}

int write_dump(Context& context, const CardImage& image, const std::string& format,
               const std::optional<std::string>& output) {
  std::string text;
  if (format == "table") text = image_table(image);
  if (format == "json") text = image_json(image).dump() + "\n";
  if (!output) {
    if (format == "raw") {
      if (isatty(STDOUT_FILENO) == 1) {
        return context.usage("a raw image is binary: give -o FILE, or redirect standard output");
      }
      platform::binary_stdout();
      std::fwrite(image.bytes.data(), 1, image.bytes.size(), stdout);
    } else {
      context.print(text);
    }
    return kExitOk;
  }
  const std::vector<std::uint8_t> bytes =
      format == "raw" ? image.bytes : std::vector<std::uint8_t>(text.begin(), text.end());
  if (std::string error = save_file(*output, bytes); !error.empty()) {
    return context.fail_text(error);
  }
  return kExitOk;
}

}  // namespace

int run_dump(Context& context, const ParsedArgs& args) {
  if (!args.operands.empty())
    return context.usage("dump takes no operands (the file goes after -o)");
  const auto output = args.value("output");
  const std::string format =
      args.value("format").value_or(output ? "raw" : (context.json() ? "json" : "table"));
  if (format != "raw" && format != "table" && format != "json") {
    return context.usage("--format is raw, table or json");
  }
  std::string error;
  const auto keys = keys_from_options(args, error);
  if (!keys) return context.usage(error);
  std::uint16_t type = 0;
  int status = request_card(context.dev, type);
  if (status != TQ_OK) return context.fail("Looking for a card in the field", status);
  std::size_t size = type == kTypeClassic4k ? kImage4k : kImage1k;
  if (const auto given = args.value("size")) {
    if (*given != "1k" && *given != "4k") return context.usage("--size is 1k or 4k");
    size = *given == "4k" ? kImage4k : kImage1k;
  }
  CardImage image(*CardLayout::for_image_size(size));
  if (args.has("bulk")) {
    if (const int code = dump_bulk(context, image); code != kExitOk) return code;
  } else {
    std::string action;
    status = read_card(context.dev, *keys, image, action);
    if (status != TQ_OK) return context.fail(action, status);
  }
  const bool json_summary = context.json() && output.has_value();
  if (const int code = write_dump(context, image, format, output); code != kExitOk) return code;
  const std::vector<int> failed = failed_sectors(image);
  const int read = image.layout.sector_count() - static_cast<int>(failed.size());
  if (json_summary) {
    Json failures = Json::array();
    for (int sector : failed) failures.push(sector);
    context.print_json(Json::object({{"ok", failed.empty()},
                                     {"file", *output},
                                     {"format", format},
                                     {"size", image.layout.image_size()},
                                     {"sectors_read", read},
                                     {"failed_sectors", std::move(failures)}}));
  } else if (output && !context.json()) {
    context.print("Dumped " + std::to_string(read) + " of " +
                  std::to_string(image.layout.sector_count()) + " sectors (" +
                  std::to_string(image.layout.image_size()) + " bytes) to " + *output + ".\n");
  }
  if (!failed.empty()) {
    const std::string sentence = "Sector" + std::string(failed.size() > 1 ? "s " : " ") +
                                 sector_list(failed) + " could not be read; " +
                                 (failed.size() > 1 ? "their" : "its") +
                                 " blocks are zeros in the image. " +
                                 image.sectors[static_cast<std::size_t>(failed[0])].note;
    std::fflush(stdout);
    std::fprintf(stderr, "tqtool: %s\n", sentence.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

int run_restore(Context& context, const ParsedArgs& args) {
  if (args.operands.size() != 1) return context.usage("restore takes one image FILE");
  const std::string& path = args.operands[0];
  const LoadedImage loaded = load_image_file(path);
  if (!loaded.error.empty()) return context.fail_text(loaded.error);
  CardImage image(*CardLayout::for_image_size(loaded.bytes.size()));
  image.bytes = loaded.bytes;
  std::string error;
  const auto given_keys = keys_from_options(args, error);
  if (!given_keys) return context.usage(error);

  std::uint16_t type = 0;
  int status = request_card(context.dev, type);
  if (status != TQ_OK) return context.fail("Looking for a card in the field", status);
  if (image.layout.image_size() == kImage4k && type != kTypeClassic4k) {
    return context.fail_text(path + " holds a 4K card, but the card in the field is " +
                             card_type_name(type) + ". Nothing was written.");
  }
  if (args.has("bulk")) {
    if (image.layout.image_size() != kImage1k) {
      return context.usage("the whole-image transfer carries 1024 bytes: a 1K image only");
    }
    ProgressBar bar("restore", 1, "transfer");
    status = tq_write_all(context.dev, image.bytes.data());
    if (status == TQ_OK) bar.update(1);
    bar.finish();
    if (status != TQ_OK) return context.fail("Writing the card image in one transfer", status);
    if (context.json()) {
      context.print_json(Json::object({{"ok", true}, {"file", path}, {"bulk", true}}));
    } else {
      context.print("Restored " + path + " in one whole-image transfer.\n");
    }
    return kExitOk;
  }

  const RestoreChoices choices{args.has("skip-trailers"), args.has("block0")};
  int blocks_written = 0;
  std::string action;
  status = write_card(context.dev, *given_keys, choices, image, blocks_written, action);
  if (status != TQ_OK) return context.fail(action, status);
  const std::vector<int> failed = failed_sectors(image);
  if (context.json()) {
    Json sectors = Json::array();
    for (std::size_t i = 0; i < image.sectors.size(); ++i) {
      sectors.push(Json::object({{"sector", static_cast<int>(i)},
                                 {"ok", image.sectors[i].done},
                                 {"note", image.sectors[i].note}}));
    }
    context.print_json(Json::object({{"ok", failed.empty()},
                                     {"file", path},
                                     {"blocks_written", blocks_written},
                                     {"sectors", std::move(sectors)}}));
  } else {
    context.print("Restored " +
                  std::to_string(image.layout.sector_count() - static_cast<int>(failed.size())) +
                  " of " + std::to_string(image.layout.sector_count()) + " sectors from " + path +
                  " (" + std::to_string(blocks_written) + " blocks written).\n");
  }
  if (!failed.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "tqtool: Sector%s %s could not be written: %s\n",
                 failed.size() > 1 ? "s" : "", sector_list(failed).c_str(),
                 image.sectors[static_cast<std::size_t>(failed[0])].note.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace tqtool
