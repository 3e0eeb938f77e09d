/* Opens a reader by its name, finds the card and reads block 0 (the
 * manufacturer block: serial number and maker's data).
 *
 * Build: cmake -S . -B build && cmake --build build
 * Run:   ./open_by_name [NAME]
 *   NAME is a device path (/dev/ttyUSB0, the pseudo-terminal tqsim prints),
 *   a Windows port (COM3) or a network reader (rfc2217://host:port,
 *   socket://host:port); the default is /dev/ttyUSB0. No environment
 *   variable is involved.
 */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <tqreader.h>
#include <tqreader_ext.h>

enum { kKeyModeA = 0, kSector = 0, kBlock = 0, kBlockSize = 16 };

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "/dev/ttyUSB0";

  int32_t dev = tqx_open(name, 9600); /* a device handle, or a negative status */
  if (dev < 0) {
    /* errno holds the system's reason when the port itself failed. */
    fprintf(stderr, "open_by_name: no reader at %s (status %d: %s)\n", name, (int)dev,
            errno != 0 ? strerror(errno) : "the reader did not answer");
    return 1;
  }

  static const uint8_t factory_key[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint32_t serial = 0;
  uint8_t block[kBlockSize];
  int16_t status = tq_card(dev, 1, &serial);
  if (status == TQ_OK) status = tq_load_key(dev, kKeyModeA, kSector, factory_key);
  if (status == TQ_OK) status = tq_authentication(dev, kKeyModeA, kSector);
  if (status == TQ_OK) status = tq_read(dev, kBlock, block);
  if (status == TQ_OK) {
    printf("card %08lX, block 0:", (unsigned long)serial);
    for (int i = 0; i < kBlockSize; ++i) printf(" %02X", block[i]);
    printf("\n");
  } else {
    fprintf(stderr, "open_by_name: reading the card failed (status %d)\n", status);
  }

  tq_exit(dev);
  return status == TQ_OK ? 0 : 1;
}
