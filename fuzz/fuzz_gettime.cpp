// tq_gettime into exactly 7 bytes and tq_gettimehex into exactly 14
// characters (the clock text has no NUL). Neither may be written unless the
// call succeeds.
#include "fuzzed_reader.h"
#include "tqreader.h"

using namespace tq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedRun run({data, size});

  ExactBuffer clock(7);
  require_untouched_on_failure("tq_gettime", tq_gettime(kDevice, clock.data()), clock);

  ExactBuffer text(14);
  const std::int16_t digits = link_call("tq_gettimehex", tq_gettimehex(kDevice, text.text()));
  if (digits == TQ_OK) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      require(text.text()[i] >= '0' && text.text()[i] <= '9', "tq_gettimehex wrote a non-digit");
    }
  } else {
    require(text.untouched(), "tq_gettimehex wrote its text and failed");
  }
  return 0;
}
