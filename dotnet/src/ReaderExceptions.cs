// The exceptions Reader raises for the library's status codes, each in the
// .NET family a caller already handles:
//   ReaderArgumentException  (ArgumentException)  an argument out of range
//                            (-48), refused by the library or by Reader
//                            before any call
//   ReaderTimeoutException   (TimeoutException)   the reader did not answer
//                            in time (-17)
//   ReaderLinkException      (IOException)        the port or the frame link
//                            failed (-16, -32 to -35, -64, -65, -82, -115)
//   PortInUseException       (ReaderLinkException) the port is held (-36)
//   ReaderStatusException    (IOException)        the reader's own non-zero
//                            status byte (1 to 255): no card answered, a key
//                            refused, access denied
//   ReaderException          (IOException)        the rest (-1, -49, -80, -81),
//                            and the base of the two above
// Every one carries the status code, its name and the function that failed
// (IReaderError); a failure of the port also the system's reason behind it
// (SystemReason), read from the library right after the failed call.
using System;
using System.IO;

namespace Tqreader
{
  public interface IReaderError
  {
    /// <summary>The status code: negative, or the reader's status byte 1 to 255.</summary>
    int Code { get; }
    /// <summary>The code's name, for example TQ_ERR_TIMEOUT or TQ_READER_STATUS.</summary>
    string CodeName { get; }
    /// <summary>The library function that failed, or the Reader method that refused.</summary>
    string Function { get; }
  }

  public class ReaderException : IOException, IReaderError
  {
    public ReaderException(int code, string function, SystemReason reason = null)
        : base(Status.Describe(code, function, reason)) {
      Code = code;
      Function = function;
      SystemReason = reason;
    }

    public int Code { get; }
    public string CodeName => Status.Name(Code);
    public string Function { get; }
    /// <summary>The system's reason behind a failure of the port, or null when the system
    /// gave none.</summary>
    public SystemReason SystemReason { get; }
  }

  public class ReaderLinkException : ReaderException
  {
    public ReaderLinkException(int code, string function, SystemReason reason = null)
        : base(code, function, reason) {}
  }

  public class PortInUseException : ReaderLinkException
  {
    public PortInUseException(int code, string function, SystemReason reason = null)
        : base(code, function, reason) {}
  }

  public class ReaderStatusException : ReaderException
  {
    public ReaderStatusException(int code, string function) : base(code, function) {}

    /// <summary>The reader's status byte; the simulated reader answers 1 when no card
    /// answered, 4 when an authentication failed, 5 when access was denied.</summary>
    public int ReaderStatus => Code;
  }

  public class ReaderTimeoutException : TimeoutException, IReaderError
  {
    public ReaderTimeoutException(int code, string function, SystemReason reason = null)
        : base(Status.Describe(code, function, reason)) {
      Code = code;
      Function = function;
      SystemReason = reason;
    }

    public int Code { get; }
    public string CodeName => Status.Name(Code);
    public string Function { get; }
    /// <summary>The system's reason behind the time-out, or null when the system gave
    /// none.</summary>
    public SystemReason SystemReason { get; }
  }

  public class ReaderArgumentException : ArgumentException, IReaderError
  {
    public ReaderArgumentException(string function, string message, string paramName = null)
        : base(function + ": " + message + " (TQ_ERR_PARAM, -48)", paramName) {
      Function = function;
    }

    public int Code => Status.ErrParam;
    public string CodeName => Status.Name(Status.ErrParam);
    public string Function { get; }
  }
}
