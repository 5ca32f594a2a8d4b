// A hang-up or SIGTERM writes unsaved work to a recovery list file first.
#include <string>

#include "channels/channel_table.h"
#include "listfile/list_file.h"
#include "screen_fixture.h"

namespace {

class RecoveryTest : public ScreenTest {
 protected:
  // F1, 146.5 into the transmit cell of channel 0, End.
  void TypeOneChannel() {
    host.Extended(scan::F1);
    host.Type("146.5\r");
    host.Extended(scan::End);
  }
};

TEST_F(RecoveryTest, HangUpWritesTheFirstFreeRecoveryFile) {
  WriteFile("HERSTEL1.km3", std::vector<std::uint8_t>(12, 0));
  WriteFile("herstel2.KM3", std::vector<std::uint8_t>(12, 0));
  TypeOneChannel();
  host.stopWhenKeysRunOut = platform::StopRequest::HangUp;
  ProgramResult result = Run();
  EXPECT_EQ(result.cause, platform::StopRequest::HangUp);
  EXPECT_EQ(result.exitCode, 129);
  EXPECT_EQ(result.trailer, "Lijst bewaard in HERSTEL3.km3.\n");
  ASSERT_TRUE(FileExists("HERSTEL3.km3"));
  std::vector<std::uint8_t> bytes = ReadFile("HERSTEL3.km3");
  ASSERT_EQ(bytes.size(), 1536u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6),
            std::vector<std::uint8_t>(TxFreq[0].bytes.begin(), TxFreq[0].bytes.end()));
  EXPECT_EQ(ReadFile("HERSTEL1.km3").size(), 12u);  // never overwritten
}

TEST_F(RecoveryTest, TerminateAlsoWritesIt) {
  TypeOneChannel();
  host.stopWhenKeysRunOut = platform::StopRequest::Terminate;
  ProgramResult result = Run();
  EXPECT_EQ(result.exitCode, 143);
  EXPECT_TRUE(FileExists("HERSTEL1.km3"));
}

TEST_F(RecoveryTest, NothingWrittenWithoutUnsavedChanges) {
  struct Case {
    const char* name;
    bool save;
  } cases[] = {{"nothing typed", false}, {"typed and saved", true}};
  for (const Case& c : cases) {
    if (c.save) {
      TypeOneChannel();
      host.Extended(scan::F4);
      host.Type("kept\r");
    }
    host.stopWhenKeysRunOut = platform::StopRequest::HangUp;
    ProgramResult result = Run();
    EXPECT_EQ(result.trailer, "") << c.name;
    EXPECT_FALSE(FileExists("HERSTEL1.km3")) << c.name;
  }
}

TEST_F(RecoveryTest, CtrlCAndF7LeaveAsTheUserChose) {
  TypeOneChannel();
  host.Type("\x03");
  EXPECT_EQ(Run().exitCode, 255);
  host.stop = platform::StopRequest::None;
  TypeOneChannel();
  host.Extended(scan::F7);
  EXPECT_EQ(Run().exitCode, 0);
  EXPECT_FALSE(FileExists("HERSTEL1.km3"));
}

}  // namespace
