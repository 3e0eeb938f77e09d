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
  const std::int16_t result = traced("tq_read_all", tq_read_all(kDevice, image.data()));
  require(link_result(result), "tq_read_all returned a code outside the link's results");
  if (result != TQ_OK) require(image.untouched(), "tq_read_all wrote its destination and failed");

  ExactBuffer text(2049);
  const std::int16_t hex = traced("tq_read_allhex", tq_read_allhex(kDevice, text.text()));
  require(link_result(hex), "tq_read_allhex returned a code outside the link's results");
  if (hex == TQ_OK) {
    require(upper_hex(text.text(), 2048) && text.text()[2048] == '\0',
            "tq_read_allhex wrote bad text");
  } else {
    require(text.untouched(), "tq_read_allhex wrote its text and failed");
  }
  return 0;
}
