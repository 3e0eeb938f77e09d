// The reader's status names held to the header's list, and the library's
// words for a status after a call, against the guide's tables
// (docs/troubleshooting.md).
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text.RegularExpressions;

namespace Tqreader.Tests
{
  static class StatusTextTests
  {
    public static IEnumerable<KeyValuePair<string, Action>> All(List<string> headers) {
      yield return Test("ReaderStatus names every row of TQX_READER_STATUS_LIST, and no other",
                        () => {
        var listed = new SortedDictionary<string, int>();
        foreach (string header in headers) {
          Match list = Regex.Match(File.ReadAllText(header),
                                   @"#define TQX_READER_STATUS_LIST\(X\)(.*?)\n\s*/\*",
                                   RegexOptions.Singleline);
          if (!list.Success)
            continue;
          var rows = Regex.Matches(list.Groups[1].Value, @"X\(TQ_READER_(\w+),\s*(\d+),");
          foreach (Match row in rows)
            listed[Pascal(row.Groups[1].Value)] = int.Parse(row.Groups[2].Value);
        }
        Assert.True(listed.Count >= 9, listed.Count + " reader statuses in the headers");
        var named = new SortedDictionary<string, int>();
        foreach (ReaderStatus status in Enum.GetValues(typeof(ReaderStatus)))
          named[status.ToString()] = (int)status;
        Assert.Equal(Show(listed), Show(named), "ReaderStatus against the header");
      });

      yield return Test("Status.Text gives the library's words for every kind of status", () => {
        Assert.Equal("time-out on the line, or a block transfer moved fewer bytes",
                     Status.Text(-17, "tq_read"), "-17");
        Assert.Equal("success", Status.Text(0), "0");
        Assert.Equal("no card is in the field (or it is too far from the antenna, or halted)",
                     Status.Text(1, "tq_card"), "1 after tq_card");
        Assert.Equal("no card is selected (it left the field)", Status.Text(1, "tq_read"),
                     "1 after tq_read");
        Assert.Equal("authentication failed: the key is wrong, or no card is selected",
                     Status.Text((int)ReaderStatus.AuthFailed, "tq_read"), "4 after tq_read");
        Assert.Equal("the reader answered with a non-zero status", Status.Text(2), "2");
        Assert.Equal("unknown status code", Status.Text(-2), "-2");
      });

      yield return Test("Status.LikelyCause only where the call pins the status down", () => {
        Assert.Equal("the card refused the key, which is not this sector's key of that type " +
                     "(A or B)", Status.LikelyCause(4, "tq_authentication"), "4 after auth");
        Assert.Equal("the reader does not know this command", Status.LikelyCause(8, "tq_beep"),
                     "8 after any call");
        Assert.Equal<string>(null, Status.LikelyCause(4, "tq_read"), "4 after tq_read");
        Assert.Equal<string>(null, Status.LikelyCause(-17, "tq_read"), "-17");
      });

      yield return Test("tqx_status_text refuses a buffer below its room, writing nothing", () => {
        var small = Enumerable.Repeat((byte)'x', Native.TQX_STATUS_TEXT_SIZE - 1).ToArray();
        Assert.Equal((short)Status.ErrParam,
                     Native.tqx_status_text(1, "tq_read", small, (ushort)small.Length), "255");
        Assert.True(small.All(b => b == (byte)'x'), "untouched");
        Assert.Equal((short)Status.ErrParam,
                     Native.tqx_status_text(1, null, null, Native.TQX_STATUS_TEXT_SIZE), "null");
      });
    }

    static string Pascal(string upper) {
      return string.Concat(upper.Split('_').Select(
          word => word.Substring(0, 1) + word.Substring(1).ToLowerInvariant()));
    }

    static string Show(SortedDictionary<string, int> names) {
      return string.Join(", ", names.Select(entry => entry.Key + "=" + entry.Value));
    }

    static KeyValuePair<string, Action> Test(string name, Action body) {
      return new KeyValuePair<string, Action>("status text: " + name, body);
    }
  }
}
