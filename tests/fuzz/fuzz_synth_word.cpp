// Any six bytes, either direction: a word or none, never an error.
#include <cstdint>
#include <cstdlib>

#include "core/image/synth_word.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  Real6 f = Real6::FromBytes(data + 1);
  bool receive = (data[0] & 1) != 0;
  try {
    auto word = TryComputeSynthWord(f, receive);
    SynthWord w = ComputeSynthWord(f, receive);
    if (word && (w.MainDivider != word->MainDivider || w.SwallowCount != word->SwallowCount ||
                 w.RefDivider != word->RefDivider))
      std::abort();
  } catch (...) {
    std::abort();
  }
  return 0;
}
