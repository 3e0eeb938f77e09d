/*
 * tqreader: host-side driver for the serial card reader. The rules every
 * function follows stand in the file documentation below.
 */
#ifndef TQREADER_H
#define TQREADER_H

#include <stdint.h>

/* On Windows the functions come from tqreader.dll: callers import them, and
 * only the library's own sources (TQ_BUILDING_LIBRARY) export them. A program
 * linked with the library's objects directly defines TQ_STATIC. */
#if defined(_WIN32)
#if defined(TQ_BUILDING_LIBRARY)
#define TQ_API __declspec(dllexport)
#elif defined(TQ_STATIC)
#define TQ_API
#else
#define TQ_API __declspec(dllimport)
#endif
#else
#define TQ_API __attribute__((visibility("default")))
#endif

/* The calling convention of every function, written between the result
 * type and the name, in the header and in the library's definitions alike.
 * On 32-bit x86 Windows it is the convention of the Windows API (__stdcall,
 * as WINAPI: the callee removes its arguments from the stack), the one that
 * Visual Basic, Delphi and .NET on x86 call with; tqreader.dll exports the
 * functions under their plain names all the same. Every other target has
 * one C convention, and the macro is empty. */
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define TQ_CALL __stdcall
#else
#define TQ_CALL
#endif

