/*
 * Maps the two status bytes of a card's response to a short phrase, choosing by the first byte
 * and, for some, refining by the second.
 */
#include "input/apdu_text.h"

#include <cstdio>

namespace tqtool {

std::string status_word_text(std::uint8_t sw1, std::uint8_t sw2) {
  char text[64];
  switch (sw1) {
    case 0x90:
      return sw2 == 0 ? "success" : "";
    case 0x61:
      // Here, and for 0x6C, the second byte is a count: 61 10 reads as 16 more bytes.
      std::snprintf(text, sizeof text, "success, %u more bytes to fetch", sw2);
      return text;
    case 0x6C:
      std::snprintf(text, sizeof text, "wrong Le: %u bytes are available", sw2);
      return text;
    case 0x67:
      return "wrong length";
    case 0x69:
      // Only 69 82 has its own phrase; other second bytes get the general one.
      return sw2 == 0x82 ? "security status not satisfied" : "command not allowed";
    case 0x6A:
      if (sw2 == 0x82) return "file or application not found";
      if (sw2 == 0x86) return "wrong P1 or P2";
      return "wrong parameters";
    case 0x6B:
      return "wrong P1 or P2";
    case 0x6D:
      return "instruction not supported";
    case 0x6E:
      return "class not supported";
    default:
      return "";
  }
}

}  // namespace tqtool
