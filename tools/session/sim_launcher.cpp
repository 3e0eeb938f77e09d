/*
 * Starts a simulated reader inside this process and hands it out behind the SimulatedReader
 * interface. The checked options are translated into a card, a contact card and a station, and the
 * simulator is started before the caller gets it. A build links either this code or
 * sim_unavailable.cpp, as both define the same two functions.
 */
#include "session/sim_launcher.h"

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
  // Owned by value, so destroying the SimulatedReader destroys the simulator too.
  tq::sim::Simulator simulator_;
};

}  // namespace

std::unique_ptr<SimulatedReader> SimulatedReader::start(const GlobalOptions& options,
                                                        std::string& error) {
  // The names were checked with the other options.
  tq::sim::CardSpec card;
  if (options.sim_card == "4k") {
    card.type = tq::sim::CardType::classic_4k;
  } else if (options.sim_card == "value16") {
    card.type = tq::sim::CardType::value16;
  } else {
    card.type = tq::sim::CardType::classic_1k;
  }
  // Empty when no --sim-image was given.
  card.image = options.sim_image_bytes;
  tq::sim::StationOptions station;
  station.cards = {card};
  if (options.sim_cpu == "t1") {
    station.cpu_card = tq::sim::CpuCardKind::t1;
  } else if (options.sim_cpu == "none") {
    station.cpu_card = tq::sim::CpuCardKind::none;
  } else {
    station.cpu_card = tq::sim::CpuCardKind::t0;
  }
  // The simulated station takes the address the session will call, so --sim and --rs485 work
  // together.
  if (options.rs485_address) station.address = static_cast<std::uint8_t>(*options.rs485_address);
  tq::sim::Options sim_options;
  sim_options.stations = {station};
  auto simulator = std::make_unique<InProcessSimulator>(std::move(sim_options));
  if (!simulator->start()) {
    // The reason is copied out here, because the simulator is destroyed on return.
    error = "The simulated reader did not start: " + simulator->error() + ".";
    return nullptr;
  }
  return simulator;
}

bool SimulatedReader::available() {
  return true;
}

}  // namespace tqtool
