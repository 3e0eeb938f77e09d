// The binding's tests, run by scripts/ci/dotnet.sh with Mono against the
// Linux build of libtqreader.so and tqsim:
//   mono tqreader-tests.exe TQSIM HEADER...
// Each test prints its name and PASS or FAIL; the exit code is the number
// of failures.
using System;
using System.Collections.Generic;

namespace Tqreader.Tests
{
  static class TestMain
  {
    static int Main(string[] args) {
      if (args.Length < 2) {
        Console.Error.WriteLine("usage: tqreader-tests.exe TQSIM HEADER...");
        return 2;
      }
      string tqsim = args[0];
      var headers = new List<string>(args);
      headers.RemoveAt(0);

      var tests = new List<KeyValuePair<string, Action>>();
      tests.AddRange(DeclarationTests.All(headers));
      tests.AddRange(NativeTests.All());
      tests.AddRange(StatusTextTests.All(headers));
      tests.AddRange(ReaderTests.All(tqsim));

      int failures = 0;
      foreach (var test in tests) {
        try {
          test.Value();
          Console.WriteLine("PASS " + test.Key);
        } catch (Exception e) {
          failures++;
          Console.WriteLine("FAIL " + test.Key + ": " + e);
        }
      }
      Console.WriteLine((tests.Count - failures) + " of " + tests.Count + " tests passed");
      return failures;
    }
  }

  static class Assert
  {
    public static void True(bool condition, string what) {
      if (!condition)
        throw new Exception("not so: " + what);
    }

    public static void Equal<T>(T expected, T actual, string what) {
      if (!EqualityComparer<T>.Default.Equals(expected, actual))
        throw new Exception(what + ": expected " + expected + ", got " + actual);
    }

    public static void Bytes(string expectedHex, byte[] actual, string what) {
      string got = BitConverter.ToString(actual).Replace("-", "");
      if (got != expectedHex)
        throw new Exception(what + ": expected " + expectedHex + ", got " + got);
    }

    public static E Throws<E>(Action action, string what) where E : Exception {
      try {
        action();
      } catch (E e) {
        return e;
      } catch (Exception e) {
        throw new Exception(what + ": expected " + typeof(E).Name + ", got " + e);
      }
      throw new Exception(what + ": expected " + typeof(E).Name + ", nothing was thrown");
    }
  }
}
