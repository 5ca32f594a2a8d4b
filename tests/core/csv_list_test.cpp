/*
 * Checks the CSV export and import of a channel list against each other and against fixed texts,
 * in the plain format and in CHIRP's. Tables go out through the two writers and come back through
 * ReadCsvList, which finds format and separator from the bytes themselves. Frequencies are mostly
 * compared by their six stored bytes, because equal decimals are not enough for a round trip.
 * Where those bytes may differ, the plain-format tests compare the EPROM image packed from both
 * tables instead. A second way in, one byte at a time, has to give the same tables and the same
 * error texts as reading the whole file at once.
 */
#include "core/exchange/csv_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/exchange/chirp_csv.h"
#include "core/freq/freq_text.h"
#include "core/image/eprom_image.h"
#include "real6_kinds.h"

namespace {

// About one channel in four is skipped and keeps its zeros; in the others each direction is zero
// one time in eight. That yields transmit-only and receive-only channels as well as full ones. The
// generator is taken by reference, so successive calls give different lists while a fixed seed
// repeats the whole series.
ChannelTableRecord RandomList(Real6Kind kind, std::mt19937_64& random) {
  ChannelTableRecord table;
  for (int n = 0; n < ChannelCount; ++n) {
    if (random() % 4 == 0) continue;  // some channels stay empty
    table.TxFreq[n] = random() % 8 == 0 ? Real6{} : RandomReal6(kind, random);
    table.RxFreq[n] = random() % 8 == 0 ? Real6{} : RandomReal6(kind, random);
  }
  return table;
}

// Packing starts from an erased image, so bytes the channel table does not write are equal in any
// two results, and a difference between images comes from the tables alone.
EpromBytes ChannelImage(const ChannelTableRecord& table) {
  EpromBytes image = ErasedEprom();
  PackChannelTable(image, table);
  return image;
}

// Binary mode keeps the CR LF and the byte order mark as they are on disk. A file that cannot be
// opened gives an empty string, which the caller has to notice itself.
std::string FileText(const std::string& name) {
  std::ifstream in(std::string(KM_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tells whether a warning names the channel as a whole number. Only the text before the colon
// counts, so byte values or frequencies in the message are not taken for channels.
bool Mentions(const std::vector<std::string>& warnings, int channel) {
  const std::string word = std::to_string(channel);
  for (const std::string& w : warnings) {
    // "kanaal 3 zenden: ..." or "kanaal 3, 17, 40: ..."
    const std::size_t colon = w.find(':');
    // Commas on both sides keep 4 from matching 40: "kanaal 3, 17, 40" becomes
    // ",kanaal,3,,17,,40,", which holds ",40," but not ",4,". Without a colon, substr takes the
    // whole warning.
    std::string head = " " + w.substr(0, colon) + ",";
    for (char& c : head) c = c == ' ' ? ',' : c;
    if (head.find("," + word + ",") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Export then import, for random lists of every kind, in both formats and
// with both separators: every channel comes back bit for bit, except those
// the export names in a warning; those give the same EPROM image, and the
// import also says that they did not come back.
// A file read as a pipe may deliver it, a byte at a time: the rows and the
// faults are those of the whole file.
CsvImport ByteByByte(std::string_view bytes) {
  // The view passed to Feed covers one loop variable and is valid only during that call, so the
  // reader has to keep its own copy of whatever it needs later. A false from Feed ends the loop
  // early; Finish is still called, as it hands over the result and its error.
  CsvListReader reader(false);
  for (const char c : bytes)
    if (!reader.Feed(std::string_view(&c, 1))) break;
  return reader.Finish();
}

TEST(CsvRoundTrip, EveryKindFormatAndSeparator) {
  // A fixed seed, so a failing list comes up again at the next run.
  std::mt19937_64 random(15);
  for (const Real6Kind kind : AllReal6Kinds) {
    for (const bool chirp : {false, true}) {
      for (const bool semicolon : {false, true}) {
        SCOPED_TRACE(std::string(Real6KindName(kind)) + (chirp ? " chirp" : " plain") +
                     (semicolon ? " ;" : " ,"));
        for (int list = 0; list < 4; ++list) {
          const ChannelTableRecord original = RandomList(kind, random);
          const CsvExport out =
              chirp ? WriteChirpCsv(original, semicolon) : WritePlainCsv(original, semicolon);
          // The reader is told neither the format nor the separator; it has to recognise both.
          const CsvImport in = ReadCsvList(out.bytes, false);
          // Stops here on a refusal, as the comparisons below would then only repeat that failure
          // for every channel in use.
          ASSERT_EQ(in.error, "");
          EXPECT_EQ(in.chirp, chirp);
          for (int n = 0; n < ChannelCount; ++n) {
            // A warning about one direction excuses both directions of that channel from the
            // bitwise comparison.
            if (Mentions(out.warnings, n)) continue;
            EXPECT_EQ(in.table.TxFreq[n].bytes, original.TxFreq[n].bytes) << n;
            EXPECT_EQ(in.table.RxFreq[n].bytes, original.RxFreq[n].bytes) << n;
          }
          // For these two kinds a plain export may give no warning at all: chirp is false there,
          // so any warning fails the check below.
          if (kind == Real6Kind::Typed || kind == Real6Kind::Decoded) {
            // Only a channel CHIRP cannot hold at all is left out.
            for (const std::string& w : out.warnings) {
              EXPECT_TRUE(chirp && w.find("zenden zonder ontvangen") != std::string::npos) << w;
            }
          }
          if (!chirp) {
            // What the export could not write exactly, the import reports,
            // but for a zero with other bytes: its cell is empty.
            bool unwritable = false;
            for (const std::string& w : out.warnings) {
              // Only this wording counts. The warning about a zero with other bytes is passed
              // over, since an empty cell leaves the import nothing to report.
              unwritable = unwritable || w.find("geen tekst leest terug") != std::string::npos;
            }
            // Holds in both directions: a loss the export reports must be reported by the import,
            // and the import may not report one the export kept silent about. On failure the
            // chosen list has a first element: either the import warned, or the export gave the
            // warning that set unwritable.
            EXPECT_EQ(unwritable, !in.warnings.empty())
                << (in.warnings.empty() ? out.warnings : in.warnings).front();
            // Covers the channels skipped above too: their bytes may change on the way, but not
            // the words packed from them.
            EXPECT_EQ(ChannelImage(in.table), ChannelImage(original));
          }
          // CHIRP holds 1 Hz: a stepped value comes back rounded, and where its
          // words lie on a knife's edge (X/S a whole multiple of M) they can
          // differ from those of the rounded value, so no image is compared.
        }
      }
    }
  }
}

TEST(PlainCsv, WritesTheFewestDecimals) {
  ChannelTableRecord table;
  // Channels 0 and 127 are the ends of the range; 3 and 127 have one direction each, so both kinds
  // of empty cell occur. Channels without any frequency get no row.
  table.TxFreq[0] = ParseFreq("145.5125");
  table.RxFreq[0] = ParseFreq("145.5125");
  table.RxFreq[3] = ParseFreq("446.00625");
  table.TxFreq[127] = ParseFreq("70");
  const CsvExport comma = WritePlainCsv(table, false);
  EXPECT_EQ(comma.bytes, "kanaal,zenden,ontvangen\n0,145.5125,145.5125\n3,,446.00625\n127,70,\n");
  EXPECT_TRUE(comma.warnings.empty());
  // With semicolons the decimal point turns into a comma as well, so 145.5125 is written 145,5125.
  EXPECT_EQ(WritePlainCsv(table, true).bytes,
            "kanaal;zenden;ontvangen\n0;145,5125;145,5125\n3;;446,00625\n127;70;\n");
}

// What spreadsheets do to a file: other separators, quotes, a byte order
// mark, CR LF, the header in capitals, rows out of order, blank rows.
TEST(PlainCsv, ReadsWhatSpreadsheetsWrite) {
  // All five texts hold the same list: 146.5 transmit on channel 5 and 440.1 receive on channel 1.
  // The fourth has a decimal comma inside quotes while the comma is also the separator; the last
  // ends its lines with a lone CR, pads a cell with spaces and writes 440.1 as 4.401e2.
  const char* files[] = {
      "kanaal,zenden,ontvangen\n5,146.5,\n1,,440.1\n",
      "\xEF\xBB\xBFKanaal;Zenden;Ontvangen\r\n5;146,5;\r\n\r\n1;;440,1\r\n",
      "KANAAL\tZENDEN\tONTVANGEN\n1\t\t440.1\n5\t146.5\t\n",
      "\"kanaal\",\"zenden\",\"ontvangen\"\n\"5\",\"146,5\",\"\"\n1,\"\",\"440.1\"\n,,\n",
      "kanaal;zenden;ontvangen\r5; 146,5 ;\r1;;4.401e2\r",
  };
  for (const char* file : files) {
    const CsvImport in = ReadCsvList(file, false);
    ASSERT_EQ(in.error, "") << file;
    // Fed by single bytes, the byte order mark, a CR LF pair and a quoted cell are all split over
    // several calls, so the reader has to carry its state from one to the next.
    EXPECT_TRUE(ByteByByte(file).table.TxFreq == in.table.TxFreq &&
                ByteByByte(file).table.RxFreq == in.table.RxFreq)
        << file;
    EXPECT_FALSE(in.chirp);
    EXPECT_TRUE(in.warnings.empty()) << file;
    // Starts with every channel zero, and the loop compares them all, so a blank row that wrote a
    // channel would show up.
    ChannelTableRecord expected;
    expected.TxFreq[5] = ParseFreq("146.5");
    expected.RxFreq[1] = ParseFreq("440.1");
    for (int n = 0; n < ChannelCount; ++n) {
      EXPECT_EQ(in.table.TxFreq[n].bytes, expected.TxFreq[n].bytes) << file << n;
      EXPECT_EQ(in.table.RxFreq[n].bytes, expected.RxFreq[n].bytes) << file << n;
    }
  }
}

// A customer's plan as a Dutch spreadsheet program saves it.
TEST(PlainCsv, DutchSpreadsheetFixture) {
  const std::string bytes = FileText("klantlijst.csv");
  // These two checks guard the fixture itself: if an editor dropped the mark or changed the line
  // ends, the test would no longer cover them.
  ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  ASSERT_NE(bytes.find("\r\n"), std::string::npos);
  const CsvImport in = ReadCsvList(bytes, false);
  ASSERT_EQ(in.error, "");
  EXPECT_EQ(in.table.TxFreq[0].bytes, ParseFreq("146.0125").bytes);
  EXPECT_EQ(in.table.RxFreq[0].bytes, ParseFreq("146.0125").bytes);
  EXPECT_EQ(in.table.TxFreq[1].bytes, ParseFreq("146.025").bytes);
  EXPECT_EQ(in.table.RxFreq[1].bytes, ParseFreq("146.625").bytes);
  EXPECT_EQ(in.table.TxFreq[2].bytes, ParseFreq("146.0375").bytes);
  EXPECT_TRUE(in.table.RxFreq[2].IsZero());
  EXPECT_EQ(in.table.RxFreq[10].bytes, ParseFreq("146.1").bytes);
  EXPECT_TRUE(in.table.TxFreq[10].IsZero());
  // Channels 0 to 2 and 10 were checked above; the rest must be empty.
  for (int n = 3; n < ChannelCount; ++n) {
    if (n == 10) continue;
    EXPECT_TRUE(in.table.TxFreq[n].IsZero() && in.table.RxFreq[n].IsZero()) << n;
  }
}

// Every refusal names the line and the cell, and leaves nothing behind.
TEST(CsvImport, BadFiles) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"kanaal,zenden,ontvangen\n1,14x.5,\n", "regel 2, cel 2 (zenden): \"14x.5\" is geen getal"},
      {"kanaal,zenden,ontvangen\n1,146.5,146.5.5\n",
       "regel 2, cel 3 (ontvangen): \"146.5.5\" is geen getal"},
      {"kanaal;zenden;ontvangen\n128;146,5;\n",
       "regel 2, cel 1 (kanaal): \"128\" is geen kanaal van 0 tot en met 127"},
      {"kanaal;zenden;ontvangen\n-1;146,5;\n",
       "regel 2, cel 1 (kanaal): \"-1\" is geen kanaal van 0 tot en met 127"},
      {"kanaal,zenden,ontvangen\n4,146.5,\n\n4,147,\n",
       "regel 4, cel 1 (kanaal): kanaal 4 staat al op regel 2"},
      {"kanaal,zenden,ontvangen\n4,146.5\n",
       "regel 2: 2 cellen, verwacht 3 (kanaal, zenden, ontvangen)"},
      {"kanaal,zenden,ontvangen\n4,146.5,146.5,x\n",
       "regel 2: 4 cellen, verwacht 3 (kanaal, zenden, ontvangen)"},
      {"kanaal,zenden,ontvangen\n4,\"146.5,\n", "regel 2: aanhalingsteken niet gesloten"},
      {"kanaal,zenden,ontvangen\n4,\"146.5\"x,\n",
       "regel 2, cel 2: tekst na het sluitende aanhalingsteken"},
      {"kanaal,zenden,ontvangen\n1,146\0.5,\n"s, "regel 2: geen tekstbestand (teken 0)"},
      {"\xFF\xFEk\0a\0"s, "UTF-16-tekst; sla het bestand op als CSV in UTF-8"},
      {"k\0a\0n\0a\0a\0l\0,\0"s, "UTF-16-tekst; sla het bestand op als CSV in UTF-8"},
      {"\0k\0a\0n\0a\0a\0l\0,"s, "UTF-16-tekst; sla het bestand op als CSV in UTF-8"},
      {std::string(1536, '\0'), "regel 1: geen tekstbestand (teken 0)"},
      {"kanaal,zenden,ontvangen\n" + std::string(70000, '1') + "\n",
       "regel 2: langer dan 65536 tekens; zo'n regel heeft geen lijst"},
      {"", "leeg bestand: geen kop"},
      {"\n;;\n", "leeg bestand: geen kop"},
      {"channel,tx,rx\n1,146.5,\n",
       "regel 1: kop kanaal,zenden,ontvangen of een CHIRP-kop (Location,Name,Frequency,...) "
       "verwacht"},
      {"Location,Frequency,Duplex,Offset\n3,146.52,x,0.6\n",
       "regel 2, cel 3 (Duplex): \"x\" is geen Duplex (leeg, +, -, split of off)"},
      {"Location,Frequency\nA,146.52\n", "regel 2, cel 1 (Location): \"A\" is geen geheel getal"},
      {"Location,Frequency\n3,146.52\n3,146.52\n",
       "regel 3, cel 1 (Location): kanaal 3 staat al op regel 2"},
      {"Location,Frequency\n3,146.52,1\n", "regel 2: 3 cellen, verwacht 2 zoals de kop"},
      {"Location,Frequency,Offset\n3,146.52,0.6MHz\n",
       "regel 2, cel 3 (Offset): \"0.6MHz\" is geen getal"},
  };
  for (const auto& c : cases) {
    const CsvImport in = ReadCsvList(c.bytes, false);
    EXPECT_EQ(in.error, c.error) << c.bytes;
    EXPECT_TRUE(in.warnings.empty());
    // For the empty file the loop never calls Feed, so Finish alone has to report the missing
    // header.
    EXPECT_EQ(ByteByByte(c.bytes).error, c.error) << c.bytes;
  }
  // With true as second argument only a CHIRP header will do: the plain header, accepted
  // elsewhere, is refused.
  EXPECT_EQ(ReadCsvList("kanaal,zenden,ontvangen\n", true).error,
            "regel 1: geen CHIRP-kop (Location,Name,Frequency,...)");
}

// CHIRP's duplex rules, locations the radio lacks, and the columns it does
// not hold.
TEST(ChirpCsv, ReadsDuplexAndOffset) {
  const std::string file =
      "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,Mode,"
      "TStep,Skip,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n"
      "0,,146.520000,,0.000000,,88.5,88.5,023,NN,FM,5.00,,,,,,\r\n"
      "1,RPT1,146.940000,-,0.600000,Tone,100.0,88.5,023,NN,FM,5.00,,,,,,\r\n"
      "2,,446.006250,+,5.000000,,88.5,88.5,023,NN,FM,6.25,,,,,,\r\n"
      "3,,145.500000,split,440.100000,,88.5,88.5,023,NN,FM,5.00,,uit,,,,\r\n"
      "4,,146.000000,off,0.000000,,88.5,88.5,023,NN,FM,5.00,,,,,,\r\n"
      "200,,146.000000,,0.000000,,88.5,88.5,023,NN,FM,5.00,,,,,,\r\n"
      "128,,146.000000,,0.000000,,88.5,88.5,023,NN,FM,5.00,,,,,,\r\n";
  const CsvImport in = ReadCsvList(file, false);
  ASSERT_EQ(in.error, "");
  EXPECT_TRUE(in.chirp);
  // Frequency is the receive side, and Duplex says how transmit follows: empty repeats it, - gives
  // 146.94 - 0.6 = 146.34, + gives 446.00625 + 5 = 451.00625, split takes Offset itself as the
  // transmit frequency, and off leaves transmit zero.
  const struct {
    int channel;
    const char* tx;
    const char* rx;
  } expected[] = {
      {0, "146.52", "146.52"}, {1, "146.34", "146.94"}, {2, "451.00625", "446.00625"},
      {3, "440.1", "145.5"},   {4, "0", "146"},
  };
  for (const auto& e : expected) {
    // The sum or difference has to give the very bytes that typing the result gives; a rounding
    // error in the last bit fails here.
    EXPECT_EQ(in.table.TxFreq[e.channel].bytes, ParseFreq(e.tx).bytes) << e.channel;
    EXPECT_EQ(in.table.RxFreq[e.channel].bytes, ParseFreq(e.rx).bytes) << e.channel;
  }
  ASSERT_EQ(in.warnings.size(), 2u);
  // Both locations share one warning, in file order rather than sorted. 128 is the first number
  // past the range.
  EXPECT_EQ(in.warnings[0],
            "Location 200, 128 overgeslagen: de radio heeft kanalen 0 tot en met 127");
  // A column is not named merely for being filled: rToneFreq has 100.0 in one row and is named,
  // cToneFreq has 88.5 throughout and is not.
  EXPECT_EQ(in.warnings[1],
            "Name, Tone, rToneFreq, Comment: de radio houdt deze kolommen niet bij; hun waarden "
            "zijn niet overgenomen");
}

TEST(ChirpCsv, WritesAsChirpDoes) {
  ChannelTableRecord table;
  // Channels 0 to 4 mirror the rows of the reading test, one for each Duplex value. On channel 3
  // the directions lie 294.6 MHz apart, and the export writes split with the transmit frequency in
  // Offset.
  table.RxFreq[0] = table.TxFreq[0] = ParseFreq("146.52");
  table.RxFreq[1] = ParseFreq("146.94");
  table.TxFreq[1] = ParseFreq("146.34");
  table.RxFreq[2] = ParseFreq("446.00625");
  table.TxFreq[2] = ParseFreq("451.00625");
  table.RxFreq[3] = ParseFreq("145.5");
  table.TxFreq[3] = ParseFreq("440.1");
  table.RxFreq[4] = ParseFreq("146");
  table.TxFreq[5] = ParseFreq("146");  // transmit only
  const CsvExport out = WriteChirpCsv(table, false);
  // TStep follows the frequency: 446.00625 MHz is no multiple of 5 kHz but is one of 6.25 kHz, so
  // its row has 6.25. Channel 5 has no row.
  EXPECT_EQ(out.bytes,
            "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
            "Mode,TStep,Skip,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n"
            "0,,146.520000,,0.000000,,88.5,88.5,023,NN,FM,5.00,,,,,,\r\n"
            "1,,146.940000,-,0.600000,,88.5,88.5,023,NN,FM,5.00,,,,,,\r\n"
            "2,,446.006250,+,5.000000,,88.5,88.5,023,NN,FM,6.25,,,,,,\r\n"
            "3,,145.500000,split,440.100000,,88.5,88.5,023,NN,FM,5.00,,,,,,\r\n"
            "4,,146.000000,off,0.000000,,88.5,88.5,023,NN,FM,5.00,,,,,,\r\n");
  // An assertion, because the next check reads the first element.
  ASSERT_EQ(out.warnings.size(), 1u);
  EXPECT_EQ(out.warnings[0],
            "kanaal 5: zenden zonder ontvangen past niet in CHIRP's formaat; weggelaten");
}

// A value no text gives back: export writes its exact value and says so, and
// import, reading that text, says so too.
TEST(PlainCsv, AValueThatCannotComeBackIsReportedBothWays) {
  ChannelTableRecord table;
  table.TxFreq[0].bytes = {0x89, 0x90, 0x99, 0x99, 0x8D, 0x5C};  // stepped 127 times
  table.RxFreq[0].bytes = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};  // a zero with other bytes
  const CsvExport out = WritePlainCsv(table, true);
  // The transmit value is written out in full, every decimal of the binary fraction; the receive
  // zero becomes an empty cell.
  EXPECT_EQ(out.bytes, "kanaal;zenden;ontvangen\n0;441,106249995529651641845703125;\n");
  ASSERT_EQ(out.warnings.size(), 2u);
  EXPECT_EQ(out.warnings[0],
            "kanaal 0 zenden: geen tekst leest terug als de bytes 89 90 99 99 8D 5C; de exacte "
            "waarde is geschreven en komt terug als 89 8C 99 99 8D 5C");
  EXPECT_EQ(out.warnings[1],
            "kanaal 0 ontvangen: een nul met de bytes 00 12 34 56 78 9A wordt een lege cel, die "
            "als zes nulbytes terugkomt");
  const CsvImport in = ReadCsvList(out.bytes, false);
  // One warning against the export's two: the empty cell no longer shows that its zero had other
  // bytes. The text quoted in the message is cut off after 24 characters.
  ASSERT_EQ(in.warnings.size(), 1u);
  EXPECT_EQ(
      in.warnings[0],
      "regel 2, cel 2 (zenden): \"441,10624999552965164184...\" is precies de bytes 89 90 99 99 "
      "8D 5C, maar komt niet bit voor bit terug: gelezen als 89 8C 99 99 8D 5C");
  // Neither change, 90 to 8C in the second transmit byte or the cleared bytes of the zero, reaches
  // the EPROM words.
  EXPECT_EQ(ChannelImage(in.table), ChannelImage(table));
}
