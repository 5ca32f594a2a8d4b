/*
 * Tests the hex text of an EPROM image from the smallest piece up: a digit, a 16-byte record, the
 * whole file and the record stream, with DataRecord as the yardstick for the last two. The fixture
 * holds a channel table and an erased image; a test sets frequencies, packs them and then reads
 * the text. The golden test goes further, from stored list files through MakeEpromImage to a
 * stored hex file, and when it rewrites the fixtures it must do so before reading them.
 */
#include "core/image/hex_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/files/list_format.h"
#include "core/image/eprom_image.h"
#include "hex_records.h"

namespace {

const std::string kFs(32, 'F');

class HexStreamTest : public ::testing::Test {
 protected:
  EpromBytes image = ErasedEprom();
  ChannelTableRecord table;
  // These refer into table, so setting TxFreq[n] changes the record that PackChannelTable reads.
  // The image follows only at the next PackChannelTable call.
  std::array<Real6, ChannelCount>& TxFreq = table.TxFreq;
  std::array<Real6, ChannelCount>& RxFreq = table.RxFreq;
};

TEST(HexDigit, GivesCapitalDigits) {
  const std::string digits = "0123456789ABCDEF";
  for (int v = 0; v < 16; ++v) EXPECT_EQ(HexDigit(v), digits[v]);
}

// The refusal is an exception that carries the value unchanged, -1 included. Without ADD_FAILURE
// after the call, a returned digit would let the test pass.
TEST(HexDigit, OtherValuesAreRefused) {
  for (const int v : {16, 255, -1}) {
    try {
      HexDigit(v);
      ADD_FAILURE() << v << " gave a digit";
    } catch (const HexDigitError& error) {
      EXPECT_EQ(error.value, v);
    }
  }
}

// Record k covers image bytes 16k to 16k + 15, addressed from 8000h: record 80h gives 8800h and
// 2047 gives FFF0h. The empty table packs as zeros below offset 800h, so record 80h is the first
// still erased. The checksum brings the byte sum to a multiple of 256: for record 0, 10h + 80h =
// 90h, hence 70h.
TEST_F(HexStreamTest, DataRecords) {
  PackChannelTable(image, table);
  EXPECT_EQ(DataRecord(image, 0), ":108000000000000000000000000000000000000070");
  EXPECT_EQ(DataRecord(image, 0x80), ":10880000" + kFs + "78");
  EXPECT_EQ(DataRecord(image, 2047), ":10FFF000" + kFs + "11");

  // Two neighbouring channels share a record, at eight bytes for each. The bytes of 150.0 add up
  // to 2Dh, so 90h + 2 * 2Dh = EAh and the checksum is 16h.
  TxFreq[0] = ParseFreq("150.0");
  TxFreq[1] = ParseFreq("150.0");
  PackChannelTable(image, table);
  EXPECT_EQ(DataRecord(image, 0), ":108000000C040800010D07000C040800010D070016");
  EXPECT_EQ(DataRecord(image, 0).size(), 43u);

  // A sum that is a multiple of 256 gives checksum 00, not 100.
  image.fill(0);
  image[0] = 0x70;  // 10h + 80h + 00h + 70h = 100h
  EXPECT_EQ(DataRecord(image, 0), ":1080000070" + std::string(30, '0') + "00");
}

TEST_F(HexStreamTest, FileContents) {
  TxFreq[0] = ParseFreq("150.0");
  RxFreq[0] = ParseFreq("150.0");
  PackChannelTable(image, table);
  const std::string text = HexFileContents(image);
  // 2048 records of 43 characters plus CR LF make 92160; the short end record with its CR LF adds
  // 11.
  EXPECT_EQ(text.size(), 92171u);
  std::size_t start = 0;
  for (int k = 0; k < HexRecordCount; ++k) {
    ASSERT_EQ(text.substr(start, 45), DataRecord(image, k) + "\r\n") << k;
    start += 45;
  }
  EXPECT_EQ(text.substr(start), ":00000001\r\n");

  // The standard end record differs in its last line alone.
  const std::string standard = HexFileContents(image, EndRecordForm::Standard);
  EXPECT_EQ(standard.substr(0, start), text.substr(0, start));
  EXPECT_EQ(standard.substr(start), ":00000001FF\r\n");
}

// The stream gives the file's records one at a time, with the line end asked
// for, the dots where F5 shows them, and stops where it is told to.
TEST_F(HexStreamTest, StreamedRecords) {
  TxFreq[0] = ParseFreq("160.0125");
  RxFreq[5] = ParseFreq("450.0");
  PackChannelTable(image, table);
  const struct {
    const char* lineEnd;
    EndRecordForm end;
    std::string_view last;
  } cases[] = {{"\r\n", EndRecordForm::Short, ":00000001"},
               {"\r\n", EndRecordForm::Standard, ":00000001FF"},
               {"\r", EndRecordForm::Short, ":00000001"}};
  for (const auto& c : cases) {
    // For a lone CR, index 1 is the terminating null, which tells the two line ends apart. Only
    // the CR LF form can be compared with HexFileContents below.
    SCOPED_TRACE(c.lineEnd[1] ? "CR LF" : "CR");
    std::vector<std::string> records;
    std::vector<int> dots;
    EXPECT_TRUE(StreamHexRecords(image, c.lineEnd, c.end, [&](std::string_view record, bool dot) {
      if (dot) dots.push_back(static_cast<int>(records.size()));
      records.emplace_back(record);
      return true;
    }));
    ASSERT_EQ(records.size(), HexRecordCount + 1u);
    for (int k = 0; k < HexRecordCount; ++k)
      ASSERT_EQ(records[k], DataRecord(image, k) + c.lineEnd) << k;
    EXPECT_EQ(records.back(), std::string(c.last) + c.lineEnd);
    ASSERT_EQ(dots.size(), 128u);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(dots[i], 16 * i);
    if (c.lineEnd[1]) {
      std::string joined;
      for (const std::string& record : records) joined += record;
      EXPECT_EQ(joined, HexFileContents(image, c.end));
    }
  }

  // The 17th call returns false, and the count staying at 17 shows that neither another data
  // record nor the end record follows.
  int taken = 0;
  EXPECT_FALSE(StreamHexRecords(image, "\r\n", EndRecordForm::Short,
                                [&](std::string_view, bool) { return ++taken < 17; }));
  EXPECT_EQ(taken, 17);
}

// Golden image: a channel list across the four bands, both directions, some
// channels empty, with its test channels. The lowest used transmit channel is
// in the 70 MHz band and the lowest used receive channel in the 450 MHz band,
// so two different test-channel files are read.
// KM_WRITE_GOLDEN=1 writes the fixtures anew from the texts below.
struct ChannelText {
  int channel;
  const char* tx;
  const char* rx;
};

// The text "0" leaves a direction unused, so transmit starts at channel 1 with 70.0 and receive at
// channel 0 with 450.0. Channel 64 lies outside the four bands, to be reported as unset.
const ChannelText kFourBands[] = {
    {0, "0", "450.0"},
    {1, "70.0", "70.0"},
    {2, "85.0125", "85.0125"},
    {3, "87.99375", "0"},
    {4, "150.0", "150.0"},
    {5, "160.0125", "160.0125"},
    {6, "0", "173.995"},
    {7, "412.0", "412.0"},
    {8, "420.0", "420.0"},
    {9, "439.5", "439.99375"},
    {10, "440.0", "440.0"},
    {11, "450.0", "0"},
    {12, "468.0125", "468.0125"},
    {30, "146.00625", "71.0"},
    {64, "300.0", "299.995"},
    {126, "405.00625", "0"},
    {127, "469.99375", "405.0125"},
};

// Test channels: distinct transmit and receive values, some without a word.
std::vector<std::array<std::string, 2>> TestFileTexts(const std::string& name) {
  std::vector<std::array<std::string, 2>> pairs;
  if (name == "VHF1TEST.KM3") {
    pairs = {{"68.0125", "68.025"}, {"70.0", "71.0"},    {"75.00625", "80.0"},
             {"0", "87.9875"},      {"100.0", "99.995"}, {"87.99375", "0"}};
  } else if (name == "VHF2TEST.KM3") {
    pairs = {
        {"146.0125", "146.025"}, {"150.0", "150.0"}, {"300.0", "300.0"}, {"173.99375", "160.0125"}};
  } else {
    // More than 128 pairs: only the first 128 count.
    for (int t = 0; t < 130; ++t) {
      char tx[16], rx[16];
      // Five decimals absorb the rounding of the double sum, so the text is the intended step: t =
      // 1 gives 440.01250 and 405.25000.
      std::snprintf(tx, sizeof tx, "%.5f", 440.0 + 0.0125 * t);
      std::snprintf(rx, sizeof rx, "%.5f", 405.0 + 0.25 * t);
      pairs.push_back({tx, rx});
    }
  }
  return pairs;
}

std::string FixturePath(const std::string& name) {
  return std::string(KM_FIXTURE_DIR) + "/" + name;
}

// A missing file reads as an empty string, which the golden test notices by comparing sizes or
// contents. Binary mode keeps CR LF as stored.
std::string ReadBytes(const std::string& name) {
  std::ifstream in(FixturePath(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(FixturePath(name), std::ios::binary) << bytes;
}

std::string Record(const Real6& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

// Six-byte records, transmit then receive.
std::vector<std::array<Real6, 2>> LoadPairs(const std::string& bytes) {
  std::vector<std::array<Real6, 2>> pairs;
  EXPECT_EQ(bytes.size() % 12, 0u);
  for (std::size_t at = 0; at + 12 <= bytes.size(); at += 12) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
    pairs.push_back({Real6::FromBytes(p), Real6::FromBytes(p + 6)});
  }
  return pairs;
}

void WriteFixtures() {
  ChannelTableRecord table;
  for (const ChannelText& c : kFourBands) {
    table.TxFreq[c.channel] = ParseFreq(c.tx);
    table.RxFreq[c.channel] = ParseFreq(c.rx);
  }
  std::string list;
  // Unused channels are written too, since a pair's position is its channel number: 128 * 12 =
  // 1536 bytes.
  for (int n = 0; n < ChannelCount; ++n) list += Record(table.TxFreq[n]) + Record(table.RxFreq[n]);
  WriteBytes("four_bands.km3", list);
  for (const char* name : {"VHF1TEST.KM3", "VHF2TEST.KM3", "UHFTEST.KM3"}) {
    std::string bytes;
    for (const auto& pair : TestFileTexts(name)) {
      bytes += Record(ParseFreq(pair[0])) + Record(ParseFreq(pair[1]));
    }
    WriteBytes(name, bytes);
  }
}

TEST_F(HexStreamTest, GoldenFourBands) {
  const char* write = std::getenv("KM_WRITE_GOLDEN");
  const bool writing = write != nullptr && std::string(write) == "1";
  if (writing) WriteFixtures();

  const std::string list = ReadBytes("four_bands.km3");
  ASSERT_EQ(list.size(), 1536u);
  const std::vector<std::array<Real6, 2>> channels = LoadPairs(list);
  for (int n = 0; n < ChannelCount; ++n) {
    TxFreq[n] = channels[n][0];
    RxFreq[n] = channels[n][1];
  }
  for (const ChannelText& c : kFourBands) {
    EXPECT_EQ(TxFreq[c.channel].bytes, ParseFreq(c.tx).bytes) << c.channel;
    EXPECT_EQ(RxFreq[c.channel].bytes, ParseFreq(c.rx).bytes) << c.channel;
  }

  // Every file is at hand; the image takes only those its lowest channels choose.
  TestChannelFiles files;
  for (int i = 0; i < TestFileCount; ++i) {
    files[i].read = ListFileRead::Ok;
    files[i].pairs = LoadPairs(ReadBytes(TestFileNames[i]));
    // A differing count means a missing or stale fixture. The 130 pairs of the UHF file must
    // arrive whole, or the limit of 128 would go untested.
    ASSERT_EQ(files[i].pairs.size(), TestFileTexts(TestFileNames[i]).size()) << TestFileNames[i];
  }
  const EpromBuild build = MakeEpromImage(table, files);
  EXPECT_STREQ(TestFileNames[build.transmit.file], "VHF1TEST.KM3");
  EXPECT_STREQ(TestFileNames[build.receive.file], "UHFTEST.KM3");
  EXPECT_EQ(build.transmit.slots, TestSlots::Packed);
  EXPECT_EQ(build.receive.slots, TestSlots::Packed);
  EXPECT_EQ(build.FailedTest(), nullptr);
  // front() needs a non-empty vector, hence the ASSERT. Channel 0 has no transmit frequency yet is
  // not reported; the first entry is the 300.0 of channel 64.
  ASSERT_FALSE(build.unset.empty());
  EXPECT_EQ(build.unset.front().channel, 64);
  EXPECT_FALSE(build.unset.front().receive);
  image = build.image;

  const std::string text = HexFileContents(image);
  // In a writing run the file is replaced before the comparison, which then checks only the write
  // and the read back. A run without the variable compares with the stored image.
  if (writing) WriteBytes("four_bands.hex", text);
  EXPECT_EQ(text, ReadBytes("four_bands.hex"));
}

}  // namespace
