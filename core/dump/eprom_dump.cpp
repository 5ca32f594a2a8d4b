#include "core/dump/eprom_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/dump/intel_hex_reader.h"
#include "core/dump/load_file_reader.h"
#include "core/dump/load_file_writer.h"
#include "core/dump/load_formats.h"
#include "core/dump/motorola_writer.h"

namespace {

constexpr std::uint32_t kWindow = EpromSize;  // each window is one image long
constexpr std::uint32_t kHighBase = 0x8000;

// The raw image is no load file: it has names of its own beside the
// format table's.
constexpr std::string_view kRawBinary = "bin", kRawBinaryOldName = "binary";

bool IsRawBinary(std::string_view name) { return name == kRawBinary || name == kRawBinaryOldName; }

// Printable ASCII, tab, CR and LF. Checked a block at a time, with no exit
// inside a block, so that the compiler runs each over many bytes at once,
// and a binary image is told within its first block.
bool IsText(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kBlock = 64;
  const auto textual = [](std::uint8_t b) {
    // The subtraction wraps in eight bits, so one comparison tests both ends: 32 gives 0 and 126
    // gives 94, but 31 gives 255 and 127 gives 95.
    return static_cast<std::uint8_t>(b - 32) < 95 || b == '\t' || b == '\n' || b == '\r';
  };
  std::size_t at = 0;
  for (; at + kBlock <= bytes.size(); at += kBlock) {
    unsigned all = 1;
    for (std::size_t i = 0; i < kBlock; ++i) all &= textual(bytes[at + i]);
    if (!all) return false;
  }
  for (; at < bytes.size(); ++at) {
    if (!textual(bytes[at])) return false;
  }
  return true;
}

std::string_view FindFormat(std::span<const std::uint8_t> bytes) {
  // Size decides only for bytes that are not text; 32768 bytes of plain text are not taken for a
  // binary image.
  if (!IsText(bytes)) return bytes.size() == EpromSize ? "bin" : "";
  auto first = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) {
    return b != ' ' && b != '\t' && b != '\r' && b != '\n';
  });
  if (first == bytes.end()) return "";
  if (*first == ':') return "intel";
  if (*first == 'S' && first + 1 != bytes.end() && first[1] >= '0' && first[1] <= '9') {
    return "motorola";
  }
  return "";
}

// The text of a dump without what DOS-era tools leave around it: a UTF-8
// byte-order mark before it, end-of-file marks (1Ah) and NUL padding after
// it. The bytes as they are where the rest is no text.
std::span<const std::uint8_t> WithoutDosLeftovers(std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> text = bytes;
  if (text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF)
    text = text.subspan(3);
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == 0x1A || text[end - 1] == 0)) --end;
  text = text.first(end);
  if (text.size() == bytes.size() || text.empty() || !IsText(text)) return bytes;
  return text;
}

std::string HexAddress(std::uint64_t address) {
  char text[24];
  // Four digits is the least, not the most: 7FFFh stays four long, and an address above FFFFh gets
  // as many digits as it needs.
  std::snprintf(text, sizeof text, "%04llXh", static_cast<unsigned long long>(address));
  return text;
}

// Collects the data records of a load file into the 64 KB of addresses that
// hold both windows, and the range of every address it names.
class Collector {
 public:
  // Only the seen marks are zeroed; the data bytes start undefined and have no meaning until their
  // mark is set.
  Collector() : bytes_(new std::uint8_t[2 * kWindow]), seen_(new std::uint8_t[2 * kWindow]()) {}

