// tq_read and tq_read_hex of one block against a reader that answers with
// the fuzzer's bytes. The destination is exactly 16 bytes, the text exactly
// 33; neither may be written unless the call succeeds.
#include "fuzzed_reader.h"
#include "tqreader.h"

using namespace tq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedRun run({data, size});

  ExactBuffer block(16);
  require_untouched_on_failure("tq_read", tq_read(kDevice, 4, block.data()), block);

  ExactBuffer text(33);
  require_hex_text("tq_read_hex", tq_read_hex(kDevice, 4, text.text()), text);
  return 0;
}
