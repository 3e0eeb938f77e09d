// Calls that need no reader: arguments and results cross the boundary
// whole, in both directions.
using System;
using System.Collections.Generic;
using System.Text;

namespace Tqreader.Tests
{
  static class NativeTests
  {
    public static IEnumerable<KeyValuePair<string, Action>> All() {
      yield return Test("add_s takes and gives 32 bits, INT32_MAX wrapping to INT32_MIN", () => {
        Assert.Equal(42, Native.add_s(41), "add_s(41)");
        Assert.Equal(int.MinValue, Native.add_s(int.MaxValue), "add_s(INT32_MAX)");
        Assert.Equal(0, Native.add_s(-1), "add_s(-1)");
      });

      // The worked example of single DES (key 133457799BBCDFF1, block
      // 0123456789ABCDEF, ciphertext 85E813540F0AB405), in lower case:
      // the library upper-cases the key and data texts in place.
      yield return Test("tqdeshex encrypts and decrypts, upper-casing its texts in place", () => {
        byte[] key = Encoding.ASCII.GetBytes("133457799bbcdff1");
        byte[] data = Encoding.ASCII.GetBytes("0123456789abcdef");
        var output = new byte[16];
        Assert.Equal((short)0, Native.tqdeshex(key, data, output, 1), "encrypt");
        Assert.Equal("85E813540F0AB405", Encoding.ASCII.GetString(output), "ciphertext");
        Assert.Equal("133457799BBCDFF1", Encoding.ASCII.GetString(key), "key after the call");
        Assert.Equal((short)0, Native.tqdeshex(key, output, data, 0), "decrypt");
        Assert.Equal("0123456789ABCDEF", Encoding.ASCII.GetString(data), "plaintext");
      });
    }

    static KeyValuePair<string, Action> Test(string name, Action body) {
      return new KeyValuePair<string, Action>("native: " + name, body);
    }
  }
}
