// tq_gettime into exactly 7 bytes and tq_gettimehex into exactly 14
// characters (the clock text has no NUL). Neither may be written unless the
// call succeeds.
#include "fuzzed_reader.h"
#include "tqreader.h"

using namespace tq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedRun run({data, size});

  ExactBuffer clock(7);
  const std::int16_t result = traced("tq_gettime", tq_gettime(kDevice, clock.data()));
  require(link_result(result), "tq_gettime returned a code outside the link's results");
  if (result != TQ_OK) require(clock.untouched(), "tq_gettime wrote its destination and failed");

  ExactBuffer text(14);
  const std::int16_t digits = traced("tq_gettimehex", tq_gettimehex(kDevice, text.text()));
  require(link_result(digits), "tq_gettimehex returned a code outside the link's results");
  if (digits == TQ_OK) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      require(text.text()[i] >= '0' && text.text()[i] <= '9', "tq_gettimehex wrote a non-digit");
    }
  } else {
    require(text.untouched(), "tq_gettimehex wrote its text and failed");
  }
  return 0;
}
