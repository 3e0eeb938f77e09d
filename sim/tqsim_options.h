// The command line of tqsim.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simulator.h"

namespace tq::sim {

struct TqsimOptions {
  std::vector<StationOptions> stations;
  // Per station, per card: the image file it was loaded from, or "".
  std::vector<std::vector<std::string>> image_paths;
  std::string link_path;
  std::string control_path;  // --control: the FIFO of field commands
  bool verbose = false;
  bool save_images = false;
  bool help = false;
};

// The options of argv[1..], or nothing with a reason in `error`.
std::optional<TqsimOptions> parse_tqsim_options(std::span<char* const> args, std::string& error);
std::string tqsim_help();

}  // namespace tq::sim
