/*
 * tqreader: host-side driver for the serial card reader.
 *
 * Every device function takes the device handle returned by tq_init or
 * tq_init_485 and returns a status code: 0 for success, 1 to 255 for the
 * reader's own non-zero status byte, or one of the negative codes below.
 * Calls block on the caller's thread until their exchange with the reader has
 * ended; the link state is process-wide, so one exchange must end before the
 * next one begins on any device.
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

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. The reader's own non-zero status bytes come back as 1 to 255. */
#define TQ_OK 0
#define TQ_ERR_INVALID (-1) /* light state not 0 or 1; no valid 16-bit value record */
#define TQ_ERR_LINK (-16)   /* frame exchange failed on all three tries, or its answer did not fit \
                             */
#define TQ_ERR_TIMEOUT (-17)      /* time-out on the line, or a short block transfer */
#define TQ_ERR_OPEN (-32)         /* opening the port failed, or the opening handshake failed */
#define TQ_ERR_GET_SETTINGS (-33) /* reading the port's line settings failed */
#define TQ_ERR_SET_SETTINGS (-34) /* applying the port's line settings or parity failed */
#define TQ_ERR_CLOSE (-35)        /* closing the port failed */
#define TQ_ERR_IN_USE (-36)       /* the port is in use */
#define TQ_ERR_PARAM (-48) /* a parameter is out of range, or a hex or clock text is malformed */
#define TQ_ERR_CHECK \
  (-49) /* value data failed its check, or a display text or position is invalid */
#define TQ_ERR_READ (-64)         /* a read on the port failed */
#define TQ_ERR_WRITE (-65)        /* a write on the port failed */
#define TQ_ERR_VALUE_LOW (-80)    /* the value block holds less than the amount to subtract */
#define TQ_ERR_LRC (-81)          /* a T=1 answer block failed its LRC check */
#define TQ_ERR_ADDRESS_ECHO (-82) /* the RS-485 station did not echo its address byte */
#define TQ_ERR_NO_READER (-115)   /* the reader did not answer the identification probe */

/* Opening, closing, configuration (device handle = port number + 80).
 * When tq_init or tq_init_485 returns TQ_ERR_OPEN or TQ_ERR_IN_USE because the
 * port itself could not be opened, errno (GetLastError() on Windows) holds
 * the system's reason. */
TQ_API int32_t tq_init(int16_t port, int32_t baud);
TQ_API int32_t tq_init_485(int16_t port, int32_t baud);
TQ_API int16_t tq_exit(int32_t dev);
TQ_API int16_t tq_set_addr(uint8_t addr);
TQ_API int16_t tq_config(int32_t dev, uint8_t b0, uint8_t b1);
TQ_API int16_t tq_reset(int32_t dev, uint16_t value);
TQ_API int32_t add_s(int32_t x);

/* Bulk transfers of the whole 1024-byte card image. */
TQ_API int16_t tq_update(int32_t dev);
TQ_API int16_t tq_read_all(int32_t dev, uint8_t* image);
TQ_API int16_t tq_read_allhex(int32_t dev, char* text);
TQ_API int16_t tq_read_auto(int32_t dev, uint8_t* image);
TQ_API int16_t tq_read_autohex(int32_t dev, char* text);
TQ_API int16_t tq_write_all(int32_t dev, const uint8_t* image);
TQ_API int16_t tq_write_allhex(int32_t dev, const char* text);

/* Contactless card activation. */
TQ_API int16_t tq_request(int32_t dev, uint8_t mode, uint16_t* card_type);
TQ_API int16_t tq_anticoll(int32_t dev, uint8_t count, uint32_t* serial);
TQ_API int16_t tq_anticoll2(int32_t dev, uint8_t count, uint32_t* serial);
TQ_API int16_t tq_select(int32_t dev, uint32_t serial, uint8_t* answer);
TQ_API int16_t tq_select2(int32_t dev, uint32_t serial, uint8_t* answer);
TQ_API int16_t tq_halt(int32_t dev);
TQ_API int16_t tq_card(int32_t dev, uint8_t mode, uint32_t* serial);
TQ_API int16_t tq_card_hex(int32_t dev, uint8_t mode, char* text);

