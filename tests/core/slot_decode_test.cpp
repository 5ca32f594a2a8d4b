#include "core/image/slot_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/image/eprom_image.h"
#include "core/image/synth_word.h"

namespace {

using Slot = std::array<std::uint8_t, 8>;

Slot SlotOf(const SynthWord& w, bool receive) {
  EpromBytes image = ErasedEprom();
  PackSynthWord(image, 0, receive, false, w);
  Slot s;
  std::copy_n(image.begin() + (receive ? 0x400 : 0), 8, s.begin());
  return s;
}

std::vector<std::string> Found(const SlotDecode& d) {
  std::vector<std::string> texts;
  for (const SlotFrequency& f : d.found) texts.push_back(f.text);
  return texts;
}

// The slots worked out for the image, read back.
TEST(DecodeSlot, WorkedSlots) {
  struct Case {
    Slot slot;
    bool receive;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {{0x0C, 0x04, 0x08, 0x00, 0x01, 0x0D, 0x07, 0x00}, false, {"150"}},
      {{0x02, 0x00, 0x0A, 0x01, 0x04, 0x01, 0x02, 0x0C}, true, {"150"}},
      {{0x08, 0x00, 0x07, 0x02, 0x00, 0x04, 0x06, 0x00}, false, {"160.0125"}},
      {{0x02, 0x0E, 0x05, 0x01, 0x0A, 0x01, 0x02, 0x0C}, true, {"450"}},
  };
  for (const Case& c : cases) {
    const SlotDecode d = DecodeSlot(c.slot.data(), c.receive);
    EXPECT_EQ(d.kind, SlotKind::Decoded);
    EXPECT_EQ(Found(d), c.found);
  }
}

// The words of the synthesizer's worked table give their frequencies back;
// UHF transmit words whose X lies from 425 to 450 MHz also read as the
// frequency 40 MHz away, a word off its raster reads as the frequency it
// stands for, and one outside the bands as what its other modulus makes of
// it where that lies in a band. (The other modulus nearly always gives a
// frequency outside every band as well; those count only where no
// frequency in a band has the word.)
TEST(DecodeSlot, SynthesizerWords) {
  struct Case {
    const char* f;
    bool receive;
    SynthWord word;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"70.0", false, {125, 16, 156}, {"70"}},
      {"70.0", true, {840, 40, 228}, {"70"}},
      {"85.0125", true, {672, 66, 212}, {"85.0125"}},
      {"150.0", false, {125, 16, 531}, {"150"}},
      {"150.0", true, {840, 40, 321}, {"150"}},
      {"160.0125", false, {100, 2, 450}, {"160.0125"}},
      {"160.0125", true, {672, 18, 277}, {"160.0125"}},
      {"420.0", false, {125, 64, 687}, {"420", "460"}},
      {"420.0", true, {840, 104, 622}, {"420"}},
      {"440.0", false, {125, 32, 656}, {"440"}},
      {"450.0", false, {125, 112, 671}, {"410", "450"}},
      {"450.0", true, {840, 88, 669}, {"450"}},
      {"468.0125", false, {100, 2, 560}, {"428.0125", "468.0125"}},
      {"439.5", false, {125, 124, 717}, {"439.5"}},
      {"299.995", true, {840, 39, 696}, {"467.035"}},
      {"300.0", true, {840, 40, 435}, {"195.6", "300"}},
      {"150.00625", false, {125, 17, 531}, {"150.005"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.f) + (c.receive ? " receive" : " transmit"));
    const SynthWord w = ComputeSynthWord(ParseFreq(c.f), c.receive);
    ASSERT_EQ(w.RefDivider, c.word.RefDivider);
    ASSERT_EQ(w.SwallowCount, c.word.SwallowCount);
    ASSERT_EQ(w.MainDivider, c.word.MainDivider);
    EXPECT_EQ(Found(DecodeSlot(SlotOf(c.word, c.receive).data(), c.receive)), c.found);
  }
}

