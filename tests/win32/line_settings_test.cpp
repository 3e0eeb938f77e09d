// The link's line settings in a DCB, and the judgement of a parity switch
// by what the port reports afterwards. DCB values are written out as the
// Windows documentation gives them: parity none 0, odd 1, even 2, mark 3,
// space 4; one stop bit 0, two 2; DTR disable 0, enable 1, handshake 2; RTS
// disable 0, enable 1, handshake 2, toggle 3.
#include <gtest/gtest.h>

#include "link/backends/win32/win32_line_settings.h"

namespace tq::win32 {
namespace {

// A port as another program may have left it: 7 data bits, even parity, two
// stop bits, every handshake on, null bytes stripped, abort on error.
DCB port_left_by_another_program() {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = 4800;
  dcb.ByteSize = 7;
  dcb.Parity = 2;
  dcb.StopBits = 2;
  dcb.fBinary = 0;
  dcb.fParity = 0;
  dcb.fOutxCtsFlow = 1;
  dcb.fOutxDsrFlow = 1;
  dcb.fDtrControl = 2;
  dcb.fDsrSensitivity = 1;
  dcb.fTXContinueOnXoff = 1;
  dcb.fOutX = 1;
  dcb.fInX = 1;
  dcb.fErrorChar = 1;
  dcb.fNull = 1;
  dcb.fRtsControl = 2;
  dcb.fAbortOnError = 1;
  dcb.XonLim = 100;
  dcb.XoffLim = 200;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.ErrorChar = 0x3F;
  dcb.EofChar = 0x1A;
  dcb.EvtChar = 0x7E;
  return dcb;
}

struct ParityCase {
  const char* name;
  Parity parity;
  unsigned dcb_parity;
  unsigned checked;
};

class PutLineSettings : public ::testing::TestWithParam<ParityCase> {};

TEST_P(PutLineSettings, Gives8N1WithoutFlowControlAndKeepsTheRest) {
  DCB dcb = port_left_by_another_program();
  put_line_settings(dcb, LineSettings{28800, GetParam().parity});

  EXPECT_EQ(dcb.BaudRate, 28800u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.StopBits, 0);
  EXPECT_EQ(dcb.Parity, GetParam().dcb_parity);
  EXPECT_EQ(dcb.fParity, GetParam().checked);
  EXPECT_EQ(dcb.fBinary, 1u);
  EXPECT_EQ(dcb.fDtrControl, 0u);
  EXPECT_EQ(dcb.fRtsControl, 1u);  // handshake gives way to RTS held on
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
  EXPECT_EQ(dcb.fDsrSensitivity, 0u);
  EXPECT_EQ(dcb.fOutX, 0u);
  EXPECT_EQ(dcb.fInX, 0u);
  EXPECT_EQ(dcb.fNull, 0u);
  EXPECT_EQ(dcb.fErrorChar, 0u);
  EXPECT_EQ(dcb.fAbortOnError, 0u);

  // Not the link's: left as they were.
  EXPECT_EQ(dcb.fTXContinueOnXoff, 1u);
  EXPECT_EQ(dcb.XonLim, 100);
  EXPECT_EQ(dcb.XoffLim, 200);
  EXPECT_EQ(dcb.XonChar, 0x11);
  EXPECT_EQ(dcb.XoffChar, 0x13);
  EXPECT_EQ(dcb.ErrorChar, 0x3F);
  EXPECT_EQ(dcb.EofChar, 0x1A);
  EXPECT_EQ(dcb.EvtChar, 0x7E);
}

INSTANTIATE_TEST_SUITE_P(Parities, PutLineSettings,
                         ::testing::Values(ParityCase{"none", Parity::none, 0, 0},
                                           ParityCase{"mark", Parity::mark, 3, 1},
                                           ParityCase{"space", Parity::space, 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PutLineSettingsRts, RtsHeldOffOrToggledForAConverterStaysSo) {
  for (unsigned rts : {0u, 1u, 3u}) {
    DCB dcb = port_left_by_another_program();
    dcb.fRtsControl = rts;
    put_line_settings(dcb, LineSettings{9600, Parity::space});
    EXPECT_EQ(dcb.fRtsControl, rts);
  }
}

TEST(LineSettingsOf, ReadsBaudAndTheParitiesTheLinkSets) {
  const struct {
    BYTE dcb_parity;
    Parity parity;
  } cases[] = {{0, Parity::none},
               {1, Parity::none},
               {2, Parity::none},
               {3, Parity::mark},
               {4, Parity::space}};
  for (const auto& c : cases) {
    DCB dcb{};
    dcb.BaudRate = 115200;
    dcb.Parity = c.dcb_parity;
    const LineSettings settings = line_settings_of(dcb);
    EXPECT_EQ(settings.baud, 115200);
    EXPECT_EQ(settings.parity, c.parity) << "DCB parity " << int{c.dcb_parity};
  }
}

struct ReadBackCase {
  Parity asked;
  std::optional<BYTE> reported;
  bool took;
};

class ParityReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ParityReadBack, JudgesTheSwitch) {
  EXPECT_EQ(parity_took(GetParam().reported, GetParam().asked), GetParam().took);
}

// A port that names a parity must name the one asked for. Wine names none
// for mark and space on a pseudo-terminal: there the switch stands as
// SetCommState reported it.
INSTANTIATE_TEST_SUITE_P(
    Table, ParityReadBack,
    ::testing::Values(ReadBackCase{Parity::none, 0, true}, ReadBackCase{Parity::none, 1, false},
                      ReadBackCase{Parity::none, 3, false}, ReadBackCase{Parity::none, 4, false},
                      ReadBackCase{Parity::mark, 3, true},
                      ReadBackCase{Parity::mark, std::nullopt, true},
                      ReadBackCase{Parity::mark, 0, false}, ReadBackCase{Parity::mark, 1, false},
                      ReadBackCase{Parity::mark, 2, false}, ReadBackCase{Parity::mark, 4, false},
                      ReadBackCase{Parity::space, 4, true},
                      ReadBackCase{Parity::space, std::nullopt, true},
                      ReadBackCase{Parity::space, 0, false}, ReadBackCase{Parity::space, 2, false},
                      ReadBackCase{Parity::space, 3, false}));

}  // namespace
}  // namespace tq::win32
