/*
 * tqreader extensions: functions beyond the reader's classic interface of
 * tqreader.h, every name with the prefix tqx_. They follow the rules of
 * tqreader.h (results, buffers, threads) unless their description says otherwise.
 * Each is declared as those are, `TQ_API <result> TQ_CALL tqx_<name>(<parameters>);`
 * (TQ_CALL: __stdcall on 32-bit x86 Windows), with parameters of at most 32 bits or
 * pointers, and listed with them in tqreader.def, tqreader.map and tests/abi/exports.txt.
 */
#ifndef TQREADER_EXT_H
#define TQREADER_EXT_H

#include "tqreader.h"

/**
 * @file tqreader_ext.h
 * @brief Extensions: opening a reader by its name, and calls the classic interface lacks.
 */

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @brief Opens the reader at a device path or URL over RS-232.
 *
 * `name` is a device path (`/dev/ttyUSB0`, the path `tqsim --link` made), a Windows port
 * name (`COM3`, `\\.\COM12`) or a URL (`rfc2217://HOST:PORT`, `socket://HOST:PORT`,
 * the scheme in any case). Every name with `://` is a URL: one of another scheme is
 * refused with #TQ_ERR_OPEN and EPROTONOSUPPORT (WSAEPROTONOSUPPORT on Windows) as the
 * system's reason, never opened as a device path. The port is set up and the reader
 * greeted exactly as tq_init() does, with `baud` taken as tq_init() takes it. No
 * environment variable is read for the name.
 *
 * The handle is one of 80 to 99 that no open device holds, taken from 99 downwards so
 * that the handles of port numbers a program opens with tq_init() stay free as long as
 * possible; a later tq_init() of the port number behind a handle in use gives
 * #TQ_ERR_IN_USE. Once 80 to 99 are all taken, handles 100 to 1099 follow, from 100 up:
 * one process holds up to 1,020 devices at once (each an open port of the system, so
 * the process's limit of open files applies too). The device keeps its own link mode
 * (RS-232) and card type: later opening calls do not change them, and neither changes
 * those of devices opened with tq_init() or tq_init_485().
 *
 * @param[in] name  NUL-terminated port name or URL; null gives #TQ_ERR_PARAM.
 * @param baud  9600, 19200, 28800, 38400, 57600 or 115200; any other value gives 9600.
 * @return The device handle (80 to 1099); or #TQ_ERR_PARAM for a null or empty name;
 *         #TQ_ERR_IN_USE when the port is open already (in this process, under this or
 *         another handle, or in another program) or every handle is taken; otherwise the
 *         status tq_init() gives for the same failure. After a failure to open the port,
 *         errno (and GetLastError() on Windows) holds the system's reason.
 */
TQ_API int32_t TQ_CALL tqx_open(const char *name, int32_t baud);

/**
 * @brief Opens one station on an RS-485 bus at a device path or URL.
 *
 * As tqx_open(), with the port set up as tq_init_485() does it. The device keeps
 * `address` as its own station address: every frame to it is addressed to that station,
 * whatever tq_set_addr() sets, so stations on several buses and RS-232 readers can be
 * open side by side. A bus is one port and opens once: its other stations are reached
 * with tq_init_485() and tq_set_addr() instead.
 *
 * @param[in] name  NUL-terminated port name or URL, as for tqx_open().
 * @param baud  as for tqx_open().
 * @param address  the station's address byte.
 * @return as tqx_open().
 */
TQ_API int32_t TQ_CALL tqx_open_485(const char *name, int32_t baud, uint8_t address);

/**
 * @brief Asks the field for a card once, for presence polling.
 *
 * As tq_request() with one request frame instead of up to two, and without touching the
 * process-wide card type that chooses the value-block format: a poll of one reader never
 * changes how tq_readval(), tq_initval() or tq_decrement() treat another.
 * @param dev device handle.
 * @param mode request mode; only bits 0 and 7 reach the reader (mode & 0x81).
 * @param[out] card_type one `uint16_t`: receives the card type (first answer byte low) on
 *             success, untouched otherwise; null gives #TQ_ERR_PARAM and nothing is sent.
 * @return #TQ_OK; 1 for every reader status (for instance no card in the field); or a
 *         negative status code.
 */
TQ_API int16_t TQ_CALL tqx_request_once(int32_t dev, uint8_t mode, uint16_t *card_type);

/**
 * @brief Decrements a value block in the Mifare Classic format and transfers the result
 *        into the same block, whatever card type the last request answered.
 *
 * tq_decrement() follows the card type of the last tq_request(): the process-wide one
 * for a device opened with tq_init(), shared by every such device; this call always sends the card's own decrement and transfer, as
 * tq_increment() does.
 * @param dev device handle.
 * @param block the value block, in an authenticated sector.
 * @param value the amount, sent as the card takes it (4 bytes, least significant first).
 * @return a status code: the decrement's, or the transfer's when the decrement succeeded.
 */
