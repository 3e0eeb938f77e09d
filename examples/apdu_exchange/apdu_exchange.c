/* Resets the contact card, shows its answer to reset, and exchanges one APDU
 * with it: GET CHALLENGE, which asks the card for 8 random bytes.
 *
 * Build: cmake -S . -B build && cmake --build build
 * Run:   ./apdu_exchange [PORT]   (PORT as in find_card.c, default 0)
 *
 * When the answer to reset names T=1, the library wraps the APDU in a T=1
 * block itself; the program is the same for T=0 and T=1 cards.
 */
#include <stdio.h>
#include <stdlib.h>
#include <tqreader.h>

/* The library moves at most 251 bytes to or from the card in one exchange. */
enum { kCardBytes = 251 };

static void print_bytes(const char* label, const uint8_t* bytes, unsigned count) {
  printf("%-9s", label);
  for (unsigned i = 0; i < count; ++i) printf(" %02X", bytes[i]);
  printf("\n");
}

static int16_t talk_to_card(int32_t dev) {
  uint8_t atr[kCardBytes];
  uint8_t atr_len = 0;
  int16_t status = tq_cpureset(dev, &atr_len, atr);
  if (status != TQ_OK) {
    fprintf(stderr, "apdu_exchange: resetting the card failed (status %d)\n", status);
    return status;
  }
  print_bytes("ATR", atr, atr_len);

  const uint8_t get_challenge[] = {0x00, 0x84, 0x00, 0x00, 0x08};
  uint8_t response[kCardBytes];
  uint8_t response_len = 0;
  print_bytes("command", get_challenge, sizeof get_challenge);
  status = tq_cpuapdu(dev, sizeof get_challenge, get_challenge, &response_len, response);
  if (status != TQ_OK) {
    fprintf(stderr, "apdu_exchange: the APDU exchange failed (status %d)\n", status);
    return status;
  }
  print_bytes("response", response, response_len);
  /* The last two bytes are the card's status word; 90 00 is success. */
  if (response_len < 2 || response[response_len - 2] != 0x90 ||
      response[response_len - 1] != 0x00) {
    fprintf(stderr, "apdu_exchange: the card did not answer 90 00\n");
    status = 1;
  }
  tq_cpudown(dev);
  return status;
}

int main(int argc, char** argv) {
  int16_t port = (int16_t)(argc > 1 ? atoi(argv[1]) : 0);
  int32_t dev = tq_init(port, 9600);
  if (dev < 0) {
    fprintf(stderr, "apdu_exchange: no reader on port %d (status %d)\n", port, (int)dev);
    return 1;
  }
  int16_t status = talk_to_card(dev);
  tq_exit(dev);
  return status == TQ_OK ? 0 : 1;
}
