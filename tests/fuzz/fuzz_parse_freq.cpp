// Any text: ParseFreq never fails, and agrees with TryParseReal.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/freq/real6.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Real6 parsed = ParseFreq(text);
  Real6 tried;
  bool number = TryParseReal(text, tried);
  if (number ? parsed.bytes != tried.bytes : !parsed.IsZero()) std::abort();
  if (parsed.IsZero() && parsed.bytes != Real6{}.bytes) std::abort();  // 0 is six zero bytes
  FormatFreq(parsed);
  return 0;
}
