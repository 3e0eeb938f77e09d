// tqdeshex against its own "before" (the bit-by-bit DES engine the library
// used until it moved to lookup tables) and, when OpenSSL is at hand, against
// OpenSSL's DES doing the same work: key set-up, one block, hex text in and
// out. All run in the same process; the figures that matter are the ratios
// printed at the end.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <string>

#include "des_bitwise_baseline.h"
#include "tqreader.h"

#if TQ_BENCH_HAVE_OPENSSL
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#endif

namespace {

using Block = std::array<std::uint8_t, 8>;

// The same hex text handling as tqdeshex, so that only the engine differs.
std::uint8_t digit_value(char c) {
  const auto code = static_cast<unsigned char>(c);
  return static_cast<std::uint8_t>(code <= '9' ? code - '0' : code - 'A' + 10);
}

Block text_to_block(char* text) {
  Block block{};
  for (std::size_t i = 0; i < 16; ++i) {
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
  }
  for (std::size_t k = 0; k < block.size(); ++k) {
    block[k] =
        static_cast<std::uint8_t>(digit_value(text[2 * k]) << 4 | digit_value(text[2 * k + 1]));
  }
  return block;
}

void block_to_text(const Block& block, char* text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::size_t k = 0; k < block.size(); ++k) {
    text[2 * k] = kDigits[block[k] >> 4];
    text[2 * k + 1] = kDigits[block[k] & 0x0F];
  }
}

std::int16_t bitwise_deshex(char* key, char* data, char* out, std::int16_t mode) {
  const Block key_bytes = text_to_block(key);
  const Block data_bytes = text_to_block(data);
  Block result{};
  tq::bench::des_block_bitwise(key_bytes, data_bytes, result, mode);
  block_to_text(result, out);
  return 0;
}

#if TQ_BENCH_HAVE_OPENSSL
std::int16_t openssl_deshex(char* key, char* data, char* out, std::int16_t mode) {
  Block key_bytes = text_to_block(key);
  Block data_bytes = text_to_block(data);
  DES_cblock des_key;
  std::copy(key_bytes.begin(), key_bytes.end(), des_key);
  DES_key_schedule schedule;
  DES_set_key_unchecked(&des_key, &schedule);
  DES_cblock input;
  DES_cblock output;
  std::copy(data_bytes.begin(), data_bytes.end(), input);
  DES_ecb_encrypt(&input, &output, &schedule, mode != 0 ? DES_ENCRYPT : DES_DECRYPT);
  Block result{};
  std::copy(output, output + 8, result.begin());
  block_to_text(result, out);
  return 0;
}
#endif

using DesHex = std::int16_t (*)(char*, char*, char*, std::int16_t);

// Each call encrypts the previous output, so no call can be skipped or
// hoisted.
void run(benchmark::State& state, DesHex des_hex) {
  char key[17] = "133457799bbcdff1";
  char data[17] = "0123456789abcdef";
  char out[17] = {};
  for (auto _ : state) {
    des_hex(key, data, out, 1);
    std::copy(out, out + 16, data);
    benchmark::DoNotOptimize(data);
  }
}

// The engines must agree before their times mean anything: a chain of
// encryptions and decryptions under changing keys, in lower-case text.
bool same_answers(DesHex engine) {
  char key_a[17] = "0e329232ea6d0d73";
  char key_b[17] = "0e329232ea6d0d73";
  char data_a[17] = "8787878787878787";
  char data_b[17] = "8787878787878787";
  for (int i = 0; i < 64; ++i) {
    char out_a[17] = {};
    char out_b[17] = {};
    tqdeshex(key_a, data_a, out_a, static_cast<std::int16_t>(i % 3 == 0 ? 0 : 1));
    engine(key_b, data_b, out_b, static_cast<std::int16_t>(i % 3 == 0 ? 0 : 1));
    if (std::string(out_a, 16) != std::string(out_b, 16)) return false;
    std::copy(out_a, out_a + 16, i % 2 == 0 ? data_a : key_a);
    std::copy(out_b, out_b + 16, i % 2 == 0 ? data_b : key_b);
  }
  return true;
}

void BM_TqDesHex(benchmark::State& state) {
  run(state, tqdeshex);
}
void BM_BitwiseBaseline(benchmark::State& state) {
  run(state, bitwise_deshex);
}
BENCHMARK(BM_TqDesHex)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BitwiseBaseline)->Unit(benchmark::kNanosecond);
#if TQ_BENCH_HAVE_OPENSSL
void BM_OpenSsl(benchmark::State& state) {
  run(state, openssl_deshex);
}
BENCHMARK(BM_OpenSsl)->Unit(benchmark::kNanosecond);
#endif

// Prints as usual and keeps each benchmark's time per call for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        ns_per_call[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> ns_per_call;
};

}  // namespace

int main(int argc, char** argv) {
  if (!same_answers(bitwise_deshex)) {
    std::fprintf(stderr, "tqdeshex and the bit-by-bit baseline disagree\n");
    return 1;
  }
#if TQ_BENCH_HAVE_OPENSSL
  if (!same_answers(openssl_deshex)) {
    std::fprintf(stderr, "tqdeshex and OpenSSL disagree\n");
    return 1;
  }
#endif
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& t = reporter.ns_per_call;
  const auto now = t.find("BM_TqDesHex");
  const auto before = t.find("BM_BitwiseBaseline");
  if (now != t.end() && before != t.end()) {
    std::printf("tqdeshex: %.0f ns a call; bit-by-bit baseline %.0f ns: %.1f times faster\n",
                now->second, before->second, before->second / now->second);
  }
  const auto openssl = t.find("BM_OpenSsl");
  if (now != t.end() && openssl != t.end()) {
    std::printf(
        "OpenSSL DES_ecb_encrypt, same work: %.0f ns a call: tqdeshex takes %.2f times as long\n",
        openssl->second, now->second / openssl->second);
  }
  return 0;
}
