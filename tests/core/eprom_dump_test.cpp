#include "core/dump/eprom_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/dump/load_file_writer.h"
#include "core/dump/motorola_writer.h"

namespace {

using Image = EpromBytes;

// An image with a pattern that shows any byte out of place.
Image Pattern() {
  Image image;
  for (int o = 0; o < EpromSize; ++o)
    image[o] = static_cast<std::uint8_t>((o * 7 + o / 256) & 0xFF);
  return image;
}

std::string Hex2(int value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// Intel HEX written here, independent of the program's writer: records of
// `perRecord` bytes from `base`, then the given end record.
std::string IntelHex(const Image& image, std::uint32_t base, int perRecord = 32,
                     const std::string& end = ":00000001FF", const std::string& eol = "\r\n") {
  std::string text;
  for (int o = 0; o < EpromSize; o += perRecord) {
    const std::uint32_t a = base + o;
    int sum = perRecord + (a >> 8) + (a & 0xFF);
    text += ":" + Hex2(perRecord) + Hex2(a >> 8) + Hex2(a) + "00";
    for (int i = 0; i < perRecord; ++i) {
      text += Hex2(image[o + i]);
      sum += image[o + i];
    }
    text += Hex2(256 - sum % 256) + eol;
  }
  return text + end + eol;
}

// Motorola S1 records of 32 bytes and the S9 end record.
std::string SRecord(const Image& image, std::uint32_t base) {
  std::string text = "S00600004844521B\n";
  for (int o = 0; o < EpromSize; o += 32) {
    const std::uint32_t a = base + o;
    int sum = 35 + (a >> 8) + (a & 0xFF);
    text += "S1" + Hex2(35) + Hex2(a >> 8) + Hex2(a);
    for (int i = 0; i < 32; ++i) {
      text += Hex2(image[o + i]);
      sum += image[o + i];
    }
    text += Hex2(~sum) + "\n";
  }
  return text + "S9030000FC\n";
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::vector<std::uint8_t> Bytes(const Image& image) { return {image.begin(), image.end()}; }

// The same image in every form a dump comes in reads back whole, from the
// content alone and with its format named.
TEST(ReadEpromDump, EveryFormReadsTheSameImage) {
  const Image image = Pattern();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* format;
    std::uint32_t base;
    std::string_view title;
  };
  const Case cases[] = {
      {"program's own HEX at 8000h", Bytes(IntelHex(image, 0x8000, 16, ":00000001")), "hex", 0x8000,
       "Intel HEX"},
      {"Intel HEX at 8000h, LF ends", Bytes(IntelHex(image, 0x8000, 32, ":00000001FF", "\n")),
       "intel", 0x8000, "Intel HEX"},
      {"Intel HEX at 0000h", Bytes(IntelHex(image, 0)), "hex", 0, "Intel HEX"},
      {"S-record at 0000h", Bytes(SRecord(image, 0)), "srec", 0, "Motorola S-record"},
      {"S-record at 8000h", Bytes(SRecord(image, 0x8000)), "motorola", 0x8000, "Motorola S-record"},
      {"binary", Bytes(image), "bin", 0, "binair"},
  };
  for (const Case& c : cases) {
    for (const char* format : {"", c.format}) {
      SCOPED_TRACE(std::string(c.name) + " as '" + format + "'");
      const DumpRead read = ReadEpromDump(c.bytes, format);
      ASSERT_TRUE(read.dump) << read.error.reason;
      EXPECT_TRUE(read.dump->image == image);
      EXPECT_EQ(read.dump->base, c.base);
      EXPECT_EQ(read.dump->absent, 0);
      EXPECT_EQ(read.dump->format, c.title);
    }
  }
}

// Bytes the file leaves out are those of an erased EPROM, and counted.
TEST(ReadEpromDump, MissingBytesReadAsErased) {
  Image image = Pattern();
  std::string text = IntelHex(image, 0x8000, 16);
  const std::size_t record = text.find('\n') + 1;
  text.erase(0, 3 * record);  // 48 bytes at 8000h-802Fh
  const DumpRead read = ReadEpromDump(Bytes(text));
  ASSERT_TRUE(read.dump) << read.error.reason;
  EXPECT_EQ(read.dump->absent, 48);
  for (int o = 0; o < 48; ++o) image[o] = 0xFF;
  EXPECT_TRUE(read.dump->image == image);
}

// Each bad dump is refused with its reason, and with the line where one
// line is at fault.
TEST(ReadEpromDump, BadDumpsAreRefused) {
  const Image image = Pattern();
  const std::string good = IntelHex(image, 0x8000, 16, ":00000001");
  std::string badChecksum = good;
  badChecksum[good.find('\n', good.find('\n') + 1) - 2] ^= 1;  // line 2's last digit
  std::string badDigit = good;
  badDigit[good.find('\n') + 12] = 'G';  // in line 2's data
  std::string doubled = IntelHex(Image{}, 0x8000, 16).substr(0, 45) + good;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* format;
    int line;
    std::string reason;
  };
  const Case cases[] = {
      {"binary of the wrong size", std::vector<std::uint8_t>(32767, 0xFF), "", 0,
       "geen tekst en geen 32768 bytes (32767 bytes); noem het formaat met --format"},
      {"named binary of the wrong size", Bytes(std::string(100, 'x')), "bin", 0,
       "een binair beeld is 32768 bytes lang, dit bestand 100"},
      {"data outside both windows", Bytes(IntelHex(image, 0x4000)), "", 0,
       "gegevens op 4000h-BFFFh, niet binnen 0000h-7FFFh of 8000h-FFFFh"},
      {"data past 64 KB", Bytes(":020000040001F9\r\n:0100000000FF\r\n:00000001FF\r\n"), "", 0,
       "gegevens op 10000h-10000h, niet binnen 0000h-7FFFh of 8000h-FFFFh"},
      {"bad checksum", Bytes(badChecksum), "", 2, "controlegetal klopt niet"},
      {"bad digit", Bytes(badDigit), "", 2, "hexadecimaal cijfer verwacht"},
      {"one address twice, two values", Bytes(doubled), "", 0,
       "adres 8001h staat er twee keer in, met verschillende waarden"},
      {"no data", Bytes(":00000001FF\r\n"), "", 1, "bevat geen gegevens"},
      {"empty file", {}, "", 0, "bevat geen gegevens"},
      {"text of no known form", Bytes("hello\n"), "", 0,
       "formaat niet herkend; noem het met --format"},
      {"unknown format", Bytes(good), "pdf", 0, "onbekend formaat pdf"},
      {"short record", Bytes(":01800000\n:00000001FF\n"), "", 1, "hexadecimaal cijfer verwacht"},
      {"unknown record type", Bytes(":008000067A\n:00000001FF\n"), "", 1, "onbekend recordtype"},
      {"a line of text among the records", Bytes(":01800000126D\nhello\n:00000001FF\n"), "", 2,
       "geen record: de regel begint niet met ':'"},
      {"a record longer than its count", Bytes(":01800000126DAA\n:00000001FF\n"), "", 1,
       "regeleinde verwacht na het controlegetal"},
      {"an odd number of digits", Bytes(":01800000126\n:00000001FF\n"), "", 1,
       "oneven aantal cijfers"},
      {"address record of one byte", Bytes(":0100000400FB\n:00000001FF\n"), "", 1,
       "adresrecord zonder twee adresbytes"},
      {"named HEX, empty", {}, "hex", 0, "bevat geen gegevens"},
      {"S-record with a line of text", Bytes(SRecord(image, 0).insert(17, "hello\n")), "", 2,
       "geen record: de regel hoort niet bij dit formaat"},
      {"S-record cut short without its end records",
       Bytes(SRecord(image, 0).substr(0, SRecord(image, 0).rfind("S1"))), "", 0,
       "geen eindrecord: het bestand is niet compleet"},
      {"no end record", Bytes(":01800000126D\n"), "", 2,
       "geen eindrecord: het bestand is niet compleet"},
      {"binary one byte long", std::vector<std::uint8_t>(32769, 0), "bin", 0,
       "een binair beeld is 32768 bytes lang, dit bestand 32769"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DumpRead read = ReadEpromDump(c.bytes, c.format);
    EXPECT_FALSE(read.dump);
    EXPECT_EQ(read.error.line, c.line);
    EXPECT_EQ(read.error.reason, c.reason);
  }
}

// Small records as other programs write them: lower-case digits, segment
// and linear address records.
TEST(ReadEpromDump, IntelHexRecords) {
  struct Case {
    const char* name;
    std::string text;
    std::uint32_t base;
    int offset;  // where 12h lands
  };
  const Case cases[] = {
      {"lower case, short end", ":01800000126d\r\n:00000001\r\n", 0x8000, 0},
      {"segment record", ":020000020800F4\n:0100000012ED\n:00000001FF\n", 0x8000, 0},
      {"linear record", ":020000040000FA\n:0100100012DD\n:00000001FF\n", 0, 0x10},
      {"blank lines and blanks around a record", "\r\n  :0100000012ED \t\r\n\n:00000001\r\n", 0, 0},
      {"start address records",
       ":0400000300000000F9\n:0100000012ED\n:0400000500000000F7\n:00000001FF\n", 0, 0},
      {"what follows the end record is not read", ":0100000012ED\n:00000001FF\nnot read\n", 0, 0},
      {"no line end after the end record", ":0100000012ED\n:00000001", 0, 0},
      {"CR alone, as the serial line ends a record", ":0100000012ED\r:00000001\r", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DumpRead read = ReadEpromDump(Bytes(c.text));
    ASSERT_TRUE(read.dump) << read.error.reason;
    EXPECT_EQ(read.dump->base, c.base);
    EXPECT_EQ(read.dump->image[c.offset], 0x12);
    EXPECT_EQ(read.dump->absent, EpromSize - 1);
  }
}

// Dumps as DOS-era tools leave them: the padding after the end record and
// a byte-order mark before the text are not read, and no warning is given.
TEST(ReadEpromDump, DosEraLeftoversAroundTheText) {
  const Image image = Pattern();
  const std::string f5 = IntelHex(image, 0x8000, 16, ":00000001");
  std::string crOnly = IntelHex(image, 0x8000, 16, ":00000001", "\r");
  crOnly.back() = '\n';
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
  };
  const Case cases[] = {
      {"an end-of-file mark", f5 + "\x1A", "hex"},
      {"an end-of-file mark and NUL padding", f5 + "\x1A" + std::string(115, '\0'), "hex"},
      {"NUL padding", f5 + std::string(128, '\0'), "hex"},
      {"a byte-order mark", "\xEF\xBB\xBF" + f5, "hex"},
      {"CR alone, the last line's end an LF", crOnly, "hex"},
      {"S-record with an end-of-file mark", SRecord(image, 0x8000) + "\x1A", "srec"},
  };
  for (const Case& c : cases) {
    for (const char* format : {"", c.format}) {
      SCOPED_TRACE(std::string(c.name) + " as '" + format + "'");
      const DumpRead read = ReadEpromDump(Bytes(c.bytes), format);
      ASSERT_TRUE(read.dump) << read.error.line << ": " << read.error.reason;
      EXPECT_TRUE(read.dump->image == image);
      EXPECT_EQ(read.dump->warning, "");
    }
  }
  // A binary image whose last bytes are zeros or 1Ah is still a binary.
  for (std::uint8_t fill : {0x00, 0x1A}) {
    Image padded = image;
    std::fill(padded.end() - 300, padded.end(), fill);
    const DumpRead read = ReadEpromDump(Bytes(padded));
    ASSERT_TRUE(read.dump) << read.error.reason;
    EXPECT_TRUE(read.dump->image == padded);
    EXPECT_EQ(read.dump->format, "binair");
  }
  EXPECT_TRUE(ReadEpromDump(std::vector<std::uint8_t>(EpromSize, 0)).dump);
}

// A file without its end record is read, with a warning, where its records
// give the whole image; one that gives less was cut short.
TEST(ReadEpromDump, WithoutTheEndRecord) {
  const Image image = Pattern();
  const std::string hex = IntelHex(image, 0x8000);
  const std::string hexRecords = hex.substr(0, hex.rfind(':'));
  const std::string srec = SRecord(image, 0);
  const std::string srecRecords = srec.substr(0, srec.rfind("S9"));
  // srec_cat writes Tektronix so where the image has no start address.
  const std::optional<std::string> tek = WriteEpromDump(image, 0x8000, "tektronix").text;
  ASSERT_TRUE(tek);
  const std::string tekRecords = tek->substr(0, tek->rfind('/'));
  struct Case {
    const char* name;
    std::string records;
    const char* format;
  };
  const Case cases[] = {
      {"Intel HEX", hexRecords, ""},
      {"S-record", srecRecords, "srec"},
      {"Tektronix", tekRecords, "tektronix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DumpRead whole = ReadEpromDump(Bytes(c.records), c.format);
    ASSERT_TRUE(whole.dump) << whole.error.line << ": " << whole.error.reason;
    EXPECT_TRUE(whole.dump->image == image);
    EXPECT_EQ(whole.dump->warning,
              "geen eindrecord, maar de records geven alle 32768 bytes van het beeld: gelezen");
    // Less than the whole image: cut short.
    const std::string cut = c.records.substr(0, c.records.size() * 3 / 4);
    const std::string lines = cut.substr(0, cut.find_last_of('\n') + 1);
    const DumpRead shortened = ReadEpromDump(Bytes(lines), c.format);
    EXPECT_FALSE(shortened.dump);
    EXPECT_EQ(shortened.error.reason, "geen eindrecord: het bestand is niet compleet");
  }
}

// A binary that happens to begin with ':' is still a binary.
TEST(ReadEpromDump, BinaryStartingWithAColon) {
  std::vector<std::uint8_t> bytes(EpromSize, 0);
  bytes[0] = ':';
  const DumpRead read = ReadEpromDump(bytes);
  ASSERT_TRUE(read.dump) << read.error.reason;
  EXPECT_EQ(read.dump->format, "binair");
}

// The same value twice at one address is no conflict: some programmers
// write overlapping records.
TEST(ReadEpromDump, OverlapWithTheSameValuesIsRead) {
  const Image image = Pattern();
  const std::string whole = IntelHex(image, 0);
  const std::string text = whole.substr(0, whole.find('\n', whole.find('\n') + 1) + 1) + whole;
  EXPECT_TRUE(ReadEpromDump(Bytes(text)).dump);
}

// Every format of the library comes to an end on any bytes: an empty file,
// garbage, and a six-byte AOMF file (on which the library's reader warns
// forever at the end of the input) are each refused with a reason.
TEST(ReadEpromDump, EveryLibraryFormatEndsOnBadBytes) {
  const std::vector<std::uint8_t> inputs[] = {
      {},
      Bytes("garbage\x01\xFF\n:zz\nS9\n/\n%%\n"),
      {0x02, 0x03, 0x00, 0x00, 0x00, 0xFB},
  };
  EXPECT_EQ(ReadEpromDump(inputs[2], "aomf").error.reason, "bevat geen gegevens");
  for (const DumpFormatName& format : DumpFormatNames()) {
    const std::string name(format.name);
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
      SCOPED_TRACE(name + " input " + std::to_string(i));
      const DumpRead read = ReadEpromDump(inputs[i], name);
      EXPECT_FALSE(read.dump);
      EXPECT_FALSE(read.error.reason.empty());
      // Every reason in the program's own words.
      for (const char* english :
           {"expected", "warning", "ignor", "file", "invalid", "mismatch", "unknown"})
        EXPECT_EQ(read.error.reason.find(english), std::string::npos) << read.error.reason;
    }
  }
}

// The formats that close with an end record: without it the file is cut
// short, as for Intel HEX.
TEST(ReadEpromDump, LibraryFormatsWithoutTheirEndRecord) {
  struct Case {
    const char* format;
    std::string whole;  // one data byte 12h at 8000h, then the end record
    std::string end;
  };
  const Case cases[] = {
      {"srec", "S10480001269\n", "S9030000FC\n"},
      {"tektronix", "/800001091203\n", "/00000000\n"},
      {"ti-txt", "@8000\n12\n", "q\n"},
      {"mos-tech", ";018000120093\n", ";0000010001\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const DumpRead whole = ReadEpromDump(Bytes(c.whole + c.end), c.format);
    ASSERT_TRUE(whole.dump) << whole.error.line << ": " << whole.error.reason;
    EXPECT_EQ(whole.dump->image[0], 0x12);
    const DumpRead cut = ReadEpromDump(Bytes(c.whole), c.format);
    EXPECT_FALSE(cut.dump);
    EXPECT_EQ(cut.error.reason, "geen eindrecord: het bestand is niet compleet");
  }
}

// Another format of the library, named with --format.
TEST(ReadEpromDump, OtherLibraryFormatsByName) {
  // Tektronix: "/" address(4) count(2) checksum(2) data checksum(2).
  const std::string text = "/800001091203\n/00000000\n";
  const DumpRead read = ReadEpromDump(Bytes(text), "tektronix");
  ASSERT_TRUE(read.dump) << read.error.line << ": " << read.error.reason;
  EXPECT_EQ(read.dump->base, 0x8000u);
  EXPECT_EQ(read.dump->image[0], 0x12);
  EXPECT_EQ(read.dump->absent, EpromSize - 1);
  EXPECT_TRUE(IsDumpFormat("tektronix"));
  EXPECT_TRUE(IsDumpFormat("hex"));
  EXPECT_FALSE(IsDumpFormat("pdf"));
  std::string shown;
  for (const DumpFormatName& format : DumpFormatNames()) {
    EXPECT_TRUE(IsDumpFormat(format.name)) << format.name;
    if (format.shown) shown += std::string(format.name) + " ";
  }
  EXPECT_EQ(shown.find("hex srec bin intel motorola aomf "), 0u);
}

}  // namespace

namespace {

// Every format the library writes gives the image back, where it was put,
// through the reader of the same name: at 8000h, and at 0000h the one that
// cannot hold it at 8000h.
TEST(WriteEpromDump, EveryWrittenFormatReadsBack) {
  const Image image = Pattern();
  ASSERT_FALSE(WritableDumpFormats().empty());
  for (std::string_view format : WritableDumpFormats()) {
    SCOPED_TRACE(std::string(format));
    EXPECT_TRUE(IsDumpFormat(format));
    const std::uint32_t base = format == "formatted-binary" ? 0 : 0x8000;
    const DumpWrite write = WriteEpromDump(image, base, format);
    ASSERT_TRUE(write.text) << write.reason;
    const DumpRead read = ReadEpromDump(Bytes(*write.text), format);
    ASSERT_TRUE(read.dump) << read.error.line << ": " << read.error.reason;
    EXPECT_TRUE(read.dump->image == image);
    EXPECT_EQ(read.dump->base, base);
    EXPECT_EQ(read.dump->absent, 0);
  }
}

// What a format cannot hold is said, and nothing is handed out.
TEST(WriteEpromDump, AddressesAFormatCannotHold) {
  const Image image = Pattern();
  struct Case {
    const char* format;
    std::uint32_t base;
    std::string reason;
  };
  const Case cases[] = {
      {"msbin", 0, "de SRecord-bibliotheek schrijft het beeld niet als msbin op 0000h-7FFFh"},
      {"tektronix", 0x10000,
       "de SRecord-bibliotheek schrijft het beeld niet als tektronix op 10000h-17FFFh"},
      {"formatted-binary", 0x8000,
       "het beeld als formatted-binary op 8000h-FFFFh leest niet terug zoals het geschreven is"},
      {"pdf", 0x8000, "de SRecord-bibliotheek schrijft het beeld niet als pdf op 8000h-FFFFh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const DumpWrite write = WriteEpromDump(image, c.base, c.format);
    EXPECT_FALSE(write.text);
    EXPECT_EQ(write.reason, c.reason);
  }
  // Above 64 KB where the format has the address bits.
  EXPECT_TRUE(WriteEpromDump(image, 0x18000, "srec").text);
}

}  // namespace

namespace {

// The program's own S-records are the library's, byte for byte, wherever
// they go.
TEST(WriteEpromDump, OwnSRecordsAreTheLibrarys) {
  const Image image = Pattern();
  for (std::uint32_t base : {0x0u, 0x10u, 0x20u, 0x4001u, 0x8000u, 0x8001u}) {
    SCOPED_TRACE(base);
    const std::optional<std::string> library = WriteLoadFile(image, base, "motorola");
    ASSERT_TRUE(library);
    if (OwnMotorolaTakes(image.size(), base)) {
      EXPECT_TRUE(MotorolaRecords16(image, base) == *library);
    }
    EXPECT_TRUE(WriteEpromDump(image, base, "srec").text == *library);
  }
  EXPECT_TRUE(OwnMotorolaTakes(image.size(), 0x8000));
  EXPECT_FALSE(OwnMotorolaTakes(image.size(), 0x8020));
  EXPECT_FALSE(OwnMotorolaTakes(image.size(), 0x10));
}

}  // namespace
