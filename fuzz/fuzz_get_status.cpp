// tq_get_status: the reader's status, as long as the reader makes it. The
// library writes at most the 252 data bytes an answer frame can hold, so the
// destination is exactly 252 bytes; it may not be written unless the call
// succeeds.
#include "fuzzed_reader.h"
#include "tqreader.h"

using namespace tq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedRun run({data, size});

  ExactBuffer status(252);
  require_untouched_on_failure("tq_get_status", tq_get_status(kDevice, status.data()), status);
  return 0;
}
