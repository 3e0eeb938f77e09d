#include "sim_launcher.h"

#include "card_image.h"
#include "simulator.h"

namespace tqtool {
namespace {

class InProcessSimulator : public SimulatedReader {
 public:
  explicit InProcessSimulator(tq::sim::Options options) : simulator_(std::move(options)) {}
  bool start() { return simulator_.start(); }
  std::string error() const { return simulator_.error(); }
  std::string path() const override { return simulator_.path(); }

 private:
  tq::sim::Simulator simulator_;
};

}  // namespace

std::unique_ptr<SimulatedReader> SimulatedReader::start(const GlobalOptions& options,
                                                        std::string& error) {
  tq::sim::CardSpec card;
  if (options.sim_card == "1k") {
    card.type = tq::sim::CardType::classic_1k;
  } else if (options.sim_card == "4k") {
    card.type = tq::sim::CardType::classic_4k;
  } else if (options.sim_card == "value16") {
    card.type = tq::sim::CardType::value16;
  } else {
    error = "--sim-card must be 1k, 4k or value16, not " + options.sim_card + ".";
    return nullptr;
  }
  if (options.sim_image) {
    LoadedImage loaded = load_image_file(*options.sim_image);
    if (!loaded.error.empty()) {
      error = loaded.error;
      return nullptr;
    }
    const std::size_t wanted = card.type == tq::sim::CardType::classic_4k ? kImage4k : kImage1k;
    if (loaded.bytes.size() != wanted) {
      error = *options.sim_image + " holds " + std::to_string(loaded.bytes.size()) +
              " bytes, but the simulated " + options.sim_card + " card holds " +
              std::to_string(wanted) + ".";
      return nullptr;
    }
    card.image = std::move(loaded.bytes);
  }
  tq::sim::StationOptions station;
  station.cards = {card};
  if (options.sim_cpu == "t0") {
    station.cpu_card = tq::sim::CpuCardKind::t0;
  } else if (options.sim_cpu == "t1") {
    station.cpu_card = tq::sim::CpuCardKind::t1;
  } else if (options.sim_cpu == "none") {
    station.cpu_card = tq::sim::CpuCardKind::none;
  } else {
    error = "--sim-cpu must be t0, t1 or none, not " + options.sim_cpu + ".";
    return nullptr;
  }
  if (options.rs485_address) station.address = static_cast<std::uint8_t>(*options.rs485_address);
  tq::sim::Options sim_options;
  sim_options.stations = {station};
  auto simulator = std::make_unique<InProcessSimulator>(std::move(sim_options));
  if (!simulator->start()) {
    error = "The simulated reader did not start: " + simulator->error() + ".";
    return nullptr;
  }
  return simulator;
}

}  // namespace tqtool
