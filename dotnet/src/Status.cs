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

    // The names of the library's codes; their meanings come from the library (Text).
    static readonly Dictionary<int, string> Names = new Dictionary<int, string> {
      {-1, "TQ_ERR_INVALID"},       {-16, "TQ_ERR_LINK"},          {-17, "TQ_ERR_TIMEOUT"},
      {-32, "TQ_ERR_OPEN"},         {-33, "TQ_ERR_GET_SETTINGS"},  {-34, "TQ_ERR_SET_SETTINGS"},
      {-35, "TQ_ERR_CLOSE"},        {-36, "TQ_ERR_IN_USE"},        {-48, "TQ_ERR_PARAM"},
      {-49, "TQ_ERR_CHECK"},        {-64, "TQ_ERR_READ"},          {-65, "TQ_ERR_WRITE"},
      {-80, "TQ_ERR_VALUE_LOW"},    {-81, "TQ_ERR_LRC"},           {-82, "TQ_ERR_ADDRESS_ECHO"},
      {-83, "TQ_ERR_T1_PROTOCOL"},  {-115, "TQ_ERR_NO_READER"},
    };

    /// <summary>The code's name, for example TQ_ERR_TIMEOUT.</summary>
    public static string Name(int code) {
      if (code >= 1 && code <= 255)
        return "TQ_READER_STATUS";
      return Names.TryGetValue(code, out string name) ? name : "TQ_ERR_UNKNOWN";
    }

    /// <summary>What code means after the library function named function (its C name,
    /// for example "tq_read"; null for the meaning after any call), in the library's
    /// words (tqx_status_text): the library's own codes, and the reader's status bytes as
    /// the readers of this family use them.</summary>
    public static string Text(int code, string function = null) {
      return Ask(code, function, out short _);
    }

    /// <summary>What a reader status most often means after function, or null where the
    /// call does not pin it down (and for every code that is no reader status).</summary>
    public static string LikelyCause(int code, string function) {
      if (code < 1 || code > 255)
        return null;
      string text = Ask(code, function, out short result);
      return result == Ok ? text : null;
    }

    static string Ask(int code, string function, out short result) {
      var text = new byte[Native.TQX_STATUS_TEXT_SIZE];
      result = Native.tqx_status_text(code, function, text, (ushort)text.Length);
      int length = System.Array.IndexOf(text, (byte)0);
      if (result < 0 || length < 0)
        return "";
      return System.Text.Encoding.ASCII.GetString(text, 0, length);
    }

    /// <summary>What went wrong, with the function and the code, and the system's reason
    /// where there is one.</summary>
    public static string Describe(int code, string function, SystemReason reason = null) {
      string meaning;
      if (code >= 1 && code <= 255) {
        meaning = "the reader answered with status " + code;
        if (System.Enum.IsDefined(typeof(ReaderStatus), (byte)code))
          meaning += " (ReaderStatus." + (ReaderStatus)code + ")";
        string cause = LikelyCause(code, function);
        if (cause != null)
          meaning += "; likely cause on this reader: " + cause;
      } else {
        meaning = Text(code, function);
      }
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
