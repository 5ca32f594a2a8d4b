// Images read back from HEX text and binaries, and their sums.
#include "progdata/image_file.h"

#include <gtest/gtest.h>

#include <string>

#include "progdata/hex_stream.h"
#include "progdata/image_sums.h"

namespace {

// The first 2048 bytes hold a pattern and the rest stay erased. As 7 is odd, 256 bytes in a row
// are all different, so a shifted record shows up; byte 37 is 259 - 256 = 3.
EpromBytes Sample() {
  EpromBytes image = ErasedEprom();
  for (int i = 0; i < 0x800; ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  return image;
}

std::string Bytes(const EpromBytes& image) { return std::string(image.begin(), image.end()); }

TEST(ReadImageBytes, EveryFormThisProgramWrites) {
  const EpromBytes image = Sample();
  const std::string forms[] = {HexFileContents(image),
                               HexFileContents(image, EndRecordForm::Standard), Bytes(image)};
  for (const std::string& form : forms) {
    // Reads each form twice, once guessed and once with its format named. The first character
    // tells the forms apart because the sample's byte 0 is 0, not ':'.
    for (const ImageFormat format :
         {ImageFormat::Guess, form[0] == ':' ? ImageFormat::Hex : ImageFormat::Binary}) {
      // Starts as zeros, so the erased FFh bytes must come from the reader too.
      EpromBytes back{};
      std::string error;
      ASSERT_TRUE(ReadImageBytes(form, format, back, error)) << error;
      EXPECT_EQ(back, image);
    }
  }
}

TEST(ReadImageBytes, HexRecords) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    const char* error;
    // An index into the image, not an address: 8000h and 0000h both land at 0.
    int offset;  // where the byte 12h must land
  };
  const std::string end = ":00000001FF\n";
  // A record's bytes and its checksum add up to 0 modulo 256: 01 + 80 + 00 + 00 + 12 = 93h, which
  // needs 6Dh. The segment value 0800h counts 16 times and gives base 8000h, which is accepted;
  // the linear value 0001h gives 10000h, which is not. The same byte given twice passes, a
  // different one at the same address does not.
  const Case cases[] = {
      {"high window, LF", ":01800000126D\n" + end, true, "", 0},
      {"low window", ":0100100012DD\n" + end, true, "", 0x10},
      {"lower case, short end", ":01800000126d\r\n:00000001\r\n", true, "", 0},
      {"segment record", ":020000020800F4\n:0100000012ED\n" + end, true, "", 0},
      {"linear record puts it past 64K", ":020000040001F9\n:0100000012ED\n" + end, false,
       "gegevens buiten de adressen 8000h-FFFFh", 0},
      {"both windows", ":01800000126D\n:0100000012ED\n" + end, false, "gegevens buiten de adressen",
       0},
      {"bad checksum", ":018000001266\n" + end, false, "regel 1: controlegetal klopt niet", 0},
      {"short record", ":01800000\n" + end, false, "regel 1: geen Intel HEX-record", 0},
      {"not hex", ":01800000G2ED\n" + end, false, "regel 1: geen Intel HEX-record", 0},
      {"no end", ":01800000126D\n", false, "geen eindrecord", 0},
      {"after the end", end + ":01800000126D\n", false, "regel 2: tekst na het eindrecord", 0},
      {"unknown type", ":008000067A\n" + end, false, "regel 1: onbekend recordtype 6", 0},
      {"contradiction", ":01800000126D\n:01800000136C\n" + end, false,
       "adres 8000h tweemaal met een andere waarde", 0},
      {"same twice", ":01800000126D\n:01800000126D\n" + end, true, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EpromBytes image{};
    std::string error;
    EXPECT_EQ(ReadImageBytes(c.text, ImageFormat::Hex, image, error), c.ok) << error;
    if (!c.ok) {
      // Compares only the start of the message, so a case may leave out its tail, as "both
      // windows" does.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      continue;
    }
    EXPECT_EQ(image[c.offset], 0x12);
    // Every byte that no record names must read FFh, although the image went in as zeros. The sum
    // is 7F7F13h, of which the low 16 bits, 7F13h, remain.
    EXPECT_EQ(ImageSum16(image), static_cast<std::uint16_t>(0x12 + 0xFF * (EpromSize - 1)));
  }
}

// Size and first character are weighed together: 32768 bytes are not enough for a guess when the
// first one is ':'. With the format named, only a wrong size is refused here.
TEST(ReadImageBytes, GuessOnlyWhereTheContentLeavesNoDoubt) {
  EpromBytes image{};
  std::string error;
  EXPECT_FALSE(ReadImageBytes(std::string(100, 'x'), ImageFormat::Guess, image, error));
  EXPECT_EQ(error, "geen Intel HEX en geen binair beeld van 32768 bytes (100 bytes)");
  EXPECT_FALSE(ReadImageBytes(std::string(32769, '\0'), ImageFormat::Binary, image, error));
  EXPECT_EQ(error, "binair beeld van 32769 bytes, geen 32768");
  // A binary that happens to begin with ':' needs its format named.
  std::string colon(EpromSize, '\0');
  colon[0] = ':';
  EXPECT_FALSE(ReadImageBytes(colon, ImageFormat::Guess, image, error));
  EXPECT_TRUE(ReadImageBytes(colon, ImageFormat::Binary, image, error));
}

// CBF43926h is the well-known check value of the standard CRC-32 for these nine digits. An empty
// input gives 0 even with a null pointer, and the hex texts keep their leading zeros.
TEST(ImageSums, KnownValues) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
  EXPECT_EQ(ImageSum16(ErasedEprom()), 0x8000);  // 32768 * FFh = 7F8000h
  EXPECT_EQ(Hex16(0x7F80), "7F80");
  EXPECT_EQ(Hex32(0x0000ABCDu), "0000ABCD");
}

}  // namespace
