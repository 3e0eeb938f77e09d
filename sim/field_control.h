// Runtime control of the simulated field: a FIFO that takes one command per
// line, so that tests, and users trying their own applications, can take a
// card away and put one back while the reader serves.
//
//   remove               empty the contactless field of station 0
//   insert CARD          put a card into it (CARD as for --card)
//   cpu none|t0|t1       take the contact card out or put one in
//
// A command may start with "@ADDR " to name another station by its address.
#pragma once

#include <string>
#include <thread>

#include "simulator.h"

namespace tq::sim {

// Applies one command line; false, with a reason in `error`, when it is not one.
bool apply_field_command(Simulator& sim, const std::string& line, std::string& error);

class FieldControl {
 public:
  FieldControl() = default;
  ~FieldControl();
  FieldControl(const FieldControl&) = delete;
  FieldControl& operator=(const FieldControl&) = delete;

  // Makes the FIFO at path (an existing FIFO there is reused, anything else refused)
  // and serves it on a thread of its own.
  bool start(Simulator& sim, const std::string& path, std::string& error);
  // Stops serving and removes the FIFO.
  void stop();

 private:
  void serve(Simulator& sim);

  std::string path_;
  int fifo_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace tq::sim