/**
 * @file tqreader.h
 * @brief The C interface of libtqreader: every exported function and the status codes.
 *
 * These rules hold for every function unless its own description says otherwise.
 *
 * - **Results.** A device function returns #TQ_OK (0), the reader's own non-zero status
 *   byte (1 to 255) unchanged, or one of the negative `TQ_ERR_` codes below.
 * - **Device handle.** `dev` is the value that an opening call returned: for tq_init()
 *   and tq_init_485() the port number plus 80, so 80 to 99; tqx_open() and
 *   tqx_open_485() (tqreader_ext.h) may also give 100 to 1099. A handle that names no
 *   open port fails like a broken port: #TQ_ERR_WRITE on an RS-232 link,
 *   #TQ_ERR_SET_SETTINGS on RS-485.
 * - **Buffers** belong to the caller and need the room stated for them, in bytes (one
 *   `char` is one byte). The library reads and writes no byte beyond that room.
 * - **Null pointers.** A null pointer for any pointer parameter gives #TQ_ERR_PARAM
 *   before anything is sent; nothing else happens (no output is written, no setting
 *   changes). Only an input of 0 bytes, which is never read (the command of
 *   tq_cpuapdu() and its kin with len 0, the codes of tq_high_disp() with count 0),
 *   may be null.
 * - **Outputs** (buffers and variables behind pointers) are written only when the
 *   result is #TQ_OK; after any other result they hold what they held before the call.
 *   The few exceptions say so: tq_read_auto(), srd_alleeprom() and tq_srd_eeprom(),
 *   tq_HL_decrement(), tq_request(), tq_readval(), tq_disp_str() and tqdeshex().
 * - **Hex text** is two characters per byte, the high nibble first. Text that the
 *   library gives is upper case and ends with a NUL, so n bytes need 2n + 1 characters
 *   of room (tq_gettimehex() and tqdeshex() write no NUL). Text that the library takes
 *   may be in either case and needs no NUL: exactly the stated number of characters is
 *   read and anything after them is ignored; a character among them that is not a hex
 *   digit (the NUL of a shorter text included) gives #TQ_ERR_PARAM before anything is
 *   sent.
 * - **Answers of another length.** An answer whose data do not fit the caller's buffer,
 *   or whose length is not the one the command defines, gives #TQ_ERR_LINK and nothing
 *   is copied.
 * - **Eight-bit numbers wrap.** A `uint8_t` block, sector, address or count takes the
 *   argument modulo 256 (C converts 260 to 4). A block number that the library computes
 *   from a sector wraps too: a sector trailer is block (sector * 4 + 3) mod 256, so
 *   tq_changeb3() with sector 64 addresses block 3, and the value block of
 *   tq_HL_decrement() is block (sector * 4 + 1) mod 256, so sector 64 reads block 1.
 * - **Serial numbers** are a card's four serial bytes in one `uint32_t`, the first byte
 *   the reader sends being the least significant (the bytes 11 22 33 44 make
 *   0x44332211); the library sends them back to the reader in that same order.
 * - **Process-wide settings.** The link mode (RS-232 or RS-485) of the last tq_init()
 *   or tq_init_485(), the station address of tq_set_addr() and the card type of the
 *   last tq_request() (which chooses the value-block format) are one value each for the
 *   whole process, shared by every device opened with tq_init() or tq_init_485(); a
 *   call reads them when it starts. A device opened with tqx_open() or tqx_open_485()
 *   keeps its own link mode, station address and card type. Every device keeps its own
 *   frame sequence and its contact card's protocol and T=1 sequence bit, which a port
 *   keeps when it is closed and opened again; a port opened for the first time starts
 *   at the sequence byte that follows the last frame the process sent, so a program
 *   that uses one reader at a time sees one unbroken sequence.
 * - **Threads.** Calls block on the caller's thread until their exchange with the
 *   reader has ended. Calls from any number of threads are safe. Each port has its own
 *   lock, held by a call from its start to its return: calls on one port are served
 *   one at a time, in the order they were made, and a chained call (tq_card(), the
 *   tq_HL_ functions, the value-block functions) keeps it across its whole chain, so no
 *   other thread's frame lands inside it. Calls on different ports run at the same
 *   time: a beep, a pause or a reader that does not answer holds up only calls on its
 *   own port (an RS-485 bus is one port: its stations take turns). tq_exit() waits for
 *   a call in flight on its device to end, and calls queued behind it then fail as on
 *   a closed port. add_s() and tqdeshex() touch no shared state and take no lock.
 * - **Repeated requests.** When the reader's acceptance of a request is lost on the
 *   line, the library sends the same request frame again, up to three tries, with the
 *   same sequence byte; each new call carries the next sequence byte. The library
 *   assumes that the reader, seeing a request equal byte for byte to the last one it
 *   executed, sequence byte included, sends its stored answer again without executing
 *   it a second time. A reader that executes every frame it takes can apply one call
 *   twice on a noisy line: a value operation then adds or subtracts twice, or its
 *   transfer is refused although the first one landed.
 * - **Link failures.** #TQ_ERR_LINK, #TQ_ERR_TIMEOUT, #TQ_ERR_READ and #TQ_ERR_WRITE
 *   say that the exchange did not end cleanly, not that the reader did nothing: the
 *   request may have been executed and only its answer lost. After such a result from
 *   a call that changes the card (the value operations above all), read the card back
 *   before trying again. The bytes of a frame go to the system together once the frame
 *   is complete, so a write failure part way through a frame (#TQ_ERR_WRITE) is
 *   reported then, and how much of the frame reached the line is not known.
 * - **Check byte.** A frame carries one XOR check byte; two corrupted bytes that
 *   cancel each other pass it (1 to 3 block reads in 1,000 with 5 % of the bytes
 *   corrupted). An application that cannot accept that reads twice and compares, or
 *   checks its own data.
 * - **Line trace.** With the environment variable `TQ_TRACE=1` at an opening call,
 *   every frame on the line and every failed try is written to standard error, one
 *   line each (keys show as `**`); without it the library writes nothing.
 */

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup status Status codes
 * Results of the device functions. The reader's own non-zero status bytes come back
 * unchanged as 1 to 255 (tq_request() folds them into 1).
 * @{
 */
/** Success. */
#define TQ_OK 0
/** A light state other than 0 or 1, or no valid 16-bit value record. */
#define TQ_ERR_INVALID (-1)
/** The frame exchange with the reader failed on all three tries, or its answer did not fit. */
#define TQ_ERR_LINK (-16)
/** Time-out on the line, or a block transfer moved fewer bytes. */
#define TQ_ERR_TIMEOUT (-17)
/** The port could not be opened, or the reader did not take the opening handshake. */
#define TQ_ERR_OPEN (-32)
/** Reading the port's line settings failed. */
#define TQ_ERR_GET_SETTINGS (-33)
/** Applying the port's line settings or parity failed. */
#define TQ_ERR_SET_SETTINGS (-34)
/** Closing the port failed. */
#define TQ_ERR_CLOSE (-35)
/** Access to the port was refused: the port is in use. */
#define TQ_ERR_IN_USE (-36)
/** A parameter is out of range, or a hex or clock text is malformed. */
#define TQ_ERR_PARAM (-48)
/** Value data failed its consistency check, or a display text or position is invalid. */
#define TQ_ERR_CHECK (-49)
/** A read on the port failed. */
#define TQ_ERR_READ (-64)
/** A write on the port failed. */
#define TQ_ERR_WRITE (-65)
/** The value block holds less than the amount to subtract. */
#define TQ_ERR_VALUE_LOW (-80)
/** A T=1 answer block failed its LRC check. */
#define TQ_ERR_LRC (-81)
/** The RS-485 station did not echo its address byte. */
#define TQ_ERR_ADDRESS_ECHO (-82)
/** The reader did not answer the identification probe. */
#define TQ_ERR_NO_READER (-115)
/** @} */

/**
 * @defgroup opening Opening, closing and configuration
 * @{
 */

/**
 * @brief Opens the reader on a serial port, point to point over RS-232.
 *
 * Opens the port for exclusive use, sets 8 data bits, no parity, one stop bit, then
 * sends the reader a configuration request and an identification probe; the port
 * counts as open only when the reader answered both. On POSIX systems port n opens
 * `/dev/ttyS<n>`, or the device named by the environment variable `TQ_COM<n+1>` when
 * it is set (read at each call). Sets the process-wide link mode to RS-232 for every
 * device opened with tq_init() or tq_init_485(), even when the call fails.
 *
 * When the result is #TQ_ERR_OPEN or #TQ_ERR_IN_USE because the port itself could not
 * be opened, errno (GetLastError() on Windows) holds the system's reason. When the
 * port opened but the reader did not answer the handshake (#TQ_ERR_OPEN) or the probe
 * (#TQ_ERR_NO_READER), errno is 0.
 *
 * @param port port number 0 to 19 (COM1 to COM20).
 * @param baud 9600, 19200, 28800, 38400, 57600 or 115200; any other value gives 9600.
 * @return the device handle (the port number plus 80), or #TQ_ERR_PARAM (port outside 0 to 19,
 *         nothing opened), #TQ_ERR_IN_USE, #TQ_ERR_OPEN (the port did not open, or the
 *         reader did not take the handshake), #TQ_ERR_GET_SETTINGS,
 *         #TQ_ERR_SET_SETTINGS or #TQ_ERR_NO_READER. A failed call leaves the port closed.
 */
TQ_API int32_t TQ_CALL tq_init(int16_t port, int32_t baud);

/**
 * @brief Opens the reader as one station on an RS-485 bus.
 *
 * As tq_init(), but with mark and space parity: every request, the opening handshake
 * included, is preceded by the station address set with tq_set_addr() (1 unless set)
 * sent with the ninth bit set, and the station must echo it. The handshake is a reset
 * request (tq_reset() with value 1) instead of the configuration request. Sets the
 * process-wide link mode to RS-485 for every device opened with tq_init() or
 * tq_init_485(), even when the call fails.
 *
 * @param port port number 0 to 19 (COM1 to COM20).
 * @param baud as for tq_init().
 * @return the device handle (80 to 99), or a negative status code as for tq_init().
 */
TQ_API int32_t TQ_CALL tq_init_485(int16_t port, int32_t baud);

/**
 * @brief Closes the port of a device handle. The reader is not told.
 * @param dev device handle; invalid after this call until the port is opened again.
 * @return #TQ_OK, or #TQ_ERR_CLOSE when closing failed or the handle names no open port.
 */
TQ_API int16_t TQ_CALL tq_exit(int32_t dev);

/**
 * @brief Sets the station address that precedes every request on an RS-485 link.
 *
 * Nothing is sent. Call it before tq_init_485() when the station address is not 1.
 * tq_change_addr() renumbers the reader itself; this function only tells the library.
 * @param addr station address 0 to 255.
 * @return #TQ_OK, always.
 */
TQ_API int16_t TQ_CALL tq_set_addr(uint8_t addr);

/**
 * @brief Sends the reader's configuration request with two bytes.
 *
 * tq_init() sends it with 0 and 0 as its handshake, and tq_load_key() after each
 * refused key. What the reader makes of the bytes is the reader's.
 * @param dev device handle.
 * @param b0 first configuration byte.
 * @param b1 second configuration byte.
 * @return a status code; #TQ_ERR_LINK for any failure to send the request.
 */
TQ_API int16_t TQ_CALL tq_config(int32_t dev, uint8_t b0, uint8_t b1);

/**
 * @brief Sends the reader's reset request with a 16-bit value (low byte first).
 *
 * tq_init_485() sends it with the value 1 as its handshake.
 * @param dev device handle.
 * @param value the 16-bit value.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_reset(int32_t dev, uint16_t value);

/**
 * @brief Returns its argument plus one; touches no device.
 * @param x any value; INT32_MAX gives INT32_MIN.
 * @return x + 1.
 */
TQ_API int32_t TQ_CALL add_s(int32_t x);

/** @} */

/**
 * @defgroup bulk Bulk transfers of the whole card image
 * The card image is 1024 bytes: 64 blocks of 16 bytes, block 0 first.
 * @{
 */

/**
 * @brief Sends the reader's update request, whose answer comes without the reader's STX.
 * @param dev device handle.
 * @return a status code; #TQ_ERR_LINK for any failure to send the request.
 */
TQ_API int16_t TQ_CALL tq_update(int32_t dev);

/**
 * @brief Reads the whole card image, which the reader sends ahead of its answer.
 * @param dev device handle.
 * @param[out] image room for 1024 bytes; written only on success, even when the raw
 *             image arrived and the answer then failed.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_read_all(int32_t dev, uint8_t* image);

/**
 * @brief tq_read_all() as hex text.
 * @param dev device handle.
 * @param[out] text room for 2049 characters: 2048 hex digits and a NUL.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_read_allhex(int32_t dev, char* text);

/**
 * @brief Collects the 1024 bytes that the reader sends on its own in its automatic mode
 *        (see tq_set_autoflag()).
 *
 * No request is sent and the port is not purged: one read of 1024 bytes. Once bytes
 * arrive, the read ends at the first gap of more than 700 ms; if none arrives at all,
 * it waits 700 ms per byte plus 700 ms, almost 12 minutes.
 * @param dev device handle.
 * @param[out] image room for 1024 bytes. Unlike other outputs, it is written as bytes
 *             arrive: after #TQ_ERR_TIMEOUT the bytes that came stand at its start.
 * @return #TQ_OK when all 1024 bytes came, #TQ_ERR_TIMEOUT when fewer came,
 *         #TQ_ERR_READ when the read failed.
 */
TQ_API int16_t TQ_CALL tq_read_auto(int32_t dev, uint8_t* image);

/**
 * @brief tq_read_auto() as hex text.
 * @param dev device handle.
 * @param[out] text room for 2049 characters: 2048 hex digits and a NUL; written only
 *             when all 1024 bytes came.
 * @return as tq_read_auto().
 */
TQ_API int16_t TQ_CALL tq_read_autohex(int32_t dev, char* text);

/**
 * @brief Writes the whole card image in 16 chunks of 64 bytes, each acknowledged by the
 *        reader.
 *
 * Sleeps 100 ms after the request before the first chunk. A chunk the reader does not
 * acknowledge ends the chunks; the reader's answer is read and returned.
 * @param dev device handle.
 * @param[in] image 1024 bytes.
 * @return a status code; #TQ_ERR_TIMEOUT or #TQ_ERR_WRITE when a chunk was not taken.
 */
TQ_API int16_t TQ_CALL tq_write_all(int32_t dev, const uint8_t* image);

/**
 * @brief tq_write_all() from hex text.
 * @param dev device handle.
 * @param[in] text 2048 hex digits (1024 bytes); a malformed text gives #TQ_ERR_PARAM
 *            and nothing is sent.
 * @return as tq_write_all().
 */
TQ_API int16_t TQ_CALL tq_write_allhex(int32_t dev, const char* text);

/** @} */

/**
 * @defgroup activation Contactless card activation
 * Finding a Mifare Classic card in the field and selecting it: request,
 * anticollision, selection (the functions ending in 2 for the second cascade level of
 * a 7-byte serial number), halt, or all but the halt in one call with tq_card().
 * @{
 */

/**
 * @brief Asks the field for a card; the card answers with its type.
 *
 * The request is sent once, and once more after any failure. The card type then
 * becomes the process-wide type that chooses the value-block format (16 selects the
 * 16-bit format of tq_readval(), tq_initval() and tq_decrement()). After two failed
 * requests the value that `*card_type` held on entry takes its place there.
 * @param dev device handle.
 * @param mode request mode; only bits 0 and 7 reach the reader (mode & 0x81).
 * @param[in,out] card_type one `uint16_t`: receives the card type (first answer byte
 *                low) on success; read, not written, when both requests fail.
 * @return #TQ_OK; 1 for every reader status (for instance no card in the field); or a
 *         negative status code.
 */
TQ_API int16_t TQ_CALL tq_request(int32_t dev, uint8_t mode, uint16_t* card_type);

/**
 * @brief Anticollision, first cascade level: the reader gives the serial number of
 *        one card.
 * @param dev device handle.
 * @param count passed to the reader unchanged (tq_card() uses 0).
 * @param[in,out] serial one `uint32_t`: sent to the reader, then replaced by the card's
 *                serial number on success.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_anticoll(int32_t dev, uint8_t count, uint32_t* serial);

/**
 * @brief Anticollision, second cascade level; as tq_anticoll().
 * @param dev device handle.
 * @param count passed to the reader unchanged.
 * @param[in,out] serial one `uint32_t`: sent, then replaced on success.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_anticoll2(int32_t dev, uint8_t count, uint32_t* serial);

/**
 * @brief Selects the card with this serial number, first cascade level.
 * @param dev device handle.
 * @param serial the serial number from tq_anticoll().
 * @param[out] answer room for 4 bytes: receives the reader's select answer as it comes,
 *             at most 4 bytes (a longer one gives #TQ_ERR_LINK); the library neither
 *             interprets it nor reports its length, and bytes past it keep their value.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_select(int32_t dev, uint32_t serial, uint8_t* answer);

/**
 * @brief Selects the card, second cascade level; as tq_select().
 * @param dev device handle.
 * @param serial the serial number from tq_anticoll2().
 * @param[out] answer room for 4 bytes, as for tq_select().
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_select2(int32_t dev, uint32_t serial, uint8_t* answer);

/**
 * @brief Halts the selected card.
 * @param dev device handle.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_halt(int32_t dev);

/**
 * @brief Finds a card in one call: request, anticollision (count 0) and selection.
 *
 * Neither halts the card nor runs the second cascade level.
 * @param dev device handle.
 * @param mode request mode, as for tq_request().
 * @param[out] serial one `uint32_t`: the card's serial number, written only when all
 *             three steps succeed.
 * @return #TQ_OK; 1 when the request step got a reader status (no card in the field);
 *         the reader's status of the anticollision or selection step unchanged; or a
 *         negative status code.
 */
TQ_API int16_t TQ_CALL tq_card(int32_t dev, uint8_t mode, uint32_t* serial);

/**
 * @brief tq_card() with the serial number as hex text.
 * @param dev device handle.
 * @param mode request mode, as for tq_request().
 * @param[out] text room for 9 characters: the serial number as 8 hex digits, most
 *             significant first, and a NUL (serial bytes 11 22 33 44 in the order the
 *             reader sends them give "44332211").
 * @return as tq_card().
 */
TQ_API int16_t TQ_CALL tq_card_hex(int32_t dev, uint8_t mode, char* text);

/** @} */

/**
 * @defgroup keys Keys and authentication
 * Keys never travel in an authentication request: each six-byte key is first loaded
 * into the reader under a key mode and a sector, and a sector is then authenticated
 * with the key the reader holds for that mode and sector. The reader keeps key A of a
 * sector under modes 0 to 3 and key B under modes 4 to 7.
 * @{
 */

/**
 * @brief Authenticates a sector of the selected card with the key the reader holds for
 *        this mode and sector.
 * @param dev device handle.
 * @param mode key mode 0 to 7; a larger value gives #TQ_ERR_PARAM and nothing is sent.
 * @param sector sector number, passed to the reader unchanged.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_authentication(int32_t dev, uint8_t mode, uint8_t sector);

/**
 * @brief Loads a key into the reader under a key mode and a sector.
 *
 * A load that the reader refuses is followed by tq_config() with 0 and 0 and tried
 * again, up to three loads in all.
 * @param dev device handle.
 * @param mode key mode 0 to 7; a larger value gives #TQ_ERR_PARAM and nothing is sent.
 * @param sector sector number, passed to the reader unchanged.
 * @param[in] key 6 bytes, in the order they are sent.
 * @return a status code; after three refusals, the status of the third.
 */
TQ_API int16_t TQ_CALL tq_load_key(int32_t dev, uint8_t mode, uint8_t sector, const uint8_t* key);

/**
 * @brief tq_load_key() from hex text.
 * @param dev device handle.
 * @param mode key mode 0 to 7.
 * @param sector sector number.
 * @param[in] key 12 hex digits (6 bytes); a malformed text gives #TQ_ERR_PARAM and
 *            nothing is sent.
 * @return as tq_load_key().
 */
TQ_API int16_t TQ_CALL tq_load_key_hex(int32_t dev, uint8_t mode, uint8_t sector, const char* key);

/** @} */

/**
 * @defgroup blocks Blocks and 64-byte units
 * Card memory through the reader, after the card was selected (tq_card()) and the
 * sector authenticated (tq_authentication()). A block is 16 bytes; block
 * sector * 4 + 3 of each sector is its trailer (see tq_changeb3()).
 * @{
 */

/**
 * @brief Reads one 16-byte block.
 * @param dev device handle.
 * @param block block number.
 * @param[out] data room for 16 bytes.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_read(int32_t dev, uint8_t block, uint8_t* data);

/**
 * @brief tq_read() as hex text.
 * @param dev device handle.
 * @param block block number.
 * @param[out] text room for 33 characters: 32 hex digits and a NUL.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_read_hex(int32_t dev, uint8_t block, char* text);

/**
 * @brief Writes one 16-byte block.
 * @param dev device handle.
 * @param block block number; writing a sector trailer changes the sector's keys and
 *        access conditions.
 * @param[in] data 16 bytes.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_write(int32_t dev, uint8_t block, const uint8_t* data);

/**
 * @brief tq_write() from hex text.
 * @param dev device handle.
 * @param block block number.
 * @param[in] text 32 hex digits (16 bytes); a malformed text gives #TQ_ERR_PARAM and
 *            nothing is sent.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_write_hex(int32_t dev, uint8_t block, const char* text);

/**
 * @brief Reads a 64-byte unit named by a one-byte address; how the address maps onto
 *        card memory is the reader's.
 * @param dev device handle.
 * @param addr unit address.
 * @param[out] data room for 64 bytes.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_read_one(int32_t dev, uint8_t addr, uint8_t* data);

/**
 * @brief tq_read_one() as hex text.
 * @param dev device handle.
 * @param addr unit address.
 * @param[out] text room for 129 characters: 128 hex digits and a NUL.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_read_onehex(int32_t dev, uint8_t addr, char* text);

/**
 * @brief Writes a 64-byte unit named by a one-byte address.
 * @param dev device handle.
 * @param addr unit address.
 * @param[in] data 64 bytes.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_write_one(int32_t dev, uint8_t addr, const uint8_t* data);

/**
 * @brief tq_write_one() from hex text.
 * @param dev device handle.
 * @param addr unit address.
 * @param[in] text 128 hex digits (64 bytes); a malformed text gives #TQ_ERR_PARAM and
 *            nothing is sent.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_write_onehex(int32_t dev, uint8_t addr, const char* text);

/**
 * @brief Writes one block in a request that also names the card by its serial number
 *        and carries a mode byte; what the reader does with them is the reader's.
 * @param dev device handle.
 * @param serial the card's serial number.
 * @param mode mode byte, passed unchanged.
 * @param block block number.
 * @param[in] data 16 bytes.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_check_write(int32_t dev, uint32_t serial, uint8_t mode, uint8_t block,
                                      const uint8_t* data);

/**
 * @brief tq_check_write() from hex text.
 * @param dev device handle.
 * @param serial the card's serial number.
 * @param mode mode byte, passed unchanged.
 * @param block block number.
 * @param[in] text 32 hex digits (16 bytes); a malformed text gives #TQ_ERR_PARAM and
 *            nothing is sent.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_check_writehex(int32_t dev, uint32_t serial, uint8_t mode, uint8_t block,
                                         const char* text);

/** @} */

/**
 * @defgroup trailer Sector trailer
 * @{
 */

/**
 * @brief Builds a sector trailer from two keys and four access codes and writes it
 *        with tq_write().
 *
 * The trailer goes to block (sector * 4 + 3) mod 256: sector 15 writes block 63,
 * sector 63 block 255, and sector 64 wraps to block 3. Its bytes are key A, the three
 * access bytes, the user byte and key B. Every combination of codes is encoded and
 * none is refused: codes 0, 0, 0, 1 (the transport configuration) give the access
 * bytes FF 07 80. The sector must be authenticated with a key that may write the
 * trailer; a trailer that no key can rewrite locks the sector for good.
 * @param dev device handle.
 * @param sector sector number.
 * @param[in] key_a 6 bytes, key A in the order stored.
 * @param code0 access code of block 0 of the sector: bit 2 is C1, bit 1 C2, bit 0 C3;
 *        higher bits are ignored.
 * @param code1 access code of block 1, as code0.
 * @param code2 access code of block 2, as code0.
 * @param code3 access code of the trailer (block 3), as code0.
 * @param user_byte byte 9 of the trailer.
 * @param[in] key_b 6 bytes, key B in the order stored.
 * @return the result of the write.
 */
TQ_API int16_t TQ_CALL tq_changeb3(int32_t dev, uint8_t sector, const uint8_t* key_a, uint8_t code0,
                                   uint8_t code1, uint8_t code2, uint8_t code3, uint8_t user_byte,
                                   const uint8_t* key_b);

/** @} */

/**
 * @defgroup values Value blocks
 * Two formats. The Mifare Classic value block holds a 32-bit value three times (once
 * inverted) and its address byte four times. The 16-bit format holds two 4-byte
 * records at the start of block 4, each a 16-bit value (low byte first) and its
 * complement; it applies when the last tq_request() answered card type 16, and always
 * in the `_ml` functions. tq_initval(), tq_readval() and tq_decrement() choose the
 * format by that card type; in the 16-bit format they ignore their block argument and
 * keep only the low 16 bits of a 32-bit value (70000 becomes 4464).
 *
 * A value operation that ends in a link failure (#TQ_ERR_LINK, #TQ_ERR_TIMEOUT,
 * #TQ_ERR_READ or #TQ_ERR_WRITE) may have been applied: read the value with
 * tq_readval() before trying again, or a top-up can be credited twice.
 * @{
 */

/**
 * @brief Formats a value block.
 *
 * Mifare Classic format: writes the value block with this value and the block number
 * as its address byte. 16-bit format: writes block 4 with the low 16 bits of the value
 * in the first record and 0xFF in bytes 4 to 15.
 * @param dev device handle.
 * @param block block number (not used in the 16-bit format).
 * @param value 32-bit value (16-bit format: its low 16 bits).
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_initval(int32_t dev, uint8_t block, uint32_t value);

/**
 * @brief Formats block 4 in the 16-bit format, whatever the card type.
 * @param dev device handle.
 * @param value 16-bit value; a wider value in the caller is cut to its low 16 bits when
 *        passed.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_initval_ml(int32_t dev, uint16_t value);

/**
 * @brief Reads and checks a value.
 *
 * Mifare Classic format: reads the block and compares bytes 0-3 with 8-11, byte 12 with
 * 14 and byte 13 with 15 (not the inverted copy); a mismatch gives #TQ_ERR_CHECK.
 * 16-bit format: reads block 4 and takes the first valid record, else the second; no
 * valid record gives #TQ_ERR_INVALID.
 * @param dev device handle.
 * @param block block number (not used in the 16-bit format).
 * @param[in,out] value one `uint32_t`. Mifare Classic format: receives the 32-bit value.
 *                16-bit format: only its low 16 bits receive the value; the high 16
 *                bits keep what they held.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_readval(int32_t dev, uint8_t block, uint32_t* value);

/**
 * @brief Reads the 16-bit value of block 4, whatever the card type.
 * @param dev device handle.
 * @param[out] value one `uint16_t`: the value of the first valid record, else of the
 *             second.
 * @return a status code; #TQ_ERR_CHECK when neither record is valid.
 */
TQ_API int16_t TQ_CALL tq_readval_ml(int32_t dev, uint16_t* value);

/**
 * @brief Adds to a value block, then transfers the result into the same block.
 *
 * Does not look at the card type. The transfer is sent only after the increment
 * succeeded; a failed transfer is not undone.
 * @param dev device handle.
 * @param block block number.
 * @param value 32-bit amount to add.
 * @return a status code. A link failure (-16, -17, -64, -65) may come although the
 *         card applied the operation.
 */
TQ_API int16_t TQ_CALL tq_increment(int32_t dev, uint8_t block, uint32_t value);

/**
 * @brief Subtracts from a value.
 *
 * Mifare Classic format: decrements the block, then transfers the result into it.
 * 16-bit format: decrements the valid record of block 4 by the low 16 bits of the
 * amount, without a transfer; no valid record gives #TQ_ERR_CHECK and nothing is sent.
 * @param dev device handle.
 * @param block block number (not used in the 16-bit format).
 * @param value 32-bit amount to subtract (16-bit format: its low 16 bits).
 * @return a status code. A link failure (-16, -17, -64, -65) may come although the
 *         card applied the operation.
 */
TQ_API int16_t TQ_CALL tq_decrement(int32_t dev, uint8_t block, uint32_t value);

/**
 * @brief Decrements the valid record of block 4 in the 16-bit format, whatever the card
 *        type; no transfer follows.
 * @param dev device handle.
 * @param amount 16-bit amount; a wider value in the caller is cut to its low 16 bits
 *        when passed.
 * @return a status code; #TQ_ERR_CHECK when neither record is valid (nothing is sent).
 *         A link failure (-16, -17, -64, -65) may come although the card applied
 *         the operation.
 */
TQ_API int16_t TQ_CALL tq_decrement_ml(int32_t dev, uint16_t amount);

/**
 * @brief Loads a value block into the card's transfer buffer.
 * @param dev device handle.
 * @param block block number.
 * @return a status code. A link failure (-16, -17, -64, -65) may come although the
 *         card applied the operation.
 */
TQ_API int16_t TQ_CALL tq_restore(int32_t dev, uint8_t block);

/**
 * @brief Writes the card's transfer buffer into a block.
 * @param dev device handle.
 * @param block block number.
 * @return a status code. A link failure (-16, -17, -64, -65) may come although the
 *         card applied the operation.
 */
TQ_API int16_t TQ_CALL tq_transfer(int32_t dev, uint8_t block);

/** @} */

/**
 * @defgroup combined Combined operations
 * One reader request each, naming the card by its serial number and carrying a mode
 * byte that the reader interprets; the reader answers with the card's serial number.
 * The value operations work on block 1 of a sector in the Mifare Classic format,
 * whatever the card type. As in the value-block group, a value operation that ends in
 * a link failure may have been applied: read the value before trying again.
 * @{
 */

/**
 * @brief Authenticates a sector of the card with this serial number.
 * @param dev device handle.
 * @param mode mode byte, passed unchanged.
 * @param serial the card's serial number.
 * @param auth_mode key mode, passed unchanged (not range-checked, unlike
 *        tq_authentication()).
 * @param sector sector number.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_HL_authentication(int32_t dev, uint8_t mode, uint32_t serial,
                                            uint8_t auth_mode, uint8_t sector);

/**
 * @brief Reads one block of the card with this serial number.
 * @param dev device handle.
 * @param mode mode byte, passed unchanged.
 * @param block block number.
 * @param serial the card's serial number.
 * @param[out] data room for 20 bytes: the 16 bytes of the block, then the 4 bytes of
 *             the serial number the reader answered (least significant first).
 * @param[out] serial_out one `uint32_t`: the serial number the reader answered.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_HL_read(int32_t dev, uint8_t mode, uint8_t block, uint32_t serial,
                                  uint8_t* data, uint32_t* serial_out);

/**
 * @brief tq_HL_read() with the block as hex text.
 * @param dev device handle.
 * @param mode mode byte, passed unchanged.
 * @param block block number.
 * @param serial the card's serial number.
 * @param[out] text room for 33 characters: the 16 block bytes as 32 hex digits and a NUL.
 * @param[out] serial_out one `uint32_t`: the serial number the reader answered.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_HL_readhex(int32_t dev, uint8_t mode, uint8_t block, uint32_t serial,
                                     char* text, uint32_t* serial_out);

/**
 * @brief Writes one block of the card with this serial number.
 * @param dev device handle.
 * @param mode mode byte, passed unchanged.
 * @param block block number.
 * @param[in,out] serial one `uint32_t`: the card's serial number, sent; replaced by the
 *                serial number the reader answered on success.
 * @param[in] data 16 bytes.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_HL_write(int32_t dev, uint8_t mode, uint8_t block, uint32_t* serial,
                                   const uint8_t* data);

/**
 * @brief tq_HL_write() from hex text.
 * @param dev device handle.
 * @param mode mode byte, passed unchanged.
 * @param block block number.
 * @param[in,out] serial one `uint32_t`, as for tq_HL_write().
 * @param[in] text 32 hex digits (16 bytes); a malformed text gives #TQ_ERR_PARAM and
 *            nothing is sent.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_HL_writehex(int32_t dev, uint8_t mode, uint8_t block, uint32_t* serial,
                                      const char* text);

/**
 * @brief Adds to the value block of a sector of the card with this serial number.
 * @param dev device handle.
 * @param mode mode byte, passed unchanged.
 * @param sector sector number.
 * @param amount 32-bit amount to add.
 * @param serial the card's serial number.
 * @param[out] value_out one `uint32_t`: the value the reader reports after the increment.
 * @param[out] serial_out one `uint32_t`: the serial number the reader answered.
 * @return a status code. A link failure (-16, -17, -64, -65) may come although the
 *         card applied the operation.
 */
TQ_API int16_t TQ_CALL tq_HL_increment(int32_t dev, uint8_t mode, uint8_t sector, uint32_t amount,
                                       uint32_t serial, uint32_t* value_out, uint32_t* serial_out);

/**
 * @brief Subtracts from the value block of a sector, refusing to go below zero.
 *
 * First reads block (sector * 4 + 1) mod 256 with tq_HL_read() and this mode (sector 3
 * reads block 13, sector 64 wraps to block 1) and checks it as tq_readval() does in the
 * Mifare Classic format; then sends the decrement, always with mode byte 1.
 * @param dev device handle.
 * @param mode mode byte of the read.
 * @param sector sector number.
 * @param amount 32-bit amount to subtract; more than the stored value (compared
 *        unsigned) gives #TQ_ERR_VALUE_LOW and no decrement is sent.
 * @param serial the card's serial number.
 * @param[out] value_out one `uint32_t`: the value the reader reports after the decrement.
 * @param[out] serial_out one `uint32_t`: the serial number the reader answered. Unlike
 *             other outputs it is written by the read already, so it holds that serial
 *             number also when the check, the comparison or the decrement then fails.
 * @return a status code; #TQ_ERR_CHECK when the value block fails its check.
 *         A link failure (-16, -17, -64, -65) may come although the card applied
 *         the operation.
 */
TQ_API int16_t TQ_CALL tq_HL_decrement(int32_t dev, uint8_t mode, uint8_t sector, uint32_t amount,
                                       uint32_t serial, uint32_t* value_out, uint32_t* serial_out);

/**
 * @brief Formats the value block of a sector of the card with this serial number.
 * @param dev device handle.
 * @param mode mode byte, passed unchanged.
 * @param sector sector number.
 * @param value 32-bit value.
 * @param[in,out] serial one `uint32_t`: the card's serial number, sent; replaced by the
 *                serial number the reader answered on success.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_HL_initval(int32_t dev, uint8_t mode, uint8_t sector, uint32_t value,
                                     uint32_t* serial);

/** @} */

/**
 * @defgroup eeprom Reader EEPROM and stored settings
 * The EEPROM is addressed byte by byte. A transfer needs an address of 0 or more, a
 * count of 1 or more and address + count at most 8191, judged on the absolute address;
 * otherwise it gives #TQ_ERR_PARAM and nothing is sent. It goes in frames of at most 40
 * bytes; the first failure ends it, and frames already done stay done. The user area
 * starts at absolute address 400: user address u is absolute address u + 400, so user
 * addresses -400 to -1 reach absolute addresses 0 to 399.
 * @{
 */

/**
 * @brief Reads bytes from an absolute EEPROM address.
 * @param dev device handle.
 * @param address absolute address.
 * @param count number of bytes.
 * @param[out] data room for count bytes. Unlike other outputs, each frame's bytes are
 *             stored as they come: after a failure the frames done before it stand in
 *             data.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL srd_alleeprom(int32_t dev, int16_t address, int16_t count, uint8_t* data);

/**
 * @brief Writes bytes to an absolute EEPROM address.
 * @param dev device handle.
 * @param address absolute address.
 * @param count number of bytes.
 * @param[in] data count bytes.
 * @return a status code; after a failure the frames done before it stay written.
 */
TQ_API int16_t TQ_CALL swr_alleeprom(int32_t dev, int16_t address, int16_t count,
                                     const uint8_t* data);

/**
 * @brief Reads bytes from the user area; srd_alleeprom() at address + 400.
 * @param dev device handle.
 * @param address user address.
 * @param count number of bytes.
 * @param[out] data room for count bytes, written frame by frame as for srd_alleeprom().
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_srd_eeprom(int32_t dev, int16_t address, int16_t count, uint8_t* data);

/**
 * @brief Writes bytes to the user area; swr_alleeprom() at address + 400.
 * @param dev device handle.
 * @param address user address.
 * @param count number of bytes.
 * @param[in] data count bytes.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_swr_eeprom(int32_t dev, int16_t address, int16_t count,
                                     const uint8_t* data);

/**
 * @brief tq_srd_eeprom() as hex text.
 * @param dev device handle.
 * @param address user address.
 * @param count number of bytes, up to 8191 as for the byte functions.
 * @param[out] text room for 2 * count + 1 characters: 2 * count hex digits and a NUL;
 *             written only when the whole read succeeded.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_srd_eepromhex(int32_t dev, int16_t address, int16_t count, char* text);

/**
 * @brief tq_swr_eeprom() from hex text.
 * @param dev device handle.
 * @param address user address.
 * @param count number of bytes, up to 8191 as for the byte functions.
 * @param[in] text 2 * count hex digits; a malformed text gives #TQ_ERR_PARAM and
 *            nothing is sent.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_swr_eepromhex(int32_t dev, int16_t address, int16_t count,
                                        const char* text);

/**
 * @brief Stores the reader's RS-485 station address (EEPROM address 3).
 *
 * The library's own station address stays as it is: call tq_set_addr() with the new
 * address before talking to the renumbered reader.
 * @param dev device handle.
 * @param addr new station address, passed unchanged.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_change_addr(int32_t dev, uint8_t addr);

/**
 * @brief Stores the display mode (EEPROM address 392).
 * @param dev device handle.
 * @param mode the byte, passed unchanged; its meaning is the reader's.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_disp_mode(int32_t dev, uint8_t mode);

/**
 * @brief Stores the display brightness (EEPROM address 393).
 * @param dev device handle.
 * @param level the byte, passed unchanged; its meaning is the reader's.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_setbright(int32_t dev, uint8_t level);

/**
 * @brief Stores the control mode (EEPROM address 394).
 * @param dev device handle.
 * @param mode the byte, passed unchanged; its meaning is the reader's.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_ctl_mode(int32_t dev, uint8_t mode);

/** @} */

/**
 * @defgroup display Buzzer, light and display
 * The display has eight digit positions, 1 to 8 from the left. A display code is a
 * digit's value 0 to 15 (shown as 0 to 9 and A to F), plus 128 to light the decimal
 * point of its position.
 * @{
 */

/**
 * @brief Sounds the buzzer and returns once the beep is over.
 *
 * Blocks the caller for time_10ms * 10 ms (up to 655 s) before it collects the
 * reader's answer.
 * @param dev device handle.
 * @param time_10ms duration in units of 10 ms.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_beep(int32_t dev, uint16_t time_10ms);

/**
 * @brief Switches the reader's light.
 * @param dev device handle.
 * @param state 1 on, 0 off; any other value gives #TQ_ERR_INVALID and nothing is sent.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_light(int32_t dev, int16_t state);

/**
 * @brief Shows hex digits with decimal points, right-aligned (the last digit at
 *        position 8).
 *
 * Each digit may be followed by a point, which lights the point of that digit's
 * position ("12.34"); a second point directly after it puts it out again. More than
 * eight digits are sent as they are, and the reader answers as it sees fit.
 * @param dev device handle.
 * @param[in,out] text a NUL-terminated text of at most 16 characters: 0 to 9, A to F, a
 *                to f and points. Its letters a to z are upper-cased in place first,
 *                whether the text is then shown or refused (so a text holding a
 *                lower-case letter must be writable; any other text, a string literal
 *                such as "12.34" included, may be read-only).
 * @return a status code; #TQ_ERR_CHECK for more than 16 characters, a leading point or
 *         another character (nothing is sent).
 */
TQ_API int16_t TQ_CALL tq_disp_str(int32_t dev, char* text);

/**
 * @brief Places raw display codes from a position onward.
 * @param dev device handle.
 * @param position first position, 1 to 8 (9 with count 0).
 * @param count number of codes; position + count must not exceed 9.
 * @param[in] codes count bytes, one display code per position, passed unchanged.
 * @return a status code; #TQ_ERR_CHECK for position 0 or position + count above 9
 *         (nothing is sent).
 */
TQ_API int16_t TQ_CALL tq_high_disp(int32_t dev, uint8_t position, uint8_t count,
                                    const uint8_t* codes);

/** @} */

/**
 * @defgroup clock Clock
 * The reader's clock is 7 bytes of two decimal digits each (packed BCD). The order and
 * meaning of the fields are the reader's; tqtool and tqsim use year, month, day, hour,
 * minute, second and weekday. The library passes the bytes unchanged.
 * @{
 */

/**
 * @brief Reads the clock.
 * @param dev device handle.
 * @param[out] clock room for 7 bytes.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_gettime(int32_t dev, uint8_t* clock);

/**
 * @brief Reads the clock as 14 decimal digits.
 * @param dev device handle.
 * @param[out] text room for 14 characters: two digits per clock byte, high nibble first.
 *             No NUL is written: the 15th character keeps its value. A nibble of 10 to
 *             15 gives the digits 0 to 5.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_gettimehex(int32_t dev, char* text);

/**
 * @brief Sets the clock; the bytes are sent unchanged, without a range check.
 * @param dev device handle.
 * @param[in] clock 7 bytes.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_settime(int32_t dev, const uint8_t* clock);

/**
 * @brief Sets the clock from 14 decimal digits.
 * @param dev device handle.
 * @param[in] text 14 characters 0 to 9, two per clock byte ("99" is sent as 0x99, with no
 *            range check); anything after them is ignored. Any other character among
 *            them (the NUL of a shorter text included) gives #TQ_ERR_PARAM and nothing
 *            is sent.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_settimehex(int32_t dev, const char* text);

/** @} */

/**
 * @defgroup switches Status and run-time switches
 * The bytes mean what the reader makes of them.
 * @{
 */

/**
 * @brief Reads the reader's status.
 * @param dev device handle.
 * @param[out] status room for 252 bytes: receives as many bytes as the reader sends (an
 *             answer carries at most 252); the count is not reported.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_get_status(int32_t dev, uint8_t* status);

/**
 * @brief Sets a control bit.
 * @param dev device handle.
 * @param bit the byte, passed unchanged.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_set_control_bit(int32_t dev, uint8_t bit);

/**
 * @brief Clears a control bit.
 * @param dev device handle.
 * @param bit the byte, passed unchanged.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_clr_control_bit(int32_t dev, uint8_t bit);

/**
 * @brief Sets the reader's one-byte time setting.
 * @param dev device handle.
 * @param time 1 to 255; 0 gives #TQ_ERR_PARAM and nothing is sent.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_setbptime(int32_t dev, uint8_t time);

/**
 * @brief Sets the flag of the reader's automatic mode, whose output tq_read_auto()
 *        collects.
 * @param dev device handle.
 * @param flag the byte, passed unchanged.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_set_autoflag(int32_t dev, uint8_t flag);

/** @} */

/**
 * @defgroup cpucard Contact CPU card
 * The card in the reader's ISO/IEC 7816 slot. The reader carries at most 251 bytes to
 * or from the card in one exchange: an ATR, a command or an answer. When the ATR of the
 * last tq_cpureset() names T=1 as the first protocol (in TD1), tq_cpuapdu() wraps each
 * APDU in a T=1 information block itself (NAD 0, alternating N(S), LRC), so a T=1
 * command or response holds at most 247 bytes. This protocol choice and the sequence
 * bit are process-wide. Lengths are counts of bytes, also in the hex twins.
 * @{
 */

/**
 * @brief Passes one setting byte for the contact slot to the reader.
 * @param dev device handle.
 * @param setting the byte, passed unchanged; its values are the reader's.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_setcpu(int32_t dev, uint8_t setting);

/**
 * @brief Resets the card and gives its answer to reset (ATR).
 *
 * First clears the T=1 choice and restarts the T=1 sequence bit, so a failed reset
 * leaves the slot in raw exchanges; on success T=1 is chosen when TD1 names it.
 * @param dev device handle.
 * @param[out] atr_len one `uint8_t`: the number of ATR bytes.
 * @param[out] atr room for 251 bytes: the ATR.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_cpureset(int32_t dev, uint8_t* atr_len, uint8_t* atr);

/**
 * @brief tq_cpureset() with the ATR as hex text.
 * @param dev device handle.
 * @param[out] atr_len one `uint8_t`: the number of ATR bytes (not characters).
 * @param[out] atr_text room for 503 characters: 2 * atr_len hex digits (at most 502) and
 *             a NUL.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_cpureset_hex(int32_t dev, uint8_t* atr_len, char* atr_text);

/**
 * @brief Sends bytes to the card as they are and gives back its answer as it comes,
 *        without T=1 framing.
 * @param dev device handle.
 * @param len number of command bytes, 0 to 251; more gives #TQ_ERR_PARAM and nothing is
 *        sent.
 * @param[in] cmd len bytes.
 * @param[out] resp_len one `uint8_t`: the number of answer bytes.
 * @param[out] resp room for 251 bytes: the card's answer.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_cpuapdusource(int32_t dev, uint8_t len, const uint8_t* cmd,
                                        uint8_t* resp_len, uint8_t* resp);

/**
 * @brief tq_cpuapdusource() with hex text.
 * @param dev device handle.
 * @param len number of command bytes, 0 to 251.
 * @param[in] cmd 2 * len hex digits; a malformed text gives #TQ_ERR_PARAM and nothing is
 *            sent.
 * @param[out] resp_len one `uint8_t`: the number of answer bytes (not characters).
 * @param[out] resp_text room for 503 characters: 2 * resp_len hex digits (at most 502)
 *             and a NUL.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_cpuapdusource_hex(int32_t dev, uint8_t len, const char* cmd,
                                            uint8_t* resp_len, char* resp_text);

/**
 * @brief Exchanges one APDU with the card, in a T=1 information block when the last
 *        reset chose T=1.
 *
 * In T=1 the sequence bit moves before the block is sent and stays moved when the
 * exchange fails. The answer block must be at least 4 bytes and its bytes must XOR to
 * 0, else #TQ_ERR_LRC; its NAD, PCB and LEN are not examined. There is no chaining and
 * no retransmission.
 * @param dev device handle.
 * @param len APDU length, at least 5 and at most 251 (247 in T=1); otherwise
 *        #TQ_ERR_PARAM and nothing is sent.
 * @param[in] cmd len bytes: the APDU.
 * @param[out] resp_len one `uint8_t`: the number of response bytes.
 * @param[out] resp room for 251 bytes: the response (in T=1 the information field, at
 *             most 247 bytes).
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_cpuapdu(int32_t dev, uint8_t len, const uint8_t* cmd, uint8_t* resp_len,
                                  uint8_t* resp);

/**
 * @brief tq_cpuapdu() with hex text.
 * @param dev device handle.
 * @param len APDU length in bytes, as for tq_cpuapdu().
 * @param[in] cmd 2 * len hex digits; a malformed text gives #TQ_ERR_PARAM and nothing is
 *            sent.
 * @param[out] resp_len one `uint8_t`: the number of response bytes (not characters).
 * @param[out] resp_text room for 503 characters: 2 * resp_len hex digits (at most 502)
 *             and a NUL.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_cpuapdu_hex(int32_t dev, uint8_t len, const char* cmd, uint8_t* resp_len,
                                      char* resp_text);

/**
 * @brief Powers the card down.
 * @param dev device handle.
 * @return a status code.
 */
TQ_API int16_t TQ_CALL tq_cpudown(int32_t dev);

/** @} */

/**
 * @defgroup des Single DES
 * @{
 */

/**
 * @brief Encrypts or decrypts one 8-byte block with single DES (FIPS 46-3), electronic
 *        codebook; no reader is involved.
 *
 * The lowest bit of each key byte is a parity bit that DES does not use; it is not
 * checked. There is no validity check of the digits either: any other character still
 * gives some byte ("G0" gives 0x00).
 * @param[in,out] key 16 hex digits (8 key bytes). Upper-cased in place; only a lower-case
 *                letter is written back, so a text already in upper case may be
 *                read-only. A text that ends sooner is read up to its NUL, the missing
 *                digits count as 0, and nothing from the NUL on is touched.
 * @param[in,out] data 16 hex digits (the 8-byte block), treated as key is.
 * @param[out] out room for 16 characters: the result as 16 hex digits, no NUL.
 * @param mode non-zero to encrypt, 0 to decrypt.
 * @return #TQ_OK, always.
 */
TQ_API int16_t TQ_CALL tqdeshex(char* key, char* data, char* out, int16_t mode);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* TQREADER_H */
