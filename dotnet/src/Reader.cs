// One reader, opened by its port name, with the calls most programs need:
// find a card, authenticate a sector, read and write blocks, value blocks.
// Every failure is an exception (ReaderExceptions.cs); everything else of
// the library is in Native, with this reader's Handle.
using System;

namespace Tqreader
{
  public enum KeyType : byte
  {
    A = 0,
    B = 4,
  }

  public sealed class Reader : IDisposable
  {
    public const int BlockSize = 16;
    public const int KeySize = 6;
    // Request mode: also wake cards that were halted.
    const byte RequestAll = 1;

    int handle;

    Reader(int handle) {
      this.handle = handle;
    }

    /// <summary>The device handle for the functions of Native (80 to 99, or from 100 on once those are taken).</summary>
    public int Handle {
      get {
        if (handle == 0)
          throw new ObjectDisposedException(nameof(Reader));
        return handle;
      }
    }

    /// <summary>Opens the reader at a port name or URL over RS-232: COM3 or
    /// \\.\COM12 on Windows, /dev/ttyUSB0 on Linux, rfc2217://host:port or
    /// socket://host:port anywhere.</summary>
    public static Reader Open(string name, int baud = 9600) {
      if (string.IsNullOrEmpty(name))
        throw new ReaderArgumentException("Open", "the port name is empty", nameof(name));
      return Opened(Native.tqx_open(name, baud), "tqx_open");
    }

    /// <summary>Opens the station with this address on an RS-485 bus at a port name or
    /// URL.</summary>
    public static Reader OpenRs485(string name, byte address, int baud = 9600) {
      if (string.IsNullOrEmpty(name))
        throw new ReaderArgumentException("OpenRs485", "the port name is empty", nameof(name));
      return Opened(Native.tqx_open_485(name, baud, address), "tqx_open_485");
    }

    static Reader Opened(int result, string function) {
      if (result < 0)
        throw Status.ToException(result, function);
      return new Reader(result);
    }

    /// <summary>Closes the port; the reader is not told.</summary>
    public void Dispose() {
      if (handle != 0) {
        Native.tq_exit(handle);
        handle = 0;
      }
    }

    /// <summary>Sounds the buzzer for time10ms * 10 ms and returns once it is over.</summary>
    public void Beep(ushort time10ms) {
      Status.Check(Native.tq_beep(Handle, time10ms), "tq_beep");
    }

    /// <summary>Finds a card in the field and selects it; returns its serial number (the
    /// first byte the reader sends is the least significant).</summary>
    /// <param name="all">also wake a card that was halted.</param>
    public uint FindCard(bool all = false) {
      uint serial = 0;
      Status.Check(Native.tq_card(Handle, all ? RequestAll : (byte)0, ref serial), "tq_card");
      return serial;
    }

    /// <summary>Halts the selected card: only FindCard(all: true) finds it again.</summary>
    public void Halt() {
      Status.Check(Native.tq_halt(Handle), "tq_halt");
    }

    /// <summary>Stores a six-byte key in the reader for a sector.</summary>
    public void LoadKey(byte sector, byte[] key, KeyType type = KeyType.A) {
      CheckLength("LoadKey", nameof(key), key, KeySize);
      Status.Check(Native.tq_load_key(Handle, (byte)type, sector, key), "tq_load_key");
    }

    /// <summary>Authenticates a sector of the selected card with the key stored for it.
    /// A refused key is a ReaderStatusException; the card must then be found again.</summary>
    public void Authenticate(byte sector, KeyType type = KeyType.A) {
      Status.Check(Native.tq_authentication(Handle, (byte)type, sector), "tq_authentication");
    }

    /// <summary>LoadKey, then Authenticate.</summary>
    public void Authenticate(byte sector, byte[] key, KeyType type = KeyType.A) {
      LoadKey(sector, key, type);
      Authenticate(sector, type);
    }

    /// <summary>Reads one 16-byte block of the selected, authenticated card.</summary>
    public byte[] ReadBlock(byte block) {
      var data = new byte[BlockSize];
      Status.Check(Native.tq_read(Handle, block, data), "tq_read");
      return data;
    }

    /// <summary>Writes one 16-byte block of the selected, authenticated card.</summary>
    public void WriteBlock(byte block, byte[] data) {
      CheckLength("WriteBlock", nameof(data), data, BlockSize);
      Status.Check(Native.tq_write(Handle, block, data), "tq_write");
    }

    /// <summary>Formats a block as a value block holding value.</summary>
    public void InitValue(byte block, uint value) {
      Status.Check(Native.tq_initval(Handle, block, value), "tq_initval");
    }

    /// <summary>Reads a value block.</summary>
    public uint ReadValue(byte block) {
      uint value = 0;
      Status.Check(Native.tq_readval(Handle, block, ref value), "tq_readval");
      return value;
    }

    /// <summary>Adds to a value block, and transfers the result into the same block.</summary>
    public void Increment(byte block, uint amount) {
      Status.Check(Native.tq_increment(Handle, block, amount), "tq_increment");
    }

    /// <summary>Subtracts from a value block, and transfers the result into the same
    /// block.</summary>
    public void Decrement(byte block, uint amount) {
      Status.Check(Native.tq_decrement(Handle, block, amount), "tq_decrement");
    }

    /// <summary>Loads a value block into the card's transfer buffer.</summary>
    public void Restore(byte block) {
      Status.Check(Native.tq_restore(Handle, block), "tq_restore");
    }

    /// <summary>Writes the card's transfer buffer into a block.</summary>
    public void Transfer(byte block) {
      Status.Check(Native.tq_transfer(Handle, block), "tq_transfer");
    }

    static void CheckLength(string function, string name, byte[] data, int size) {
      if (data == null || data.Length != size) {
        string given = data == null ? "none" : data.Length.ToString();
        throw new ReaderArgumentException(function, name + " takes " + size + " bytes, not " + given,
                                          name);
      }
    }
  }
}
