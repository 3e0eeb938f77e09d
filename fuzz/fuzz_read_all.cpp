// tq_read_all and tq_read_allhex: the raw 1024-byte card image between the
// reader's two STX, then the answer frame. The image buffer is exactly 1024
// bytes and the text exactly 2049; neither may be written unless the call
// succeeds.
#include "fuzzed_reader.h"
#include "tqreader.h"

using namespace tq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedRun run({data, size});

  ExactBuffer image(1024);
  require_untouched_on_failure("tq_read_all", tq_read_all(kDevice, image.data()), image);

  ExactBuffer text(2049);
  require_hex_text("tq_read_allhex", tq_read_allhex(kDevice, text.text()), text);
  return 0;
}
