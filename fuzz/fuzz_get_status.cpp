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
  const std::int16_t result = traced("tq_get_status", tq_get_status(kDevice, status.data()));
  require(link_result(result), "tq_get_status returned a code outside the link's results");
  if (result != TQ_OK)
    require(status.untouched(), "tq_get_status wrote its destination and failed");
  return 0;
}
