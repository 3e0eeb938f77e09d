// Reader against tqsim, the simulated reader, with its factory-fresh
// Mifare Classic 1K card: serial bytes 11 22 33 44, every key FF..FF.
using System;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace Tqreader.Tests
{
  static class ReaderTests
  {
    const uint Serial = 0x44332211;
    static readonly byte[] TransportKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    public static IEnumerable<KeyValuePair<string, Action>> All(string tqsim) {
      yield return Test("opens by name, finds the card, writes and reads back a block", () => {
        using (var sim = new Simulator(tqsim))
        using (Reader reader = Reader.Open(sim.Path)) {
          Assert.True(reader.Handle >= 80 && reader.Handle <= 99, "handle " + reader.Handle);
          Assert.Equal(Serial, reader.FindCard(), "serial");
          reader.Authenticate(1, TransportKey);
          byte[] text = Encoding.ASCII.GetBytes("Hello from .NET!");
          reader.WriteBlock(5, text);
          Assert.Equal(Encoding.ASCII.GetString(text), Encoding.ASCII.GetString(reader.ReadBlock(5)),
                       "block 5");
        }
      });

      // The value block layout of Mifare Classic: value, its complement,
      // value, then address, complement, address, complement.
      yield return Test("value block: format, add, subtract, restore and transfer", () => {
        using (var sim = new Simulator(tqsim))
        using (Reader reader = Reader.Open(sim.Path, 19200)) {
          reader.FindCard();
          reader.Authenticate(2, TransportKey);
          reader.InitValue(9, 100);
          Assert.Bytes("640000009BFFFFFF6400000009F609F6", reader.ReadBlock(9), "block 9");
          reader.Increment(9, 50);
          reader.Decrement(9, 30);
          Assert.Equal(120u, reader.ReadValue(9), "value");
          reader.Restore(9);
          reader.Transfer(10);
          Assert.Equal(120u, reader.ReadValue(10), "value copied to block 10");
        }
      });

      yield return Test("a wrong key is a ReaderStatusException, an IOException", () => {
        using (var sim = new Simulator(tqsim))
        using (Reader reader = Reader.Open(sim.Path)) {
          reader.FindCard();
          byte[] wrong = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
          var refused = Assert.Throws<ReaderStatusException>(() => reader.Authenticate(3, wrong),
                                                             "authenticate with a wrong key");
          Assert.Equal(4, refused.ReaderStatus, "the simulated reader's status");
          Assert.True(refused is IOException, "an IOException");
          Assert.Equal("tq_authentication", refused.Function, "function");
          // The card must be found again; the right key then opens the sector.
          reader.FindCard(all: true);
          reader.Authenticate(3, TransportKey);
        }
      });

      yield return Test("no card in the field is a ReaderStatusException with status 1", () => {
        using (var sim = new Simulator(tqsim, "--no-card"))
        using (Reader reader = Reader.Open(sim.Path)) {
          var none = Assert.Throws<ReaderStatusException>(() => reader.FindCard(), "find");
          Assert.Equal(1, none.ReaderStatus, "status");
        }
      });

      yield return Test("a port open already is a PortInUseException (-36)", () => {
        using (var sim = new Simulator(tqsim))
        using (Reader reader = Reader.Open(sim.Path)) {
          var held = Assert.Throws<PortInUseException>(() => Reader.Open(sim.Path), "open again");
          Assert.Equal(-36, held.Code, "code");
          Assert.Equal("TQ_ERR_IN_USE", held.CodeName, "name");
          // EWOULDBLOCK (the lock of another holder) or EBUSY (this process's own).
          Assert.True(held.SystemReason != null &&
                      (held.SystemReason.Code == 11 || held.SystemReason.Code == 16),
                      "the system's reason: " + held.SystemReason);
          reader.Beep(1);  // the first opening is untouched
        }
      });

      yield return Test("a missing device is a ReaderLinkException; bad arguments ArgumentExceptions",
                        () => {
        string missing = System.IO.Path.Combine(System.IO.Path.GetTempPath(),
                                                "tqreader-no-such-port-" + Guid.NewGuid());
        var failed = Assert.Throws<ReaderLinkException>(() => Reader.Open(missing), "missing");
        Assert.Equal(-32, failed.Code, "code");
        // ENOENT as Linux numbers and words it, whatever the runtime did with errno since.
        Assert.True(failed.SystemReason != null, "a system reason");
        Assert.Equal(2, failed.SystemReason.Code, "ENOENT");
        Assert.Equal("No such file or directory", failed.SystemReason.Text, "its words");
        Assert.True(failed.Message.Contains("(system: No such file or directory, error 2)"),
                    failed.Message);
        Assert.Equal(2, Native.tqx_last_error_code(), "the library's record for this thread");
        Assert.Throws<ArgumentException>(() => Reader.Open(""), "empty name");
        using (var sim = new Simulator(tqsim))
        using (Reader reader = Reader.Open(sim.Path)) {
          var shortBlock = Assert.Throws<ArgumentException>(
              () => reader.WriteBlock(4, new byte[15]), "a block of 15 bytes");
          Assert.Equal("data", shortBlock.ParamName, "parameter");
          // The library's own refusal: a malformed hex text, through Native.
          Assert.Equal((short)Status.ErrParam, Native.tq_write_hex(reader.Handle, 4, "zz"),
                       "tq_write_hex with a malformed text");
          Assert.True(Status.ToException(Status.ErrParam, "tq_write_hex") is ArgumentException,
                      "-48 is an ArgumentException");
          Assert.True(Status.ToException(Status.ErrTimeout, "tq_read") is TimeoutException,
                      "-17 is a TimeoutException");
        }
        Assert.Throws<ObjectDisposedException>(() => {
          Reader closed;
          using (var sim = new Simulator(tqsim))
            using (closed = Reader.Open(sim.Path)) {}
          closed.Beep(1);
        }, "a closed reader");
      });
    }

    static KeyValuePair<string, Action> Test(string name, Action body) {
      return new KeyValuePair<string, Action>("reader: " + name, body);
    }
  }
}
