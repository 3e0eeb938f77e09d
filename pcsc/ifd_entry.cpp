// The IFD handler entry points pcscd calls. Lun: reader in the high 16 bits,
// slot in the low (0 contactless, 1 contact). Each entry point catches
// everything: an exception leaving the driver would take pcscd down with
// every reader in it.
//
// The driver is thread-safe across readers, so pcscd calls its readers side
// by side: the table's mutex is held only to look a reader up or to change
// the table, never across a library call or a wait, and each reader's own
// mutex guards everything done on it. The two slots of a reader share its
// one line, so pcscd serialises them (TAG_IFD_SLOT_THREAD_SAFE 0).
// pcsc-lite's header declares the entry points without C linkage for C++.
extern "C" {
#include <PCSC/reader.h>
#include <ifdhandler.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "contact_slot.h"
#include "contactless_slot.h"
#include "device_name.h"
#include "reader_state.h"

namespace tq::pcsc {
namespace {

constexpr DWORD kPiccSlot = 0;
constexpr DWORD kIccSlot = 1;
constexpr DWORD kSlots = 2;
constexpr DWORD kMostReaders = 16;
constexpr DWORD kMaxInput = 251;
// ICC types by ATR: 5 is what contactless storage-card clients expect, 1 ISO/IEC 7816-3.
constexpr UCHAR kPiccType = 5;
constexpr UCHAR kIccType = 1;
constexpr char kVendor[] = "tqreader";
constexpr DWORD kVersion = 0x01000000;

// Guards the table only: looked up and changed, never held across a call to a reader.
std::mutex table_mutex;
std::map<DWORD, std::shared_ptr<Reader>>& table() {
  static std::map<DWORD, std::shared_ptr<Reader>> readers;
  return readers;
}

std::shared_ptr<Reader> find(DWORD lun) {
  std::lock_guard lock(table_mutex);
  const auto it = table().find(lun >> 16);
  return it == table().end() ? nullptr : it->second;
}

Clock::time_point now() {
  return open_calls().now();
}

DWORD slot_of(DWORD lun) {
  return lun & 0xFFFF;
}

void log(const char* what, DWORD lun) {
  static const bool enabled = std::getenv("TQ_PCSC_LOG") != nullptr;
  if (enabled)
    std::fprintf(stderr, "ifd_tqreader: %s (Lun %lX)\n", what, static_cast<unsigned long>(lun));
}

RESPONSECODE create(DWORD lun, const DeviceName& name) {
  if (slot_of(lun) != kPiccSlot) {
    // The contact slot shares the reader its first slot opened.
    return find(lun) ? IFD_SUCCESS : IFD_COMMUNICATION_ERROR;
  }
  auto reader = std::make_shared<Reader>();
  reader->name = name;
  {
    std::lock_guard lock(table_mutex);
    if (table().count(lun >> 16) || table().size() >= kMostReaders) return IFD_COMMUNICATION_ERROR;
  }
  std::lock_guard reader_lock(reader->mutex);
  if (!ensure_open(*reader, now())) {
    log("cannot open the reader", lun);
    return IFD_COMMUNICATION_ERROR;
  }
  {
    std::lock_guard lock(table_mutex);
    if (!table().count(lun >> 16) && table().size() < kMostReaders) {
      table()[lun >> 16] = reader;
      return IFD_SUCCESS;
    }
  }
  // Another opening of the same Lun came first.
  close_reader(*reader);
  return IFD_COMMUNICATION_ERROR;
}

template <typename Body>
RESPONSECODE guarded(Body body) {
  try {
    return body();
  } catch (...) {
    return IFD_COMMUNICATION_ERROR;
  }
}

RESPONSECODE copy_out(const void* data, DWORD size, PDWORD length, PUCHAR value) {
  if (*length < size) return IFD_ERROR_INSUFFICIENT_BUFFER;
  if (size) std::memcpy(value, data, size);
  *length = size;
  return IFD_SUCCESS;
}

RESPONSECODE presence_code(Presence presence) {
  switch (presence) {
    case Presence::present:
      return IFD_ICC_PRESENT;
    case Presence::absent:
      return IFD_ICC_NOT_PRESENT;
    case Presence::link_down:
      return IFD_COMMUNICATION_ERROR;
  }
  return IFD_COMMUNICATION_ERROR;
}

}  // namespace
}  // namespace tq::pcsc

using namespace tq::pcsc;

// The entry points are the only names the driver shows pcscd.
#define IFD_ENTRY __attribute__((visibility("default")))

extern "C" {

IFD_ENTRY RESPONSECODE IFDHCreateChannelByName(DWORD Lun, LPSTR DeviceName) {
  return guarded([&]() -> RESPONSECODE {
    if (DeviceName == nullptr) return IFD_COMMUNICATION_ERROR;
    const auto name = parse_device_name(DeviceName);
    if (!name) {
      log("DEVICENAME not understood", Lun);
      return IFD_COMMUNICATION_ERROR;
    }
    return create(Lun, *name);
  });
}

IFD_ENTRY RESPONSECODE IFDHCreateChannel(DWORD Lun, DWORD Channel) {
  return guarded([&]() -> RESPONSECODE {
    // Channel n is port n-1, as tq_init takes it (port numbers 0 to 19).
    if (Channel < 1 || Channel > 20) return IFD_COMMUNICATION_ERROR;
    tq::pcsc::DeviceName name;
    name.port = "port " + std::to_string(Channel - 1);
    name.port_number = static_cast<std::int16_t>(Channel - 1);
    return create(Lun, name);
  });
}

IFD_ENTRY RESPONSECODE IFDHCloseChannel(DWORD Lun) {
  return guarded([&]() -> RESPONSECODE {
    std::shared_ptr<Reader> reader;
    {
      std::lock_guard lock(table_mutex);
      const auto it = table().find(Lun >> 16);
      if (it == table().end()) return IFD_SUCCESS;
      if (slot_of(Lun) != kPiccSlot) return IFD_SUCCESS;
      reader = it->second;
      table().erase(it);
    }
    std::lock_guard lock(reader->mutex);
    close_reader(*reader);
    log("closed", Lun);
    return IFD_SUCCESS;
  });
}

IFD_ENTRY RESPONSECODE IFDHGetCapabilities(DWORD Lun, DWORD Tag, PDWORD Length, PUCHAR Value) {
  return guarded([&]() -> RESPONSECODE {
    if (Length == nullptr || Value == nullptr) return IFD_ERROR_TAG;
    const auto reader = find(Lun);
    const DWORD slot = slot_of(Lun);
    switch (Tag) {
      case TAG_IFD_SLOTS_NUMBER: {
        const UCHAR n = kSlots;
        return copy_out(&n, 1, Length, Value);
      }
      case TAG_IFD_SIMULTANEOUS_ACCESS: {
        const UCHAR n = kMostReaders;
        return copy_out(&n, 1, Length, Value);
      }
      case TAG_IFD_THREAD_SAFE: {
        const UCHAR yes = 1;
        return copy_out(&yes, 1, Length, Value);
      }
      case TAG_IFD_SLOT_THREAD_SAFE: {
        const UCHAR no = 0;
        return copy_out(&no, 1, Length, Value);
      }
      case SCARD_ATTR_VENDOR_NAME:
        return copy_out(kVendor, sizeof kVendor, Length, Value);
      case SCARD_ATTR_VENDOR_IFD_VERSION:
        return copy_out(&kVersion, sizeof kVersion, Length, Value);
      case SCARD_ATTR_MAXINPUT:
        return copy_out(&kMaxInput, sizeof kMaxInput, Length, Value);
      default:
        break;
    }
    if (!reader || slot >= kSlots) return IFD_ERROR_TAG;
    std::lock_guard lock(reader->mutex);
    switch (Tag) {
      case TAG_IFD_ATR:
      case SCARD_ATTR_ATR_STRING: {
        const auto& atr = slot == kPiccSlot ? reader->picc.atr : reader->icc.atr;
        return copy_out(atr.data(), static_cast<DWORD>(atr.size()), Length, Value);
      }
      case SCARD_ATTR_ICC_TYPE_PER_ATR: {
        const UCHAR type = slot == kPiccSlot ? kPiccType : kIccType;
        return copy_out(&type, 1, Length, Value);
      }
      case SCARD_ATTR_ICC_PRESENCE: {
        const bool present = slot == kPiccSlot ? reader->picc.present : reader->icc.present;
        const UCHAR value = present ? 2 : 0;
        return copy_out(&value, 1, Length, Value);
      }
      default:
        return IFD_ERROR_TAG;
    }
  });
}

IFD_ENTRY RESPONSECODE IFDHSetCapabilities(DWORD, DWORD, DWORD, PUCHAR) {
  return IFD_ERROR_TAG;
}

IFD_ENTRY RESPONSECODE IFDHSetProtocolParameters(DWORD Lun, DWORD Protocol, UCHAR, UCHAR, UCHAR,
                                                 UCHAR) {
  return guarded([&]() -> RESPONSECODE {
    const auto reader = find(Lun);
    if (!reader) return IFD_COMMUNICATION_ERROR;
    if (Protocol != SCARD_PROTOCOL_T0 && Protocol != SCARD_PROTOCOL_T1) {
      return IFD_PROTOCOL_NOT_SUPPORTED;
    }
    // Storage cards take either: the commands are the driver's own.
    if (slot_of(Lun) == kPiccSlot) return IFD_SUCCESS;
    std::lock_guard lock(reader->mutex);
    // No parameter selection: the card speaks the protocol its ATR names first.
    const DWORD own = reader->icc.t1 ? SCARD_PROTOCOL_T1 : SCARD_PROTOCOL_T0;
    return Protocol == own ? IFD_SUCCESS : IFD_PROTOCOL_NOT_SUPPORTED;
  });
}

IFD_ENTRY RESPONSECODE IFDHPowerICC(DWORD Lun, DWORD Action, PUCHAR Atr, PDWORD AtrLength) {
  return guarded([&]() -> RESPONSECODE {
    const auto reader = find(Lun);
    if (!reader || AtrLength == nullptr) return IFD_COMMUNICATION_ERROR;
    const bool picc = slot_of(Lun) == kPiccSlot;
    std::lock_guard lock(reader->mutex);
    LibraryContactCalls contact(*reader);
    if (Action == IFD_POWER_DOWN) {
      *AtrLength = 0;
      picc ? picc_power_down(*reader) : icc_power_down(*reader, contact);
      return IFD_SUCCESS;
    }
    if (Action != IFD_POWER_UP && Action != IFD_RESET) return IFD_NOT_SUPPORTED;
    const Outcome outcome =
        picc ? picc_power_up(*reader, now()) : icc_power_up(*reader, contact, now());
    if (outcome == Outcome::link_down || outcome == Outcome::failed) {
      return IFD_COMMUNICATION_ERROR;
    }
    if (outcome == Outcome::no_card) {
      *AtrLength = 0;
      return IFD_ERROR_POWER_ACTION;
    }
    const auto& atr = picc ? reader->picc.atr : reader->icc.atr;
    if (Atr == nullptr || *AtrLength < atr.size()) return IFD_ERROR_INSUFFICIENT_BUFFER;
    std::copy(atr.begin(), atr.end(), Atr);
    *AtrLength = static_cast<DWORD>(atr.size());
    return IFD_SUCCESS;
  });
}

IFD_ENTRY RESPONSECODE IFDHTransmitToICC(DWORD Lun, SCARD_IO_HEADER, PUCHAR TxBuffer,
                                         DWORD TxLength, PUCHAR RxBuffer, PDWORD RxLength,
                                         PSCARD_IO_HEADER) {
  return guarded([&]() -> RESPONSECODE {
    const auto reader = find(Lun);
    if (!reader || RxLength == nullptr || RxBuffer == nullptr) return IFD_COMMUNICATION_ERROR;
    if (TxBuffer == nullptr || TxLength == 0 || TxLength > 65544) return IFD_COMMUNICATION_ERROR;
    std::vector<std::uint8_t> response;
    const std::span<const std::uint8_t> apdu(TxBuffer, TxLength);
    std::lock_guard lock(reader->mutex);
    LibraryContactCalls contact(*reader);
    const Outcome outcome = slot_of(Lun) == kPiccSlot
                                ? picc_transmit(*reader, apdu, response)
                                : icc_transmit(*reader, contact, apdu, response);
    // A T=1 failure ends this APDU only: the reader stays up, unlike after a broken link.
    if (outcome == Outcome::link_down || outcome == Outcome::failed) {
      *RxLength = 0;
      return IFD_COMMUNICATION_ERROR;
    }
    if (outcome == Outcome::no_card) {
      *RxLength = 0;
      return IFD_ICC_NOT_PRESENT;
    }
    if (response.size() > *RxLength) {
      *RxLength = 0;
      return IFD_ERROR_INSUFFICIENT_BUFFER;
    }
    std::copy(response.begin(), response.end(), RxBuffer);
    *RxLength = static_cast<DWORD>(response.size());
    return IFD_SUCCESS;
  });
}

IFD_ENTRY RESPONSECODE IFDHControl(DWORD Lun, DWORD dwControlCode, PUCHAR, DWORD, PUCHAR, DWORD,
                                   LPDWORD pdwBytesReturned) {
  return guarded([&]() -> RESPONSECODE {
    if (pdwBytesReturned) *pdwBytesReturned = 0;
    if (!find(Lun)) return IFD_COMMUNICATION_ERROR;
    // No PC/SC part 10 features: the list is empty.
    if (dwControlCode == CM_IOCTL_GET_FEATURE_REQUEST) return IFD_SUCCESS;
    return IFD_ERROR_NOT_SUPPORTED;
  });
}

IFD_ENTRY RESPONSECODE IFDHICCPresence(DWORD Lun) {
  return guarded([&]() -> RESPONSECODE {
    const auto reader = find(Lun);
    if (!reader) return IFD_COMMUNICATION_ERROR;
    std::lock_guard lock(reader->mutex);
    LibraryContactCalls contact(*reader);
    const Presence presence = slot_of(Lun) == kPiccSlot ? picc_presence(*reader, now())
                                                        : icc_presence(*reader, contact, now());
    return presence_code(presence);
  });
}

}  // extern "C"
