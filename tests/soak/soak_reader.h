// One simulated reader of the line-noise soak, driven by one thread: its own
// simulator on its own pty with its own card; block writes and reads of
// sector 1 while the reader's answers are corrupted at the given rate, then
// value operations on the value blocks 5 and 6 of the same sector.
#pragma once

#include <array>
#include <cstdint>
#include <latch>
#include <memory>
#include <string>

#include "simulator.h"
#include "soak/soak_counts.h"

namespace tq::soak {

struct ReaderPlan {
  std::uint64_t calls = 0;
  std::uint64_t value_calls = 0;
  double noise_rate = 0.0;
  std::uint32_t seed = 0;
  // The card's serial bytes in the order the reader sends them. The readers
  // of one process hold different cards, so a call answered with the other
  // reader's card or data does not pass as right.
  std::array<std::uint8_t, 4> card_uid{};
  // Opened as a classic program opens its reader, with tq_init() on port 0
  // (TQ_COM1), under the process-wide link mode and card type; otherwise with
  // tqx_open(), keeping its own. One reader of a process at most.
  bool classic_open = false;
};

// The reader of the plan, with its card, not yet started.
std::unique_ptr<sim::Simulator> simulated_reader(const ReaderPlan& plan);

// Reaches the reader (started already, and for a classic opening named in
// TQ_COM1) and its card, then arrives at `noise_start` and waits there until
// every reader of the process has arrived, so that their noisy calls run at
// the same time; a reader that cannot be reached arrives too, and gives false
// with the reason. False with the reason also when the link is not in step
// once the noise stops.
bool run_reader(const ReaderPlan& plan, sim::Simulator& simulator, std::latch& noise_start,
                Counts& counts, std::string& error);

}  // namespace tq::soak
