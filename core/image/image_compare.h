// Two channel lists, two EPROM images, or a list and an image, compared slot
// by slot: what each side holds where they differ, for `km3712-tool diff`
// and any screen that shows the same.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/freq/channel_list.h"
#include "core/image/eprom_image.h"

// One side: a list, or the image of a dump.
struct CompareInput {
  const ChannelTableRecord* list = nullptr;
  const EpromBytes* image = nullptr;  // when list is null
};

enum class SlotState {
  Empty,  // a list's 0, a slot of eight 00h
  Frequency,
  Erased,       // eight FFh
  Undecodable,  // no frequency gives the slot's word
};

using SlotWord = std::array<std::uint8_t, 8>;

// What one side holds in one slot.
struct SlotContent {
  SlotState state = SlotState::Empty;
  // Frequency: as the screens show it ("150.0000"); where the word fits two
  // bands and nothing settles which, both ("435.0000 of 450.0000").
  std::string text;
  std::string exactText;  // the shortest text that reads back to the value
  SlotWord word{};        // the slot's bytes; for a list, the word F5 writes
};

struct SlotChange {
  bool test = false;  // a test channel (compared only between two images)
  int channel = 0;
  bool receive = false;
  SlotContent from, to;
};

struct ImageComparison {
  // Channels in order, transmit before receive, then the test channels.
  std::vector<SlotChange> changes;
  // Two images: the bytes outside every slot that differ, and the offset of
  // the first.
  int otherBytes = 0;
  int firstOther = -1;

  bool Equal() const { return changes.empty() && otherBytes == 0; }
};

// Two lists differ where their values do; otherwise the slots of the
// images differ, a list's image being the words F5 packs of it. The test
// channels and the bytes outside the slots count between two images only: a
// list does not hold them.
ImageComparison CompareInputs(const CompareInput& from, const CompareInput& to);
