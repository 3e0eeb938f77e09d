// Every status code the library returns, success included, with its
// one-line meaning: the one list the status table, the header's comments,
// the table of docs/troubleshooting.md and the Python package's copy are
// held to. The codes' values are the header's; X(NAME, MEANING) is called
// once per code, in order of value from 0 down.
#pragma once

// clang-format off
#define TQ_STATUS_LIST(X)                                                                      \
  X(TQ_OK, "success")                                                                          \
  X(TQ_ERR_INVALID, "a light state other than 0 or 1, or no valid 16-bit value record")        \
  X(TQ_ERR_LINK,                                                                               \
    "the frame exchange with the reader failed on all three tries, or its answer did not fit") \
  X(TQ_ERR_TIMEOUT, "time-out on the line, or a block transfer moved fewer bytes")             \
  X(TQ_ERR_OPEN,                                                                               \
    "the port could not be opened, or the reader did not take the opening handshake")          \
  X(TQ_ERR_GET_SETTINGS, "reading the port's line settings failed")                            \
  X(TQ_ERR_SET_SETTINGS, "applying the port's line settings or parity failed")                 \
  X(TQ_ERR_CLOSE, "closing the port failed")                                                   \
  X(TQ_ERR_IN_USE, "access to the port was refused: the port is in use")                       \
  X(TQ_ERR_PARAM, "a parameter is out of range, or a hex or clock text is malformed")          \
  X(TQ_ERR_CHECK,                                                                              \
    "value data failed its consistency check, or a display text or position is invalid")       \
  X(TQ_ERR_READ, "a read on the port failed")                                                  \
  X(TQ_ERR_WRITE, "a write on the port failed")                                                \
  X(TQ_ERR_VALUE_LOW, "the value block holds less than the amount to subtract")                \
  X(TQ_ERR_LRC, "a T=1 answer block failed its LRC check")                                     \
  X(TQ_ERR_ADDRESS_ECHO, "the RS-485 station did not echo its address byte")                   \
  X(TQ_ERR_T1_PROTOCOL,                                                                        \
    "the card broke the T=1 block protocol: retries spent, an abort, or a request not served")                  \
  X(TQ_ERR_NO_READER, "the reader did not answer the identification probe")
// clang-format on

// What the table says of a code outside the list: the reader's own non-zero
// status bytes (1 to 255), and anything else.
#define TQ_READER_STATUS_NAME "TQ_READER_STATUS"
#define TQ_READER_STATUS_MEANING "the reader answered with a non-zero status"
#define TQ_UNKNOWN_STATUS_NAME "TQ_UNKNOWN"
#define TQ_UNKNOWN_STATUS_MEANING "unknown status code"
