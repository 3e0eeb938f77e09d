// The C interface of tqreader (tqreader.h and tqreader_ext.h) for .NET: one
// P/Invoke method per exported function, named and typed as the header
// declares it. The Reader class is the friendlier way in; these are for
// what it does not cover, and for code ported from C.
//
// Types: int16_t short, uint16_t ushort, int32_t int, uint32_t uint,
// uint8_t byte. A pointer to one value is `ref` (the library writes it only
// on success, so it keeps what the caller put there otherwise); a buffer is
// a byte[] of at least the room the header states (text the library writes
// is ASCII with a NUL where the header says so); a text the library only
// reads is a string. tqdeshex and tq_disp_str change their texts in place,
// so those are byte[] too.
//
// The library is "tqreader": tqreader.dll on Windows (the 32-bit DLL in an
// x86 process, the 64-bit one in an x64 process), libtqreader.so elsewhere.
// CallingConvention.Winapi is __stdcall on 32-bit x86 Windows, as the DLL
// is built there, and the platform's one C convention on every other.
using System.Runtime.InteropServices;

namespace Tqreader
{
  public static class Native
  {
    public const string Library = "tqreader";
    public const CallingConvention Convention = CallingConvention.Winapi;

    /// <summary>Opens the reader on a serial port, point to point over RS-232.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern int tq_init(short port, int baud);

    /// <summary>Opens the reader as one station on an RS-485 bus.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern int tq_init_485(short port, int baud);

    /// <summary>Closes the port of a device handle. The reader is not told.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_exit(int dev);

    /// <summary>Sets the station address that precedes every request on an RS-485 link.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_set_addr(byte addr);

    /// <summary>Sends the reader's configuration request with two bytes.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_config(int dev, byte b0, byte b1);

    /// <summary>Sends the reader's reset request with a 16-bit value (low byte first).</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_reset(int dev, ushort @value);

    /// <summary>Returns its argument plus one; touches no device.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern int add_s(int x);

    /// <summary>Sends the reader's update request, whose answer comes without the reader's
    /// STX.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_update(int dev);

    /// <summary>Reads the whole card image, which the reader sends ahead of its answer.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_read_all(int dev, [In, Out] byte[] image);

    /// <summary>tq_read_all() as hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_read_allhex(int dev, [In, Out] byte[] text);

    /// <summary>Collects the 1024 bytes that the reader sends on its own in its automatic mode (see
    /// tq_set_autoflag()).</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_read_auto(int dev, [In, Out] byte[] image);

    /// <summary>tq_read_auto() as hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_read_autohex(int dev, [In, Out] byte[] text);

    /// <summary>Writes the whole card image in 16 chunks of 64 bytes, each acknowledged by the
    /// reader.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_write_all(int dev, byte[] image);

    /// <summary>tq_write_all() from hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_write_allhex(int dev, string text);

    /// <summary>Asks the field for a card; the card answers with its type.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_request(int dev, byte mode, ref ushort card_type);

    /// <summary>Anticollision, first cascade level: the reader gives the serial number of one
    /// card.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_anticoll(int dev, byte count, ref uint serial);

    /// <summary>Anticollision, second cascade level; as tq_anticoll().</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_anticoll2(int dev, byte count, ref uint serial);

    /// <summary>Selects the card with this serial number, first cascade level.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_select(int dev, uint serial, [In, Out] byte[] answer);

    /// <summary>Selects the card, second cascade level; as tq_select().</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_select2(int dev, uint serial, [In, Out] byte[] answer);

    /// <summary>Halts the selected card.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_halt(int dev);

    /// <summary>Finds a card in one call: request, anticollision (count 0) and selection.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_card(int dev, byte mode, ref uint serial);

    /// <summary>tq_card() with the serial number as hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_card_hex(int dev, byte mode, [In, Out] byte[] text);

    /// <summary>Authenticates a sector of the selected card with the key the reader holds for this
    /// mode and sector.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_authentication(int dev, byte mode, byte sector);

    /// <summary>Loads a key into the reader under a key mode and a sector.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_load_key(int dev, byte mode, byte sector, byte[] key);

    /// <summary>tq_load_key() from hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_load_key_hex(int dev, byte mode, byte sector, string key);

    /// <summary>Reads one 16-byte block.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_read(int dev, byte block, [In, Out] byte[] data);

    /// <summary>tq_read() as hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_read_hex(int dev, byte block, [In, Out] byte[] text);

    /// <summary>Writes one 16-byte block.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_write(int dev, byte block, byte[] data);

    /// <summary>tq_write() from hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_write_hex(int dev, byte block, string text);

    /// <summary>Reads a 64-byte unit named by a one-byte address; how the address maps onto card
    /// memory is the reader's.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_read_one(int dev, byte addr, [In, Out] byte[] data);

    /// <summary>tq_read_one() as hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_read_onehex(int dev, byte addr, [In, Out] byte[] text);

