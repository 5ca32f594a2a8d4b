// Any bytes as an EPROM dump, read from the content or as a named format:
// an image decoded to a list, or a refusal with a reason; never an error.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/dump/eprom_dump.h"
#include "core/image/eprom_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks how the rest is read and the transmit band named.
  static constexpr std::string_view kFormats[] = {
      "",          "",          "hex",       "srec",
      "bin",       "tektronix", "mos-tech",  "ti-txt",
      "aomf",      "intel",     "ti-tagged", "ascii-hex",
      "signetics", "spectrum",  "motorola",  "four-packed-code"};
  const std::string_view format = kFormats[data[0] % 16];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const DumpRead read = ReadEpromDump(bytes, format);
  if (!read.dump) {
    if (read.error.reason.empty()) std::abort();
    return 0;
  }
  if (read.dump->base != 0 && read.dump->base != 0x8000) std::abort();
  std::optional<int> band;
  if (data[0] & 0x10) band = data[0] & 0x20 ? 3 : 2;
  const DecodeOutcome out = DecodeEpromImage(read.dump->image, band);
  if (!out.decoded) {
    if (out.unsettled.empty() || band) std::abort();
    return 0;
  }
  if (out.decoded->testPairs.size() > ChannelCount) std::abort();
  return 0;
}