  // Returns false only when an address gets a second, different value, which tells the reader to
  // stop. Data beyond the 64 KB is not kept but still returns true; it widens the range, and
  // Result refuses the file for it.
  bool Add(std::uint32_t address, const std::uint8_t* data, std::size_t length) {
    if (length == 0) return true;
    const std::uint64_t first = address;
    // In 64 bits, so a record at the top of the 32-bit address space does not wrap to a low
    // address.
    const std::uint64_t last = first + length - 1;
    low_ = std::min(low_, first);
    high_ = std::max(high_, last);
    if (first >= 2 * kWindow) return true;
    const std::size_t kept =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, 2 * kWindow - first));
    std::uint8_t* const seen = seen_.get() + first;
    std::uint8_t* const bytes = bytes_.get() + first;
    // Most records cover bytes no other record gave: copied whole.
    if (std::none_of(seen, seen + kept, [](std::uint8_t s) { return s != 0; })) {
      std::memcpy(bytes, data, kept);
      std::memset(seen, 1, kept);
      // Splits the count where the windows meet: 16 bytes at 7FF8h add 8 to each window.
      const std::size_t inLow = first < kWindow ? std::min<std::size_t>(kept, kWindow - first) : 0;
      held_[0] += inLow;
      held_[1] += kept - inLow;
      return true;
    }
    // Some byte was given before. A repeat with the same value is accepted and not counted again,
    // so held_ stays the number of distinct addresses.
    for (std::size_t i = 0; i < kept; ++i) {
      if (seen[i] && bytes[i] != data[i]) {
        conflict_ = first + i;
        return false;
      }
      if (!seen[i]) ++held_[first + i < kWindow ? 0 : 1];
      seen[i] = 1;
      bytes[i] = data[i];
    }
    return true;
  }

  DumpRead Result(const LoadFormat& format) const {
    DumpRead read;
    if (conflict_) {
      read.error.reason =
          "adres " + HexAddress(*conflict_) + " staat er twee keer in, met verschillende waarden";
      return read;
    }
    if (high_ < low_) {
      read.error.reason = "bevat geen gegevens";
      return read;
    }
    std::uint32_t base;
    if (high_ < kWindow) {
      base = 0;
    } else if (low_ >= kHighBase && high_ < kHighBase + kWindow) {
      base = kHighBase;
    } else {
      read.error.reason = "gegevens op " + HexAddress(low_) + "-" + HexAddress(high_) +
                          ", niet binnen 0000h-7FFFh of 8000h-FFFFh";
      return read;
    }
    read.dump.emplace();
    EpromDump& dump = *read.dump;
    dump.base = base;
    dump.format = format.Title();
    const std::uint8_t* const seen = seen_.get() + base;
    const std::uint8_t* const bytes = bytes_.get() + base;
    dump.absent = static_cast<int>(kWindow - held_[base ? 1 : 0]);
    if (dump.absent == 0) {
      std::memcpy(dump.image.data(), bytes, kWindow);
    } else {
      for (std::uint32_t o = 0; o < kWindow; ++o) dump.image[o] = seen[o] ? bytes[o] : 0xFF;
    }
    return read;
  }

 private:
  // Both windows' addresses; a byte is read only where seen says so.
  std::unique_ptr<std::uint8_t[]> bytes_, seen_;
  std::size_t held_[2] = {0, 0};  // bytes seen in each window
  // Starting with low above high marks a collector that received no data; the first record that is
  // not empty puts them in order.
  std::uint64_t low_ = UINT64_MAX, high_ = 0;
  std::optional<std::uint64_t> conflict_;
};

// Intel HEX, the form of every dump F5 makes, is read here; the library
// reads the other formats.
std::optional<LoadFileError> ReadRecords(std::span<const std::uint8_t> bytes,
                                         const LoadFormat& format, const LoadRecordSink& sink) {
  return format.name == "intel" ? ReadIntelHex(bytes, sink)
                                : ReadLoadFile(bytes, format.name, sink);
}

DumpRead ReadRawBinary(std::span<const std::uint8_t> bytes) {
  DumpRead read;
  // No padding or cutting: a binary file carries no addresses, so its length is the only thing to
  // check. Base and absent keep their 0.
  if (bytes.size() != EpromSize) {
    read.error.reason =
        "een binair beeld is 32768 bytes lang, dit bestand " + std::to_string(bytes.size());
    return read;
  }
  EpromDump dump;
  std::copy(bytes.begin(), bytes.end(), dump.image.begin());
  dump.format = "binair";
  read.dump = dump;
  return read;
}

}  // namespace

bool IsDumpFormat(std::string_view name) {
  return IsRawBinary(name) || FindLoadFormat(name) != nullptr;
}