    /// <summary>Writes a 64-byte unit named by a one-byte address.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_write_one(int dev, byte addr, byte[] data);

    /// <summary>tq_write_one() from hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_write_onehex(int dev, byte addr, string text);

    /// <summary>Writes one block in a request that also names the card by its serial number and
    /// carries a mode byte; what the reader does with them is the reader's.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_check_write(int dev, uint serial, byte mode, byte block,
        byte[] data);

    /// <summary>tq_check_write() from hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_check_writehex(int dev, uint serial, byte mode, byte block,
        string text);

    /// <summary>Builds a sector trailer from two keys and four access codes and writes it with
    /// tq_write().</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_changeb3(int dev, byte sector, byte[] key_a, byte code0,
        byte code1, byte code2, byte code3, byte user_byte, byte[] key_b);

    /// <summary>Formats a value block.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_initval(int dev, byte block, uint @value);

    /// <summary>Formats block 4 in the 16-bit format, whatever the card type.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_initval_ml(int dev, ushort @value);

    /// <summary>Reads and checks a value.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_readval(int dev, byte block, ref uint @value);

    /// <summary>Reads the 16-bit value of block 4, whatever the card type.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_readval_ml(int dev, ref ushort @value);

    /// <summary>Adds to a value block, then transfers the result into the same block.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_increment(int dev, byte block, uint @value);

    /// <summary>Subtracts from a value.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_decrement(int dev, byte block, uint @value);

    /// <summary>Decrements the valid record of block 4 in the 16-bit format, whatever the card
    /// type; no transfer follows.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_decrement_ml(int dev, ushort amount);

    /// <summary>Loads a value block into the card's transfer buffer.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_restore(int dev, byte block);

    /// <summary>Writes the card's transfer buffer into a block.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_transfer(int dev, byte block);

    /// <summary>Authenticates a sector of the card with this serial number.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_HL_authentication(int dev, byte mode, uint serial, byte auth_mode,
        byte sector);

    /// <summary>Reads one block of the card with this serial number.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_HL_read(int dev, byte mode, byte block, uint serial,
        [In, Out] byte[] data, ref uint serial_out);

    /// <summary>tq_HL_read() with the block as hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_HL_readhex(int dev, byte mode, byte block, uint serial,
        [In, Out] byte[] text, ref uint serial_out);

    /// <summary>Writes one block of the card with this serial number.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_HL_write(int dev, byte mode, byte block, ref uint serial,
        byte[] data);

    /// <summary>tq_HL_write() from hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_HL_writehex(int dev, byte mode, byte block, ref uint serial,
        string text);

    /// <summary>Adds to the value block of a sector of the card with this serial number.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_HL_increment(int dev, byte mode, byte sector, uint amount,
        uint serial, ref uint value_out, ref uint serial_out);

    /// <summary>Subtracts from the value block of a sector, refusing to go below zero.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_HL_decrement(int dev, byte mode, byte sector, uint amount,
        uint serial, ref uint value_out, ref uint serial_out);

    /// <summary>Formats the value block of a sector of the card with this serial number.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_HL_initval(int dev, byte mode, byte sector, uint @value,
        ref uint serial);

    /// <summary>Reads bytes from an absolute EEPROM address.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short srd_alleeprom(int dev, short address, short count,
        [In, Out] byte[] data);

    /// <summary>Writes bytes to an absolute EEPROM address.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short swr_alleeprom(int dev, short address, short count, byte[] data);

    /// <summary>Reads bytes from the user area; srd_alleeprom() at address + 400.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_srd_eeprom(int dev, short address, short count,
        [In, Out] byte[] data);

    /// <summary>Writes bytes to the user area; swr_alleeprom() at address + 400.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_swr_eeprom(int dev, short address, short count, byte[] data);

    /// <summary>tq_srd_eeprom() as hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_srd_eepromhex(int dev, short address, short count,
        [In, Out] byte[] text);

    /// <summary>tq_swr_eeprom() from hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_swr_eepromhex(int dev, short address, short count, string text);

    /// <summary>Stores the reader's RS-485 station address (EEPROM address 3).</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_change_addr(int dev, byte addr);

    /// <summary>Stores the display mode (EEPROM address 392).</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_disp_mode(int dev, byte mode);

    /// <summary>Stores the display brightness (EEPROM address 393).</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_setbright(int dev, byte level);

    /// <summary>Stores the control mode (EEPROM address 394).</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_ctl_mode(int dev, byte mode);

    /// <summary>Sounds the buzzer and returns once the beep is over.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_beep(int dev, ushort time_10ms);

    /// <summary>Switches the reader's light.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_light(int dev, short state);

    /// <summary>Shows hex digits with decimal points, right-aligned (the last digit at position
    /// 8).</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_disp_str(int dev, [In, Out] byte[] text);

    /// <summary>Places raw display codes from a position onward.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_high_disp(int dev, byte position, byte count, byte[] codes);

    /// <summary>Reads the clock.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_gettime(int dev, [In, Out] byte[] clock);

    /// <summary>Reads the clock as 14 decimal digits.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_gettimehex(int dev, [In, Out] byte[] text);

    /// <summary>Sets the clock; the bytes are sent unchanged, without a range check.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_settime(int dev, byte[] clock);

    /// <summary>Sets the clock from 14 decimal digits.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_settimehex(int dev, string text);

    /// <summary>Reads the reader's status.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_get_status(int dev, [In, Out] byte[] status);

    /// <summary>Sets a control bit.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_set_control_bit(int dev, byte bit);

    /// <summary>Clears a control bit.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_clr_control_bit(int dev, byte bit);

    /// <summary>Sets the reader's one-byte time setting.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_setbptime(int dev, byte time);

    /// <summary>Sets the flag of the reader's automatic mode, whose output tq_read_auto()
    /// collects.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_set_autoflag(int dev, byte flag);

    /// <summary>Passes one setting byte for the contact slot to the reader.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_setcpu(int dev, byte setting);

    /// <summary>Resets the card and gives its answer to reset (ATR).</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_cpureset(int dev, ref byte atr_len, [In, Out] byte[] atr);

    /// <summary>tq_cpureset() with the ATR as hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_cpureset_hex(int dev, ref byte atr_len,
        [In, Out] byte[] atr_text);

    /// <summary>Sends bytes to the card as they are and gives back its answer as it comes, without
    /// T=1 framing.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_cpuapdusource(int dev, byte len, byte[] cmd, ref byte resp_len,
        [In, Out] byte[] resp);

    /// <summary>tq_cpuapdusource() with hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_cpuapdusource_hex(int dev, byte len, string cmd,
        ref byte resp_len, [In, Out] byte[] resp_text);

    /// <summary>Exchanges one APDU with the card, in a T=1 information block when the last reset
    /// chose T=1.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_cpuapdu(int dev, byte len, byte[] cmd, ref byte resp_len,
        [In, Out] byte[] resp);

    /// <summary>tq_cpuapdu() with hex text.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_cpuapdu_hex(int dev, byte len, string cmd, ref byte resp_len,
        [In, Out] byte[] resp_text);

    /// <summary>Powers the card down.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tq_cpudown(int dev);

    /// <summary>Encrypts or decrypts one 8-byte block with single DES (FIPS 46-3), electronic
    /// codebook; no reader is involved.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tqdeshex([In, Out] byte[] key, [In, Out] byte[] data,
        [In, Out] byte[] @out, short mode);

    /// <summary>Opens the reader at a device path or URL over RS-232.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern int tqx_open(string name, int baud);

    /// <summary>Opens one station on an RS-485 bus at a device path or URL.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern int tqx_open_485(string name, int baud, byte address);

    /// <summary>Asks the field for a card once, for presence polling.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tqx_request_once(int dev, byte mode, ref ushort card_type);

    /// <summary>Decrements a value block in the Mifare Classic format and transfers the result into
    /// the same block, whatever card type the last request answered.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tqx_decrement_block(int dev, byte block, uint @value);

    /// <summary>Exchanges one APDU with the contact card in the protocol its last reset chose,
    /// with the whole T=1 block protocol where that is T=1.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tqx_cpu_transmit(int dev, byte[] apdu, ushort apdu_len,
        [Out] byte[] resp, ushort resp_size, out ushort resp_len);

    /// <summary>The protocol the last tq_cpureset() through this device chose from the card's
    /// answer to reset: 1 for T=1, 0 for T=0.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tqx_cpu_protocol(int dev);

    /// <summary>The system's code behind this thread's last call on a device (errno; the
    /// Win32 code on Windows), 0 when it had none. Kept by the library itself, so the
    /// runtime's own calls in between do not change it.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern int tqx_last_error_code();

    /// <summary>The system's words for tqx_last_error_code(): an ASCII text with a NUL, in a
    /// buffer of at least TQX_ERROR_TEXT_SIZE (256) bytes.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tqx_last_error_text([Out] byte[] text, ushort size);

    /// <summary>Room for the longest text tqx_last_error_text() writes, its NUL
    /// included.</summary>
    public const int TQX_ERROR_TEXT_SIZE = 256;

    /// <summary>What status means after the function named call (its C name, or null for
    /// the meaning after any call): an ASCII text with a NUL, in a buffer of at least
    /// TQX_STATUS_TEXT_SIZE (256) bytes. 0 when the text is the meaning after that call,
    /// 1 when it is only the reader status's general meaning.</summary>
    [DllImport(Library, CallingConvention = Convention)]
    public static extern short tqx_status_text(int status, string call, [Out] byte[] text,
                                               ushort size);

    /// <summary>Room for the longest text tqx_status_text() writes, its NUL included.</summary>
    public const int TQX_STATUS_TEXT_SIZE = 256;
  }
}
