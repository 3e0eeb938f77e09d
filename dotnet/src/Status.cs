// The library's status codes (the TQ_ERR_ constants of tqreader.h), their
// names and meanings, and the exception each one becomes.
using System.Collections.Generic;

namespace Tqreader
{
  public static class Status
  {
    public const int Ok = 0;
    public const int ErrTimeout = -17;
    public const int ErrInUse = -36;
    public const int ErrParam = -48;

    static readonly Dictionary<int, string[]> Codes = new Dictionary<int, string[]> {
      {-1, new[] {"TQ_ERR_INVALID", "an invalid light state, or no valid 16-bit value record"}},
      {-16, new[] {"TQ_ERR_LINK", "the frame exchange failed on all tries, or its answer did not fit"}},
      {-17, new[] {"TQ_ERR_TIMEOUT", "time-out on the line"}},
      {-32, new[] {"TQ_ERR_OPEN", "opening the port failed, or the reader did not take the handshake"}},
      {-33, new[] {"TQ_ERR_GET_SETTINGS", "reading the port's line settings failed"}},
      {-34, new[] {"TQ_ERR_SET_SETTINGS", "applying the port's line settings or parity failed"}},
      {-35, new[] {"TQ_ERR_CLOSE", "closing the port failed, or the handle names no open port"}},
      {-36, new[] {"TQ_ERR_IN_USE", "the port is in use"}},
      {-48, new[] {"TQ_ERR_PARAM", "a parameter is out of range, or a text is malformed"}},
      {-49, new[] {"TQ_ERR_CHECK", "value data failed its check, or a display text is invalid"}},
      {-64, new[] {"TQ_ERR_READ", "a read on the port failed"}},
      {-65, new[] {"TQ_ERR_WRITE", "a write on the port failed"}},
      {-80, new[] {"TQ_ERR_VALUE_LOW", "the value block holds less than the amount to subtract"}},
      {-81, new[] {"TQ_ERR_LRC", "a T=1 answer block failed its LRC check"}},
      {-82, new[] {"TQ_ERR_ADDRESS_ECHO", "the RS-485 station did not echo its address byte"}},
      {-83, new[] {"TQ_ERR_T1_PROTOCOL",
          "the card broke the T=1 block protocol: retries spent, an abort, or a request not served"}},
      {-115, new[] {"TQ_ERR_NO_READER", "the reader did not answer the identification probe"}},
    };

    /// <summary>The code's name, for example TQ_ERR_TIMEOUT.</summary>
    public static string Name(int code) {
      if (code >= 1 && code <= 255)
        return "TQ_READER_STATUS";
      return Codes.TryGetValue(code, out string[] entry) ? entry[0] : "TQ_ERR_UNKNOWN";
    }

    /// <summary>What went wrong, with the function and the code, and the system's reason
    /// where there is one.</summary>
    public static string Describe(int code, string function, SystemReason reason = null) {
      string meaning;
      if (code >= 1 && code <= 255)
        meaning = "the reader answered with status " + code;
      else
        meaning = Codes.TryGetValue(code, out string[] entry) ? entry[1] : "unknown status";
      string system = reason != null ? " (system: " + reason + ")" : "";
      return function + ": " + meaning + system + " (" + Name(code) + ", " + code + ")";
    }

    /// <summary>The exception for a status code other than 0, taken right after the call
    /// that answered it on this thread: a failure of the port carries the system's reason
    /// the library kept.</summary>
    public static System.Exception ToException(int code, string function) {
      if (code >= 1 && code <= 255)
        return new ReaderStatusException(code, function);
      switch (code) {
        case ErrTimeout:
          return new ReaderTimeoutException(code, function, SystemReason.Last());
        case ErrInUse:
          return new PortInUseException(code, function, SystemReason.Last());
        case ErrParam:
          return new ReaderArgumentException(function, "the library refused an argument");
        case -32: case -33: case -34: case -35: case -64: case -65:
          return new ReaderLinkException(code, function, SystemReason.Last());
        case -16: case -82: case -115:
          return new ReaderLinkException(code, function);
        default:
          return new ReaderException(code, function);
      }
    }

    /// <summary>Throws the exception for code unless it is 0.</summary>
    public static void Check(int code, string function) {
      if (code != Ok)
        throw ToException(code, function);
    }
  }
}
