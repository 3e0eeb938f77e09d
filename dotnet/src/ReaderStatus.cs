// The reader's status bytes by name: the list TQX_READER_STATUS_LIST of
// tqreader_ext.h, each TQ_READER_ name in .NET's case (a test holds the two
// together). What a byte means is the reader's; Status.Text and
// Status.LikelyCause give the library's words for it after a call.
namespace Tqreader
{
  public enum ReaderStatus : byte
  {
    /// <summary>No card answered: an empty field, no card in the asked state, or none with
    /// that serial.</summary>
    NoCard = 1,
    /// <summary>Not a valid value block, no value in the transfer buffer, or a 16-bit
    /// record holding less than the amount.</summary>
    ValueError = 3,
    /// <summary>Authentication failed: the key is wrong, or no card is selected.</summary>
    AuthFailed = 4,
    /// <summary>The sector is not authenticated, or its access conditions forbid the
    /// operation.</summary>
    AccessDenied = 5,
    /// <summary>A block, sector, address, count or length beyond what the reader or the
    /// card has.</summary>
    BadParameter = 6,
    /// <summary>The reader refused to store a key.</summary>
    KeyRefused = 7,
    /// <summary>The reader does not know the command.</summary>
    UnknownCommand = 8,
    /// <summary>No contact card is in the slot, or it is not powered.</summary>
    NoCpuCard = 9,
    /// <summary>A card image transfer stopped before the whole image was taken.</summary>
    TransferIncomplete = 10,
  }
}
