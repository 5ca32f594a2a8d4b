// Two images compared: which byte belongs to which slot, and what lies
// outside every slot.
#include "core/image/image_compare.h"

#include <gtest/gtest.h>

namespace {

TEST(CompareInputs, EachByteCountsForItsSlotOrAsAnOtherByte) {
  struct Case {
    int offset;
    bool slot;  // else an other byte
    bool test;
    int channel;
    bool receive;
  };
  // The cases sit at the edges of the slot areas and of the gaps after them. A slot takes eight
  // bytes, so 03FFh = 127 * 8 + 7 is the last byte of transmit channel 127, and receive starts at
  // 0400h. The test channels repeat this layout from 1000h.
  const Case cases[] = {
      {0x0000, true, false, 0, false},  {0x03FF, true, false, 127, false},
      {0x0400, true, false, 0, true},   {0x07FF, true, false, 127, true},
      {0x0800, false, false, 0, false}, {0x0FFF, false, false, 0, false},
      {0x1000, true, true, 0, false},   {0x17FF, true, true, 127, true},
      {0x1800, false, false, 0, false}, {0x7FFF, false, false, 0, false},
  };
  const EpromBytes erased = ErasedEprom();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EpromBytes changed = erased;
    changed[c.offset] = 0x00;
    const ImageComparison result = CompareInputs({nullptr, &erased}, {nullptr, &changed});
    EXPECT_FALSE(result.Equal());
    if (!c.slot) {
      EXPECT_TRUE(result.changes.empty());
      EXPECT_EQ(result.otherBytes, 1);
      EXPECT_EQ(result.firstOther, c.offset);
      continue;
    }
    ASSERT_EQ(result.changes.size(), 1u);
    EXPECT_EQ(result.otherBytes, 0);
    const SlotChange& change = result.changes[0];
    EXPECT_EQ(change.test, c.test);
    EXPECT_EQ(change.channel, c.channel);
    EXPECT_EQ(change.receive, c.receive);
    EXPECT_EQ(change.from.state, SlotState::Erased);
    // One 00h among seven FFh bytes is neither an erased slot nor a word that decodes.
    EXPECT_EQ(change.to.state, SlotState::Undecodable);
  }
}

TEST(CompareInputs, AListAgainstAnImageLeavesOutWhatAListDoesNotHold) {
  const ChannelTableRecord empty;
  EpromBytes image{};  // every slot 00h: no frequency
  image[0x1000] = 0x05;
  image[0x2000] = 0x05;
  // An empty list channel equals a slot of zeros. Offset 1000h is in a test slot and 2000h outside
  // every slot, so the list has nothing to set against them.
  EXPECT_TRUE(CompareInputs({&empty, nullptr}, {nullptr, &image}).Equal());
  // Byte 7 is the last of channel 0's transmit slot, which a list does hold.
  image[0x0007] = 0x05;
  const ImageComparison result = CompareInputs({&empty, nullptr}, {nullptr, &image});
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].from.state, SlotState::Empty);
  EXPECT_EQ(result.otherBytes, 0);
}

}  // namespace
