// The contact card in T=1: tq_cpureset, whose answer (a count byte and the
// ATR) decides the framing, then two tq_cpuapdu calls, each a T=1 block out
// and the reader's answer block back. The ATR buffer is exactly the 251 bytes
// an answer can hold; the response buffer exactly 247 bytes, the most a T=1
// response can carry, or 251 when the ATR did not announce T=1 and the APDU
// goes out raw. Whether it did is judged here from the ATR itself (TD1
// present and naming protocol 1), not taken from the library.
#include <algorithm>

#include "fuzzed_reader.h"
#include "tqreader.h"

using namespace tq::fuzz;

namespace {

constexpr std::size_t kMaxAtr = 251;
constexpr std::size_t kMaxT1Response = 247;
constexpr std::size_t kMaxRawResponse = 251;

bool announces_t1(const std::uint8_t* atr, std::size_t length) {
  if (length < 3 || (atr[1] & 0x80) == 0) return false;
  std::size_t at = 2;
  for (const std::uint8_t bit : {0x10, 0x20, 0x40}) {
    if (atr[1] & bit) ++at;
  }
  return at < length && (atr[at] & 0x0F) == 1;
}

bool apdu_result(std::int16_t result) {
  return link_result(result) || result == TQ_ERR_LRC;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedRun run({data, size});

  ExactBuffer atr(kMaxAtr);
  ExactBuffer atr_length(1);
  const std::int16_t reset =
      link_call("tq_cpureset", tq_cpureset(kDevice, atr_length.data(), atr.data()));
  bool t1 = false;
  if (reset == TQ_OK) {
    t1 = announces_t1(atr.data(), *atr_length.data());
  } else {
    require(atr.untouched() && atr_length.untouched(), "tq_cpureset wrote its outputs and failed");
  }

  ExactBuffer apdu(5);
  const std::uint8_t get_challenge[5] = {0x00, 0x84, 0x00, 0x00, 0x08};
  std::copy(get_challenge, get_challenge + 5, apdu.data());
  for (int call = 0; call < 2; ++call) {
    ExactBuffer response(t1 ? kMaxT1Response : kMaxRawResponse);
    ExactBuffer response_length(1);
    const std::int16_t result = traced(
        "tq_cpuapdu", tq_cpuapdu(kDevice, 5, apdu.data(), response_length.data(), response.data()));
    require(apdu_result(result), "tq_cpuapdu returned a code outside its results");
    if (result == TQ_OK) {
      require(*response_length.data() <= response.size(), "tq_cpuapdu gave a longer response");
    } else {
      require(response.untouched() && response_length.untouched(),
              "tq_cpuapdu wrote its outputs and failed");
    }
  }
  return 0;
}
