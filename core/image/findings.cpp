/*
 * Checks the frequencies of a channel table against the bands and against what the synthesizer can
 * make of them, and words the results in Dutch for the user. ListFindings first settles one band
 * per direction with DirectionBand, then has FrequencyFindings judge each channel against it.
 * BandSpread works from that same band, but counts how a direction's frequencies are divided over
 * the bands.
 */
#include "core/image/findings.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "core/image/synth_word.h"

namespace {

// A word must give the frequency back to within 1 Hz.
constexpr double kRasterTolerance = 1e-6;  // MHz

std::string Mhz(double f, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f MHz", decimals, f);
  return text;
}

// What the radio makes of a word: (N * M + A) * S, moved back by the offset.
double GivenBack(const SynthWord& w, const Real6& f, const Real6& x, bool receive) {
  const double reference = receive ? 8.4 : 1.25;
  const double step = reference / (2.0 * w.RefDivider);
  const double modulus = SynthModulus(f, receive);
  return (w.MainDivider * modulus + w.SwallowCount) * step - (ToDouble(x) - ToDouble(f));
}

}  // namespace

std::string FreqText(const Real6& f) {
  const std::string text = FormatFreq(f);
  return text.substr(text.find_first_not_of(' '));
}

// The first channel that lies in a band decides for the whole direction; empty channels and
// frequencies outside every band are passed over.
std::optional<Band> DirectionBand(const ChannelTableRecord& table, bool receive) {
  for (const Real6& f : table.Direction(receive)) {
    if (f.IsZero()) continue;
    if (const std::optional<Band> band = PickBand(f)) return band;
  }
  return std::nullopt;
}

// A frequency outside the band is still checked for its setting, so it can give two findings. The
// NoSetting cases return at once, since there is no usable word left to calculate back from.
std::vector<Finding> FrequencyFindings(int channel, bool receive, const Real6& f,
                                       const std::optional<Band>& band) {
  std::vector<Finding> findings;
  if (f.IsZero()) return findings;
  auto add = [&](FindingKind kind, std::string reason) {
    findings.push_back({channel, receive, f, kind, std::move(reason)});
  };
  if (!band)
    add(FindingKind::OutsideBand, "buiten elke band");
  else if (!InBand(*band, f))
    add(FindingKind::OutsideBand, "buiten de band " + BandText(*band));

  const std::optional<Real6> x = OffsetFrequency(f, receive);
  const std::optional<SynthWord> word = TryComputeSynthWord(f, receive);
  // Tested before the word, so that a missing offset rule gets its own reason and not the one
  // about dividers.
  if (!x) {
    add(FindingKind::NoSetting, "geen synthesizerinstelling: geen zendregel voor deze frequentie");
    return findings;
  }
  if (!word) {
    add(FindingKind::NoSetting, "geen synthesizerinstelling: delers buiten bereik");
    return findings;
  }
  // The slot holds 10 bits of the main divider and 7 of the swallow count.
  if (word->MainDivider < 0 || word->MainDivider > 1023 || word->SwallowCount < 0 ||
      word->SwallowCount > 127) {
    // PackSynthWord drops the higher bits without a sign: a main divider of 1030 would be stored
    // as 6.
    add(FindingKind::NoSetting, "geen synthesizerinstelling: deler " +
                                    std::to_string(word->MainDivider) + "/" +
                                    std::to_string(word->SwallowCount) + " past niet in het EPROM");
    return findings;
  }
  const double back = GivenBack(*word, f, *x, receive);
  if (std::fabs(back - ToDouble(f)) > kRasterTolerance) {
    // Dividers 100 (transmit) and 672 (receive) are the ones that give a step of 6.25 kHz.
    const bool step6k25 = word->RefDivider == 100 || word->RefDivider == 672;
    add(FindingKind::OffRaster, std::string("niet op het raster van ") + (step6k25 ? "6,25" : "5") +
                                    " kHz: het EPROM geeft " + Mhz(back, 5));
  }
  return findings;
}

std::vector<Finding> ListFindings(const ChannelTableRecord& table) {
  // Indexed by the receive flag: transmit at 0, receive at 1.
  const std::optional<Band> bands[] = {DirectionBand(table, false), DirectionBand(table, true)};
  std::vector<Finding> all;
  for (int n = 0; n < ChannelCount; ++n) {
    for (const bool receive : {false, true}) {
      std::vector<Finding> found =
          FrequencyFindings(n, receive, table.Direction(receive)[n], bands[receive]);
      all.insert(all.end(), found.begin(), found.end());
    }
  }
  return all;
}

// Empty text means that every frequency in use lies in the direction's band, or that none is in
// use.
std::string BandSpread(const ChannelTableRecord& table, bool receive) {
  const std::optional<Band> band = DirectionBand(table, receive);
  std::map<int, int> counts;  // by the band's lower limit; -1 outside all
  bool spread = false;
  for (const Real6& f : table.Direction(receive)) {
    if (f.IsZero()) continue;
    int key = -1;
    // The direction's own band is tried first, so a frequency that also fits another band does not
    // count as spread.
    if (band && InBand(*band, f)) {
      key = band->low;
    } else {
      spread = true;
      if (const std::optional<Band> other = PickBand(f)) key = other->low;
    }
    ++counts[key];
  }
  if (!spread) return {};
  std::string text;
  // Walking BandTable gives the counts in the table's order; those outside every band, under key
  // -1, come last.
  for (const Band& b : BandTable) {
    const auto it = counts.find(b.low);
    if (it == counts.end()) continue;
    if (!text.empty()) text += ", ";
    text += BandText(b) + ": " + std::to_string(it->second);
  }
  if (const auto it = counts.find(-1); it != counts.end())
    text +=
        (text.empty() ? "" : ", ") + std::string("buiten elke band: ") + std::to_string(it->second);
  return text;
}