/* Keys and authentication. */
TQ_API int16_t tq_authentication(int32_t dev, uint8_t mode, uint8_t sector);
TQ_API int16_t tq_load_key(int32_t dev, uint8_t mode, uint8_t sector, const uint8_t* key);
TQ_API int16_t tq_load_key_hex(int32_t dev, uint8_t mode, uint8_t sector, const char* key);

/* Blocks and 64-byte units. */
TQ_API int16_t tq_read(int32_t dev, uint8_t block, uint8_t* data);
TQ_API int16_t tq_read_hex(int32_t dev, uint8_t block, char* text);
TQ_API int16_t tq_write(int32_t dev, uint8_t block, const uint8_t* data);
TQ_API int16_t tq_write_hex(int32_t dev, uint8_t block, const char* text);
TQ_API int16_t tq_read_one(int32_t dev, uint8_t addr, uint8_t* data);
TQ_API int16_t tq_read_onehex(int32_t dev, uint8_t addr, char* text);
TQ_API int16_t tq_write_one(int32_t dev, uint8_t addr, const uint8_t* data);
TQ_API int16_t tq_write_onehex(int32_t dev, uint8_t addr, const char* text);
TQ_API int16_t tq_check_write(int32_t dev, uint32_t serial, uint8_t mode, uint8_t block,
                              const uint8_t* data);
TQ_API int16_t tq_check_writehex(int32_t dev, uint32_t serial, uint8_t mode, uint8_t block,
                                 const char* text);

/* Sector trailer. */
TQ_API int16_t tq_changeb3(int32_t dev, uint8_t sector, const uint8_t* key_a, uint8_t code0,
                           uint8_t code1, uint8_t code2, uint8_t code3, uint8_t user_byte,
                           const uint8_t* key_b);

/* Value blocks. */
TQ_API int16_t tq_initval(int32_t dev, uint8_t block, uint32_t value);
TQ_API int16_t tq_initval_ml(int32_t dev, uint16_t value);
TQ_API int16_t tq_readval(int32_t dev, uint8_t block, uint32_t* value);
TQ_API int16_t tq_readval_ml(int32_t dev, uint16_t* value);
TQ_API int16_t tq_increment(int32_t dev, uint8_t block, uint32_t value);
TQ_API int16_t tq_decrement(int32_t dev, uint8_t block, uint32_t value);
TQ_API int16_t tq_decrement_ml(int32_t dev, uint16_t amount);
TQ_API int16_t tq_restore(int32_t dev, uint8_t block);
TQ_API int16_t tq_transfer(int32_t dev, uint8_t block);

/* Combined operations on a card named by its serial number. */
TQ_API int16_t tq_HL_authentication(int32_t dev, uint8_t mode, uint32_t serial, uint8_t auth_mode,
                                    uint8_t sector);
TQ_API int16_t tq_HL_read(int32_t dev, uint8_t mode, uint8_t block, uint32_t serial, uint8_t* data,
                          uint32_t* serial_out);
TQ_API int16_t tq_HL_readhex(int32_t dev, uint8_t mode, uint8_t block, uint32_t serial, char* text,
                             uint32_t* serial_out);
TQ_API int16_t tq_HL_write(int32_t dev, uint8_t mode, uint8_t block, uint32_t* serial,
                           const uint8_t* data);
TQ_API int16_t tq_HL_writehex(int32_t dev, uint8_t mode, uint8_t block, uint32_t* serial,
                              const char* text);
TQ_API int16_t tq_HL_increment(int32_t dev, uint8_t mode, uint8_t sector, uint32_t amount,
                               uint32_t serial, uint32_t* value_out, uint32_t* serial_out);
TQ_API int16_t tq_HL_decrement(int32_t dev, uint8_t mode, uint8_t sector, uint32_t amount,
                               uint32_t serial, uint32_t* value_out, uint32_t* serial_out);
