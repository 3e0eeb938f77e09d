// The binding in a few lines: open the reader by its port name, find the
// card, open sector 1 with the factory key and show block 4.
//   tqreader-sample.exe PORT [BAUD]      (PORT: COM3, /dev/ttyUSB0, ...)
using System;
using System.IO;
using Tqreader;

static class Sample
{
  static int Main(string[] args) {
    if (args.Length < 1) {
      Console.Error.WriteLine("usage: tqreader-sample.exe PORT [BAUD]");
      return 2;
    }
    int baud = args.Length > 1 ? int.Parse(args[1]) : 9600;
    byte[] factoryKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    try {
      using (Reader reader = Reader.Open(args[0], baud)) {
        reader.Beep(10);
        uint serial = reader.FindCard();
        Console.WriteLine("card {0:X8}", serial);
        reader.Authenticate(1, factoryKey);
        byte[] block = reader.ReadBlock(4);
        Console.WriteLine("block 4: {0}", BitConverter.ToString(block).Replace("-", " "));
      }
      return 0;
    } catch (ReaderStatusException e) {
      Console.Error.WriteLine("the reader refused: " + e.Message);
    } catch (TimeoutException e) {
      Console.Error.WriteLine("no answer in time: " + e.Message);
    } catch (IOException e) {
      Console.Error.WriteLine("the port or the link failed: " + e.Message);
    }
    return 1;
  }
}