TQ_API int16_t TQ_CALL tqx_decrement_block(int32_t dev, uint8_t block, uint32_t value);

/**
 * @defgroup ext_status Status codes of the extensions
 * Results that only extensions give, beside those of tqreader.h. #TQ_ERR_T1_PROTOCOL
 * comes from tqx_cpu_transmit() when the contact card's blocks kept failing after the
 * retries ISO/IEC 7816-3 allows, it aborted the chain, or it asked for something the
 * host does not serve; the reader and its link are fine, and the next call
 * resynchronises with the card first.
 * @{
 */
/** The card broke the T=1 block protocol: retries spent, an abort, or a request not served. */
#define TQ_ERR_T1_PROTOCOL (-83)
/** @} */

/**
 * @brief Exchanges one APDU with the contact card in the protocol its last reset chose,
 *        with the whole T=1 block protocol where that is T=1.
 *
 * After a tq_cpureset() through this device whose answer to reset announced T=1, the APDU
 * travels in information blocks of at most the card's IFSC (its first TA for T=1, else
 * 32 bytes), chained both ways; the card's receive-ready blocks, S(WTX) and S(IFS)
 * requests are answered, a bad block is asked for again up to three times, and after a
 * failure the next call resynchronises first. Otherwise the APDU goes to the card as it
 * is, as tq_cpuapdusource() sends it. Every device keeps its own T=1 state, and
 * tq_cpuapdu() on the same device moves the same send-sequence bit.
 * @param dev device handle.
 * @param[in] apdu apdu_len bytes; at least 4 and at most 261 in T=1, at most 251 raw;
 *            otherwise #TQ_ERR_PARAM and nothing is sent.
 * @param apdu_len the APDU's length.
 * @param[out] resp room for resp_size bytes: the response with its status word, written
 *             only on success.
 * @param resp_size the room at resp; a response that does not fit gives #TQ_ERR_LINK.
 * @param[out] resp_len one `uint16_t`: the response's length, on success.
 * @return #TQ_OK; a reader status 1 to 255 (no card, for instance); #TQ_ERR_T1_PROTOCOL;
 *         or another negative status code.
 */
TQ_API int16_t TQ_CALL tqx_cpu_transmit(int32_t dev, const uint8_t *apdu, uint16_t apdu_len,
                                        uint8_t *resp, uint16_t resp_size, uint16_t *resp_len);

/**
 * @brief The protocol the last tq_cpureset() through this device chose from the card's
 *        answer to reset.
 * @param dev device handle.
 * @return 1 for T=1, 0 for T=0 (or no reset yet); #TQ_ERR_PARAM for a handle that names
 *         no open device.
 */
TQ_API int16_t TQ_CALL tqx_cpu_protocol(int32_t dev);

/**
 * @defgroup ext_last_error The system's reason for a failure
 * The operating system's code and words behind the last failure of a call, kept per
 * thread by the library itself, so that a binding whose runtime overwrites errno or
 * GetLastError() between the call and its next statement still reads them. A call
 * that reaches a device (every call with a device handle, tq_init(), tq_init_485(),
 * tqx_open(), tqx_open_485()) sets them as it ends: to the system's reason behind the
 * last failure of its port (it could not be opened, read, written or set up, another
 * holds it, or a transfer timed out), or to 0 when the port did not fail (the reader
 * did not answer the opening handshake, the card refused, the call succeeded). Calls
 * about no device, and arguments refused before a device is reached, leave them as
 * they were. Read them straight after the failed call, on the same
 * thread: another thread's calls never change them. errno (and GetLastError() on
 * Windows) still holds the same reason after a failure, as it always did.
 * @{
 */
/** Room for the longest text tqx_last_error_text() writes, its NUL included. */
#define TQX_ERROR_TEXT_SIZE 256
/** @} */

/**
 * @brief The system's code behind the calling thread's last call on a device.
 * @return errno's value on POSIX systems; on Windows the Win32 code (GetLastError(),
 *         a Winsock code for a network port); 0 when that call had no system reason
 *         behind it, or no call on a device has ended on this thread yet.
 */
TQ_API int32_t TQ_CALL tqx_last_error_code(void);

/**
 * @brief The system's words for tqx_last_error_code(): strerror() on POSIX systems,
 *        FormatMessage() on Windows, without a closing full stop or line break.
 * @param[out] text room for 256 characters (#TQX_ERROR_TEXT_SIZE): a NUL-terminated
 *             text, empty when the code is 0. A longer text of the system is cut.
 * @param size the room at text.
 * @return #TQ_OK; #TQ_ERR_PARAM, with nothing written, for a null text or a size
 *         below #TQX_ERROR_TEXT_SIZE.
 */
