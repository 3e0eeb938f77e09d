// tq_read and tq_read_hex of one block against a reader that answers with
// the fuzzer's bytes. The destination is exactly 16 bytes, the text exactly
// 33; neither may be written unless the call succeeds.
#include "fuzzed_reader.h"
#include "tqreader.h"

using namespace tq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedRun run({data, size});

  ExactBuffer block(16);
  const std::int16_t result = traced("tq_read", tq_read(kDevice, 4, block.data()));
  require(link_result(result), "tq_read returned a code outside the link's results");
  if (result != TQ_OK) require(block.untouched(), "tq_read wrote its destination and failed");

  ExactBuffer text(33);
  const std::int16_t hex = traced("tq_read_hex", tq_read_hex(kDevice, 4, text.text()));
  require(link_result(hex), "tq_read_hex returned a code outside the link's results");
  if (hex == TQ_OK) {
    require(upper_hex(text.text(), 32) && text.text()[32] == '\0', "tq_read_hex wrote bad text");
  } else {
    require(text.untouched(), "tq_read_hex wrote its text and failed");
  }
  return 0;
}
