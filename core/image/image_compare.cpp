#include "core/image/image_compare.h"

#include <algorithm>

#include "core/freq/band_table.h"
#include "core/freq/freq_text.h"
#include "core/image/eprom_decode.h"
#include "core/image/findings.h"

namespace {

// The first byte after the slots of each area.
constexpr int kChannelsEnd = SlotOffset(0, true, false) + SlotBytes * ChannelCount;
constexpr int kTestStart = SlotOffset(0, false, true);
constexpr int kTestEnd = SlotOffset(0, true, true) + SlotBytes * ChannelCount;

// One side made ready to compare: a list's image is packed once, a dump's
// bands are settled only when one of its slots is shown.
class Side {
 public:
  explicit Side(const CompareInput& input) : list_(input.list), image_(input.image) {}

  bool IsList() const { return list_ != nullptr; }
  const ChannelTableRecord& List() const { return *list_; }

  const EpromBytes& Image() {
    if (image_ != nullptr) return *image_;
    if (!packed_) {
      packed_ = ErasedEprom();
      PackChannelTable(*packed_, *list_);
    }
    return *packed_;
  }

  // The content of a slot; other is the side it is compared with, whose
  // bands decide a word that fits two.
  SlotContent Content(int n, bool receive, bool test, Side& other) {
    SlotContent content;
    const int offset = SlotOffset(n, receive, test);
    std::copy_n(Image().begin() + offset, SlotBytes, content.word.begin());
    if (IsList()) {
      const Real6& f = list_->Direction(receive)[n];
      if (f.IsZero()) return content;
      content.state = SlotState::Frequency;
      content.text = FreqText(f);
      content.exactText = ShortestFreqText(f).text;
      return content;
    }
    const SlotDecode slot = DecodeSlot(content.word.data(), receive);
    switch (slot.kind) {
      case SlotKind::Empty:
        return content;
      case SlotKind::Erased:
        content.state = SlotState::Erased;
        return content;
      case SlotKind::Undecodable:
        content.state = SlotState::Undecodable;
        return content;
      case SlotKind::Decoded:
        break;
    }
    content.state = SlotState::Frequency;
    // Only a word that fits two bands asks for the bands: settling the
    // image's costs a decode of all of it.
    std::vector<int> preferred;
    const auto inBands = std::count_if(slot.found.begin(), slot.found.end(),
                                       [](const SlotFrequency& f) { return f.band >= 0; });
    if (inBands > 1) {
      if (const std::optional<int> band = other.ListBand(receive, test)) preferred.push_back(*band);
      if (const std::optional<int> band = OwnBand(receive, test)) preferred.push_back(*band);
    }
    if (const SlotFrequency* f = ChooseFrequency(slot, preferred)) {
      content.text = FreqText(f->value);
      content.exactText = f->text;
      return content;
    }
    for (const SlotFrequency& f : slot.found) {
      if (f.band < 0) continue;
      content.text += (content.text.empty() ? "" : " of ") + FreqText(f.value);
      content.exactText += (content.exactText.empty() ? "" : " of ") + f.text;
    }
    return content;
  }

 private:
  // The band of a list's direction, as an index into BandTable.
  std::optional<int> ListBand(bool receive, bool test) const {
    if (!IsList() || test) return std::nullopt;
    const std::optional<Band> band = DirectionBand(*list_, receive);
    return band ? BandIndex(*band) : std::nullopt;
  }

  // The band decode settles for the image's direction.
  std::optional<int> OwnBand(bool receive, bool test) {
    if (IsList()) return std::nullopt;
    if (!decoded_) decoded_ = DecodeEpromImage(*image_);
    if (!decoded_->decoded) return std::nullopt;
    const DecodedImage& d = *decoded_->decoded;
    const DirectionDecode& direction =
        test ? (receive ? d.testReceive : d.testTransmit) : (receive ? d.receive : d.transmit);
    return direction.band;
  }

  const ChannelTableRecord* list_;
  const EpromBytes* image_;
  std::optional<EpromBytes> packed_;
  std::optional<DecodeOutcome> decoded_;
};

}  // namespace

ImageComparison CompareInputs(const CompareInput& fromInput, const CompareInput& toInput) {
  ImageComparison result;
  Side from(fromInput), to(toInput);
  const bool lists = from.IsList() && to.IsList();
  const bool images = !from.IsList() && !to.IsList();
  // Equal images have nothing to name: the common case costs one compare.
  if (images && from.Image() == to.Image()) return result;
  for (const bool test : {false, true}) {
    if (test && !images) break;
    for (int n = 0; n < ChannelCount; ++n) {
      for (const bool receive : {false, true}) {
        const bool differ =
            lists ? from.List().Direction(receive)[n] != to.List().Direction(receive)[n]
                  : !SameSlot(from.Image(), to.Image(), SlotOffset(n, receive, test));
        if (!differ) continue;
        result.changes.push_back({test, n, receive, from.Content(n, receive, test, to),
                                  to.Content(n, receive, test, from)});
      }
    }
  }
  if (images) {
    for (int o = 0; o < EpromSize; ++o) {
      const bool inSlots = o < kChannelsEnd || (o >= kTestStart && o < kTestEnd);
      if (inSlots || from.Image()[o] == to.Image()[o]) continue;
      if (result.otherBytes++ == 0) result.firstOther = o;
    }
  }
  return result;
}