TQ_API int16_t tq_HL_initval(int32_t dev, uint8_t mode, uint8_t sector, uint32_t value,
                             uint32_t* serial);

/* Reader EEPROM and stored settings. */
TQ_API int16_t srd_alleeprom(int32_t dev, int16_t address, int16_t count, uint8_t* data);
TQ_API int16_t swr_alleeprom(int32_t dev, int16_t address, int16_t count, const uint8_t* data);
TQ_API int16_t tq_srd_eeprom(int32_t dev, int16_t address, int16_t count, uint8_t* data);
TQ_API int16_t tq_swr_eeprom(int32_t dev, int16_t address, int16_t count, const uint8_t* data);
TQ_API int16_t tq_srd_eepromhex(int32_t dev, int16_t address, int16_t count, char* text);
TQ_API int16_t tq_swr_eepromhex(int32_t dev, int16_t address, int16_t count, const char* text);
TQ_API int16_t tq_change_addr(int32_t dev, uint8_t addr);
TQ_API int16_t tq_disp_mode(int32_t dev, uint8_t mode);
TQ_API int16_t tq_setbright(int32_t dev, uint8_t level);
TQ_API int16_t tq_ctl_mode(int32_t dev, uint8_t mode);

/* Buzzer, light and display. */
TQ_API int16_t tq_beep(int32_t dev, uint16_t time_10ms);
TQ_API int16_t tq_light(int32_t dev, int16_t state);
/* Upper-cases the letters a to z of text in place, whether the text is shown
 * or refused; characters already in upper case are only read, so a text
 * holding a lower-case letter must be writable, and any other text (a string
 * literal such as "12.34") may be read-only. */
TQ_API int16_t tq_disp_str(int32_t dev, char* text);
TQ_API int16_t tq_high_disp(int32_t dev, uint8_t position, uint8_t count, const uint8_t* codes);

/* Clock. */
TQ_API int16_t tq_gettime(int32_t dev, uint8_t* clock);
TQ_API int16_t tq_gettimehex(int32_t dev, char* text);
TQ_API int16_t tq_settime(int32_t dev, const uint8_t* clock);
TQ_API int16_t tq_settimehex(int32_t dev, const char* text);

/* Status and run-time switches. */
TQ_API int16_t tq_get_status(int32_t dev, uint8_t* status);
TQ_API int16_t tq_set_control_bit(int32_t dev, uint8_t bit);
TQ_API int16_t tq_clr_control_bit(int32_t dev, uint8_t bit);
TQ_API int16_t tq_setbptime(int32_t dev, uint8_t time);
TQ_API int16_t tq_set_autoflag(int32_t dev, uint8_t flag);

/* Contact CPU card. */
TQ_API int16_t tq_setcpu(int32_t dev, uint8_t setting);
TQ_API int16_t tq_cpureset(int32_t dev, uint8_t* atr_len, uint8_t* atr);
TQ_API int16_t tq_cpureset_hex(int32_t dev, uint8_t* atr_len, char* atr_text);
TQ_API int16_t tq_cpuapdusource(int32_t dev, uint8_t len, const uint8_t* cmd, uint8_t* resp_len,
                                uint8_t* resp);
TQ_API int16_t tq_cpuapdusource_hex(int32_t dev, uint8_t len, const char* cmd, uint8_t* resp_len,
                                    char* resp_text);
TQ_API int16_t tq_cpuapdu(int32_t dev, uint8_t len, const uint8_t* cmd, uint8_t* resp_len,
                          uint8_t* resp);
TQ_API int16_t tq_cpuapdu_hex(int32_t dev, uint8_t len, const char* cmd, uint8_t* resp_len,
                              char* resp_text);
TQ_API int16_t tq_cpudown(int32_t dev);

/* Single DES over hex text. */
/* key and data: 16 hex digits each, upper-cased in place; only a lower-case
 * letter is written back, so a text already in upper case may be read-only.
 * out: 16 hex digits, no NUL. */
TQ_API int16_t tqdeshex(char* key, char* data, char* out, int16_t mode);

#ifdef __cplusplus
}
#endif

#endif /* TQREADER_H */
