/* Finds a card in the reader's field and prints its serial number.
 *
 * Build with CMake (this folder's CMakeLists.txt):
 *   cmake -S . -B build && cmake --build build
 * or with one compiler line:
 *   cc find_card.c $(pkg-config --cflags --libs tqreader) -o find_card
 *
 * Run: ./find_card [PORT]
 *   PORT 0 to 19 is COM1 to COM20: /dev/ttyS<PORT> on Linux, or the device
 *   that TQ_COM<PORT+1> names (TQ_COM1=/dev/ttyUSB0, or the pseudo-terminal
 *   that tqsim prints). The default is port 0.
 */
#include <stdio.h>
#include <stdlib.h>
#include <tqreader.h>

int main(int argc, char** argv) {
  int16_t port = (int16_t)(argc > 1 ? atoi(argv[1]) : 0);

  int32_t dev = tq_init(port, 9600); /* a device handle, or a negative status */
  if (dev < 0) {
    fprintf(stderr, "find_card: no reader on port %d (status %d)\n", port, (int)dev);
    return 1;
  }

  /* Mode 1 wakes halted cards too. The serial number holds the card's four
   * serial bytes, the first one the reader sends in the low byte. */
  uint32_t serial = 0;
  int16_t status = tq_card(dev, 1, &serial);
  if (status == TQ_OK) {
    printf("card %08lX\n", (unsigned long)serial);
  } else if (status == 1) {
    printf("no card in the field\n");
  } else {
    fprintf(stderr, "find_card: finding the card failed (status %d)\n", status);
  }

  tq_exit(dev);
  return status == TQ_OK ? 0 : 1;
}