// Words of texts the band check lets through with /S or that import takes:
// a text whose own word is the slot's comes first, also where the word
// tunes a frequency just past its rule's edge (99.999 transmit tunes 100,
// 439.998 tunes 440 by the rule that ends below it) and where another
// reading lies in no band either but only by a word F5 never writes.
TEST(DecodeSlot, TextsOutsideTheBandsOrOffTheRaster) {
  struct Case {
    const char* typed;
    bool receive;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"99.999", false, {"99.999"}},   {"100.001", false, {"100.001"}},
      {"439.998", false, {"439.999"}}, {"378.3", true, {"378.3"}},
      {"299.999", true, {"467.04"}},   {"199.999", false, {"419.84", "459.84"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const SynthWord w = ComputeSynthWord(ParseFreq(c.typed), c.receive);
    const SlotDecode d = DecodeSlot(SlotOf(w, c.receive).data(), c.receive);
    ASSERT_EQ(d.kind, SlotKind::Decoded) << d.reason;
    EXPECT_EQ(Found(d), c.found);
    for (const SlotFrequency& f : d.found) {
      EXPECT_TRUE(f.ownWord) << f.text;
      const SynthWord back = ComputeSynthWord(f.value, c.receive);
      EXPECT_EQ(SlotOf(back, c.receive), SlotOf(w, c.receive)) << f.text;
    }
  }
}

// A swallow count kept equal to M (71.0 MHz receive) or carried into the
// main divider (412.0 MHz transmit) reads as F5 writes it. The other form
// of 71.0 MHz receive is the word F5 makes of 71.001, a text off the raster
// that rounds to it: that text, so that the list gives the word back.
TEST(DecodeSlot, CarriedAndKeptSwallowCounts) {
  const SynthWord kept = ComputeSynthWord(ParseFreq("71.0"), true);
  EXPECT_EQ(kept.SwallowCount, 80);
  EXPECT_EQ(Found(DecodeSlot(SlotOf(kept, true).data(), true)), std::vector<std::string>{"71"});
  const SlotDecode other = DecodeSlot(SlotOf({840, 0, 231}, true).data(), true);
  EXPECT_EQ(Found(other), std::vector<std::string>{"71.001"});
  EXPECT_EQ(other.found[0].tunedText, "71");
  EXPECT_TRUE(other.found[0].ownWord);

  const SynthWord carried = ComputeSynthWord(ParseFreq("412.0"), false);
  EXPECT_EQ(carried.SwallowCount, 0);
  EXPECT_EQ(carried.MainDivider, 675);
  EXPECT_EQ(Found(DecodeSlot(SlotOf(carried, false).data(), false)),
            (std::vector<std::string>{"412", "452"}));
}

TEST(DecodeSlot, SlotsWithoutAFrequency) {
  struct Case {
    const char* name;
    Slot slot;
    bool receive;
    SlotKind kind;
    std::string reason;
  };
  const Case cases[] = {
      {"zeros", {0, 0, 0, 0, 0, 0, 0, 0}, false, SlotKind::Empty, ""},
      {"erased", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, SlotKind::Erased, ""},
      {"high bits",
       {0x1C, 0x04, 0x08, 0x00, 0x01, 0x0D, 0x07, 0x00},
       false,
       SlotKind::Undecodable,
       "een byte heeft bits 4-7 gezet"},
      {"unused bit",
       {0x0D, 0x04, 0x08, 0x00, 0x01, 0x0D, 0x07, 0x00},
       false,
       SlotKind::Undecodable,
       "een ongebruikte bit is gezet"},
      {"transmit reference 300", SlotOf({300, 16, 531}, false), false, SlotKind::Undecodable,
       "referentiedeler 300 is geen 125 of 100"},
      {"receive with a transmit reference", SlotOf({125, 40, 321}, true), true,
       SlotKind::Undecodable, "referentiedeler 125 is geen 840 of 672"},
      // X 160-240 MHz: no offset rule of transmit gives it.
      {"no frequency has the word", SlotOf({100, 0, 250}, false), false, SlotKind::Undecodable,
       "geen frequentie geeft dit woord"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SlotDecode d = DecodeSlot(c.slot.data(), c.receive);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.reason, c.reason);
    EXPECT_TRUE(d.found.empty());
  }
}

// Words F5 never writes: a swallow count of M or more, and a main divider
// one lower with the swallow count M higher. Each reads as the frequency it
// tunes, marked: its own text gives another word.
TEST(DecodeSlot, WordsF5NeverWrites) {
  struct Case {
    const char* name;
    SynthWord word;
    bool receive;
    const char* text;
  };
  const Case cases[] = {
      {"receive, swallow count 120 of M 80", {840, 120, 320}, true, "150"},
      {"receive, swallow count 100", {840, 100, 320}, true, "149.9"},
      {"transmit, swallow count 64 of M 64", {125, 80, 530}, false, "150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SlotDecode d = DecodeSlot(SlotOf(c.word, c.receive).data(), c.receive);
    ASSERT_EQ(d.kind, SlotKind::Decoded);
    ASSERT_EQ(d.found.size(), 1u);
    EXPECT_EQ(d.found[0].text, c.text);
    EXPECT_FALSE(d.found[0].ownWord);
  }
}

}  // namespace
