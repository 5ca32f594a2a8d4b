// Six-byte reals written as hex bytes, and random values of each kind a
// channel list holds, for round-trip tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "core/freq/real6.h"
#include "core/image/eprom_decode.h"
#include "core/image/eprom_image.h"
#include "core/image/synth_word.h"

// "7A CC CC CC CC 4C", byte 0 first, as the values are written in files.
inline Real6 Hex(const char* text) {
  Real6 r;
  unsigned b[6];
  if (std::sscanf(text, "%x %x %x %x %x %x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) {
    ADD_FAILURE() << "bad hex literal: " << text;
  }
  for (int i = 0; i < 6; ++i) r.bytes[i] = static_cast<std::uint8_t>(b[i]);
  return r;
}

inline std::string ToHex(const Real6& r) {
  char text[20];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", r.bytes[0], r.bytes[1],
                r.bytes[2], r.bytes[3], r.bytes[4], r.bytes[5]);
  return text;
}

enum class Real6Kind { Typed, Stepped, Bytes, Decoded };
inline constexpr Real6Kind AllReal6Kinds[] = {Real6Kind::Typed, Real6Kind::Stepped,
                                              Real6Kind::Bytes, Real6Kind::Decoded};

inline const char* Real6KindName(Real6Kind kind) {
  switch (kind) {
    case Real6Kind::Typed:
      return "typed";
    case Real6Kind::Stepped:
      return "stepped";
    case Real6Kind::Bytes:
      return "bytes";
    case Real6Kind::Decoded:
      return "decoded";
  }
  return "";
}

// A frequency text of at most 8 characters as the entry screen takes it.
inline std::string RandomTypedText(std::mt19937_64& random) {
  static const int lows[] = {68, 146, 405, 440};
  const int band = static_cast<int>(random() % 4);
  const int whole = lows[band] + static_cast<int>(random() % 30);
  std::string text = std::to_string(whole);
  const int decimals = static_cast<int>(random() % (8 - text.size()));
  if (decimals > 0) text += '.';
  for (int i = 0; i < decimals; ++i) text += static_cast<char>('0' + random() % 10);
  return text;
}

inline Real6 RandomReal6(Real6Kind kind, std::mt19937_64& random) {
  switch (kind) {
    case Real6Kind::Typed:
      return ParseFreq(RandomTypedText(random));
    case Real6Kind::Stepped: {
      // What the "+" and "-" keys make: channel after channel, the previous
      // value plus or minus the step in kHz divided by 1000.
      static const char* steps[] = {"12.5", "25", "6.25", "5", "20", "10", "0.5", "100", "7.3"};
      const Real6 step = ParseFreq(steps[random() % 9]) / Real6FromInt(1000);
      const bool up = random() % 2 == 0;
      Real6 value = ParseFreq(RandomTypedText(random));
      for (int n = static_cast<int>(random() % 127); n >= 0; --n) {
        value = up ? step + value : value - step;
      }
      return value;
    }
    case Real6Kind::Bytes: {
      Real6 value;
      for (auto& b : value.bytes) b = static_cast<std::uint8_t>(random());
      return value;
    }
    case Real6Kind::Decoded: {
      // What the EPROM decoder gives for the word of a frequency on the
      // 5 kHz or the 6.25 kHz raster.
      static const int lows[] = {68, 146, 405, 440};
      const int band = static_cast<int>(random() % 4);
      const bool fine = random() % 2 == 0;
      const bool receive = random() % 2 == 0;
      const std::int64_t units = 1 + random() % 4000;  // steps above the band's lower edge
      // in units of 0.00001 MHz: 5 kHz = 500, 6.25 kHz = 625
      const std::int64_t hundred_thousandths = lows[band] * 100000LL + units * (fine ? 625 : 500);
      std::string text = std::to_string(hundred_thousandths);
      text.insert(text.size() - 5, ".");
      const auto word = TryComputeSynthWord(ParseFreq(text), receive);
      if (!word) return Real6{};
      EpromBytes image = ErasedEprom();
      PackSynthWord(image, 0, receive, false, *word);
      const SlotDecode slot = DecodeSlot(&image[receive ? 0x400 : 0], receive);
      return slot.found.empty() ? Real6{} : slot.found.front().value;
    }
  }
  return Real6{};
}
