// The open reader of one tqtool run: the simulated reader when --sim is
// given, and the device handle, closed again when the session ends.
#pragma once

#include <cstdint>
#include <memory>

#include "session/sim_launcher.h"
#include "session/tool_context.h"

namespace tqtool {

class ReaderSession {
 public:
  ReaderSession() = default;
  ~ReaderSession();
  ReaderSession(const ReaderSession&) = delete;
  ReaderSession& operator=(const ReaderSession&) = delete;

  // Opens the reader that the context's options name, once, and stores the
  // device handle in the context; later calls only store it again. kExitOk,
  // or the exit code after the failure has been printed.
  int open(Context& context);

 private:
  std::unique_ptr<SimulatedReader> simulator_;
  std::int32_t dev_ = 0;
};

}  // namespace tqtool
