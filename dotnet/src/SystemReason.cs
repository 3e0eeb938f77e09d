// The operating system's reason behind a failure of the port, as the library
// keeps it for the calling thread (tqx_last_error_code, tqx_last_error_text):
// the runtime's own calls between the failure and its exception overwrite
// errno and GetLastError(), the library's record they do not.
using System.Text;

namespace Tqreader
{
  public sealed class SystemReason
  {
    SystemReason(int code, string text) {
      Code = code;
      Text = text;
    }

    /// <summary>errno's value on Linux and macOS; the Win32 code (GetLastError(), a Winsock
    /// code for a network port) on Windows.</summary>
    public int Code { get; }
    /// <summary>The system's words for the code.</summary>
    public string Text { get; }

    public override string ToString() => Text + ", error " + Code;

    /// <summary>The reason behind this thread's last library call on a device, or null when
    /// that call had none (the reader did not answer, the card refused).</summary>
    public static SystemReason Last() {
      int code = Native.tqx_last_error_code();
      if (code == 0)
        return null;
      var text = new byte[Native.TQX_ERROR_TEXT_SIZE];
      string words = "";
      if (Native.tqx_last_error_text(text, (ushort)text.Length) == Status.Ok) {
        int length = System.Array.IndexOf(text, (byte)0);
        words = Encoding.UTF8.GetString(text, 0, length < 0 ? text.Length : length);
      }
      return new SystemReason(code, words);
    }
  }
}