TQ_API int16_t TQ_CALL tqx_last_error_text(char *text, uint16_t size);

/**
 * @defgroup ext_reader_status The reader's status bytes
 * A status 1 to 255 is the byte the reader refused a request with, passed on unchanged
 * (tq_request() folds every one into 1); the link is fine. What a byte means is the
 * reader's, and for some bytes it depends on the call. These are the bytes the readers
 * of this family answer with: `TQX_READER_STATUS_LIST(X)` calls `X(NAME, VALUE, MEANING)`
 * once per byte, in order of value, so that a program or a binding builds its own table
 * from the one list; the names are the enumerators of `enum tqx_reader_status`. A byte
 * without a name is a reader status all the same. tqx_status_text() gives the meaning of
 * any status, after a given call.
 * @{
 */
/* clang-format off */
#define TQX_READER_STATUS_LIST(X)                                                               \
  X(TQ_READER_NO_CARD, 1,                                                                       \
    "no card answered: an empty field, no card in the asked state, or none with that serial")   \
  X(TQ_READER_VALUE_ERROR, 3,                                                                   \
    "not a valid value block, no value in the transfer buffer, or a 16-bit record holding "     \
    "less than the amount")                                                                     \
  X(TQ_READER_AUTH_FAILED, 4, "authentication failed: the key is wrong, or no card is selected") \
  X(TQ_READER_ACCESS_DENIED, 5,                                                                 \
    "the sector is not authenticated, or its access conditions forbid the operation")          \
  X(TQ_READER_BAD_PARAMETER, 6,                                                                 \
    "a block, sector, address, count or length beyond what the reader or the card has")        \
  X(TQ_READER_KEY_REFUSED, 7, "the reader refused to store a key")                              \
  X(TQ_READER_UNKNOWN_COMMAND, 8, "the reader does not know the command")                       \
  X(TQ_READER_NO_CPU_CARD, 9, "no contact card is in the slot, or it is not powered")           \
  X(TQ_READER_TRANSFER_INCOMPLETE, 10,                                                          \
    "a card image transfer stopped before the whole image was taken")
/* clang-format on */

/** The named reader status bytes, one enumerator per row of TQX_READER_STATUS_LIST. */
enum tqx_reader_status {
#define TQX_READER_STATUS_ENUMERATOR(name, value, meaning) name = value,
  TQX_READER_STATUS_LIST(TQX_READER_STATUS_ENUMERATOR)
#undef TQX_READER_STATUS_ENUMERATOR
  TQ_READER_STATUS_LAST = 255 /**< The highest byte a reader status can be. */
};

/** Room for the longest text tqx_status_text() writes, its NUL included. */
#define TQX_STATUS_TEXT_SIZE 256
/** @} */

/**
 * @brief What a status code means, after a given call: the library's own codes, and the
 *        reader's status bytes as the readers of this family use them.
 *
 * A negative code or #TQ_OK gives its one meaning, whatever the call. A reader status
 * 1 to 255 gives what it means after `call` where that kind of call pins it down: 1 is
 * "no card is in the field" after finding a card (tq_request(), tq_card(),
 * tq_anticoll(), tq_select(), tq_halt(), their twins and tqx_request_once()), but "no card
 * is selected" after authenticating, reading, writing or a value operation; 5 after a
 * read says which key may read, after a write which may write. Otherwise the byte's own
 * meaning from #TQX_READER_STATUS_LIST, and for a byte without a name that the reader
 * answered with a non-zero status. A code the library never returns is an unknown status
 * code. Nothing is sent; any thread may call it at any time.
 * @param status a status code: a result of any call of tqreader.h or this header.
 * @param[in] call NUL-terminated name of the function that returned status (`"tq_read"`,
 *            `"tq_read_hex"`, `"tqx_cpu_transmit"`); null, or a name the library does not
 *            export, for the meaning that holds after every call.
 * @param[out] text room for 256 characters (#TQX_STATUS_TEXT_SIZE): a NUL-terminated text
 *             beginning in lower case, without a closing full stop, written on every result but
 *             #TQ_ERR_PARAM.
 * @param size the room at text.
 * @return #TQ_OK when the text is what status means after call (always so for the
 *         library's own codes); 1 when it is only the reader status's meaning in
 *         general, since the call does not pin it down, or the code is unknown;
 *         #TQ_ERR_PARAM, with nothing written, for a null text or a size below
 *         #TQX_STATUS_TEXT_SIZE.
 */
TQ_API int16_t TQ_CALL tqx_status_text(int32_t status, const char *call, char *text,
                                       uint16_t size);

#ifdef __cplusplus
}
#endif

#endif /* TQREADER_EXT_H */