const std::vector<DumpFormatName>& DumpFormatNames() {
  static const std::vector<DumpFormatName> names = [] {
    std::vector<DumpFormatName> list;
    for (const LoadFormat& f : LoadFormats())
      if (!f.ownName.empty()) list.push_back({f.ownName, f.Title(), {}});
    list.push_back({kRawBinary, "32768 bytes", {}});
    list.push_back({kRawBinaryOldName, {}, {}, false});
    for (const LoadFormat& f : LoadFormats()) list.push_back({f.name, {}, f.ownName});
    return list;
  }();
  return names;
}

DumpRead ReadEpromDump(std::span<const std::uint8_t> bytes, std::string_view format) {
  // Bytes of exactly an image's length that are no text are the image,
  // whatever their first and last bytes.
  if (!IsRawBinary(format) && !(format.empty() && bytes.size() == EpromSize))
    bytes = WithoutDosLeftovers(bytes);
  const std::string_view name = format.empty() ? FindFormat(bytes) : format;
  if (name.empty()) {
    DumpRead read;
    // An empty file is no format to name: it says what a named one would.
    read.error.reason = bytes.empty() ? "bevat geen gegevens"
                        : IsText(bytes)
                            ? "formaat niet herkend; noem het met --format"
                            : "geen tekst en geen 32768 bytes (" + std::to_string(bytes.size()) +
                                  " bytes); noem het formaat met --format";
    return read;
  }
  if (IsRawBinary(name)) return ReadRawBinary(bytes);
  const LoadFormat* const f = FindLoadFormat(name);
  if (!f) {
    DumpRead read;
    read.error.reason = "onbekend formaat " + std::string(format);
    return read;
  }

  Collector collector;
  const LoadRecordSink sink = [&](std::uint32_t address, const std::uint8_t* data,
                                  std::size_t length) {
    return collector.Add(address, data, length);
  };
  const std::optional<LoadFileError> error = ReadRecords(bytes, *f, sink);
  if (error && error->endMissing) {
    // Some writers leave the end record out (srec_cat's Tektronix without a
    // start address); what holds the whole image has lost nothing.
    DumpRead whole = collector.Result(*f);
    if (whole.dump && whole.dump->absent == 0) {
      whole.dump->warning =
          "geen eindrecord, maar de records geven alle 32768 bytes van het beeld: gelezen";
      return whole;
    }
  }
  if (error) {
    DumpRead read;
    read.error = DumpError{error->line, error->reason};
    return read;
  }
  return collector.Result(*f);
}

const std::vector<std::string_view>& WritableDumpFormats() { return WritableLoadFormats(); }

DumpWrite WriteEpromDump(const EpromBytes& image, std::uint32_t base, std::string_view format) {
  DumpWrite write;
  const LoadFormat* const f = FindLoadFormat(format);
  // S-records in the 16-bit range, the common case, are the program's own:
  // the library's writer and the reading back cost three times the rest.
  if (f && f->name == "motorola" && OwnMotorolaTakes(image.size(), base)) {
    write.text = MotorolaRecords16(image, base);
    return write;
  }
  const std::string where = HexAddress(base) + "-" + HexAddress(std::uint64_t{base} + kWindow - 1);
  write.text = WriteLoadFile(image, base, format);
  if (!write.text) {
    write.reason = "de SRecord-bibliotheek schrijft het beeld niet als " + std::string(format) +
                   " op " + where;
    return write;
  }
  // Every byte of the image once or more, each where it belongs, and
  // nothing else.
  std::vector<bool> seen(kWindow);
  std::size_t held = 0;
  bool astray = false;
  const LoadRecordSink check = [&](std::uint32_t address, const std::uint8_t* data,
                                   std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint64_t at = std::uint64_t{address} + i;
      astray = at < base || at - base >= kWindow || data[i] != image[at - base];
      if (astray) return false;
      if (!seen[at - base]) ++held;
      seen[at - base] = true;
    }
    return true;
  };
  const std::span<const std::uint8_t> bytes(
      reinterpret_cast<const std::uint8_t*>(write.text->data()), write.text->size());
  if (ReadRecords(bytes, *f, check) || astray || held != kWindow) {
    write.text.reset();
    write.reason = "het beeld als " + std::string(format) + " op " + where +
                   " leest niet terug zoals het geschreven is";
  }
  return write;
}
