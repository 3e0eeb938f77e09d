// tqsim as a child process: started with its card, stopped by its process
// id. It prints the path of its pseudo-terminal first.
using System;
using System.Diagnostics;
using System.Text.RegularExpressions;
using System.Threading.Tasks;

namespace Tqreader.Tests
{
  sealed class Simulator : IDisposable
  {
    static readonly Regex PathLine = new Regex(@"the simulated reader is on (\S+)");
    readonly Process process;

    public Simulator(string program, string arguments = "--card 1k") {
      var start = new ProcessStartInfo(program, arguments) {
        UseShellExecute = false,
        RedirectStandardOutput = true,
        RedirectStandardInput = true,
      };
      process = Process.Start(start);
      Task<string> first = process.StandardOutput.ReadLineAsync();
      if (!first.Wait(TimeSpan.FromSeconds(10)) || first.Result == null) {
        Dispose();
        throw new Exception("tqsim did not report its pseudo-terminal");
      }
      Match m = PathLine.Match(first.Result);
      if (!m.Success) {
        Dispose();
        throw new Exception("tqsim said: " + first.Result);
      }
      Path = m.Groups[1].Value;
      // Keep reading, so that tqsim never blocks on a full pipe.
      process.StandardOutput.ReadToEndAsync();
    }

    public string Path { get; }

    public void Dispose() {
      try {
        if (!process.HasExited) {
          process.Kill();
          process.WaitForExit(5000);
        }
      } catch (InvalidOperationException) {
        // It ended on its own.
      }
      process.Dispose();
    }
  }
}
