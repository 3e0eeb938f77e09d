/* Reads and writes a block of a Mifare Classic card with a key, and puts the
 * block's old contents back at the end.
 *
 * Build: cmake -S . -B build && cmake --build build
 * Run:   ./read_write_block [PORT [KEY]]
 *   PORT as in find_card.c (default 0); KEY is key A of sector 1 as 12 hex
 *   digits (default FFFFFFFFFFFF, the key of a new card).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tqreader.h>

enum {
  kKeyModeA = 0, /* the reader keeps key A of a sector under modes 0 to 3 */
  kSector = 1,
  kBlock = 4, /* the first block of sector 1: sector * 4 */
  kBlockSize = 16
};

static void print_block(const char* label, const uint8_t* data) {
  printf("%-8s", label);
  for (int i = 0; i < kBlockSize; ++i) printf(" %02X", data[i]);
  printf("\n");
}

/* Reports a failed step; returns its status. */
static int16_t check(int16_t status, const char* step) {
  if (status != TQ_OK) fprintf(stderr, "read_write_block: %s failed (status %d)\n", step, status);
  return status;
}

static int16_t work_on_card(int32_t dev, const char* key) {
  uint32_t serial = 0;
  if (check(tq_card(dev, 1, &serial), "finding the card")) return 1;
  printf("card %08lX\n", (unsigned long)serial);

  /* The key goes to the reader first; authentication then names it by mode
   * and sector. */
  if (check(tq_load_key_hex(dev, kKeyModeA, kSector, key), "loading the key")) return 1;
  if (check(tq_authentication(dev, kKeyModeA, kSector), "authenticating sector 1")) return 1;

  uint8_t old_data[kBlockSize];
  if (check(tq_read(dev, kBlock, old_data), "reading block 4")) return 1;
  print_block("before", old_data);

  uint8_t new_data[kBlockSize];
  memcpy(new_data, "Hello, tqreader!", kBlockSize); /* exactly 16 bytes, no NUL */
  if (check(tq_write(dev, kBlock, new_data), "writing block 4")) return 1;

  /* Read back, then put the old contents back whatever the read gave. */
  uint8_t read_back[kBlockSize];
  int16_t status = check(tq_read(dev, kBlock, read_back), "reading block 4 back");
  if (status == TQ_OK) {
    print_block("written", read_back);
    if (memcmp(read_back, new_data, kBlockSize) != 0) {
      fprintf(stderr, "read_write_block: block 4 reads back other bytes than written\n");
      status = 1;
    }
  }
  if (check(tq_write(dev, kBlock, old_data), "restoring block 4")) return 1;
  printf("restored\n");
  return status;
}

int main(int argc, char** argv) {
  int16_t port = (int16_t)(argc > 1 ? atoi(argv[1]) : 0);
  const char* key = argc > 2 ? argv[2] : "FFFFFFFFFFFF";
  if (strlen(key) != 12) {
    fprintf(stderr, "read_write_block: the key is 12 hex digits\n");
    return 2;
  }

  int32_t dev = tq_init(port, 9600);
  if (dev < 0) {
    fprintf(stderr, "read_write_block: no reader on port %d (status %d)\n", port, (int)dev);
    return 1;
  }
  int16_t status = work_on_card(dev, key);
  tq_exit(dev);
  return status == TQ_OK ? 0 : 1;
}
