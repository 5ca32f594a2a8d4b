#include "channels/band_check.h"

#include <optional>
#include <string>

#include "console/console.h"
#include "console/program_state.h"
#include "console/toolkit.h"
#include "core/freq/band_table.h"

BandLimitsRecord BandLimits;

namespace {

constexpr const char* kValidBands = " banden zijn 68..88, 147..174, 410..440, 440..470";

std::string LimitsLine(const char* direction, const Real6& low, const Real6& high) {
  if (low.IsZero()) return std::string("Geldige ") + direction + kValidBands;
  return std::string("Voor ") + direction + " ligt deze tussen " + FormatFreq(low) + " MHz en " +
         FormatFreq(high) + " MHz.";
}

}  // namespace

void ClearBandLimits() { BandLimits = BandLimitsRecord{}; }

bool CheckBand(const Real6& frequency, bool receive) {
  if (frequency.IsZero()) return true;
  if (BandCheckOff) return true;
  Real6& low = receive ? BandLimits.RxLow : BandLimits.TxLow;
  Real6& high = receive ? BandLimits.RxHigh : BandLimits.TxHigh;
  if (low.IsZero()) {
    if (const std::optional<Band> band = PickBand(frequency)) {
      low = Real6FromInt(band->low);
      high = Real6FromInt(band->high);
    }
  }
  // Once a band is picked its edges count as inside; with none picked both
  // limits are 0 and every non-zero frequency is refused.
  return !(frequency < low || frequency > high);
}

void ShowBandHelp() {
  for (int hz = 100; hz <= 1000; ++hz) Sound(hz);
  NoSound();

  ScreenX = WhereX();
  ScreenY = WhereY();
  SaveScreen();
  ClearWindow();
  SetCursor(CursorHidden);
  DrawFrame(4, 2, 70, 15, "Helpscherm");

  SetWindow(1, 1, 79, 24);
  GoToXY(8, 12);
  Write("De ingevoerde frequentie valt buiten de beschikbare band.");
  GoToXY(8, 14);
  Write(LimitsLine("RX", BandLimits.RxLow, BandLimits.RxHigh));
  GoToXY(8, 16);
  Write(LimitsLine("TX", BandLimits.TxLow, BandLimits.TxHigh));
  GoToXY(28, 18);
  Write("Druk een toets");

  // One byte only: the scan code of an extended key is left for the field.
  ReadKey();

  RestoreScreen();
  SetWindow(3, 6, 76, 23);
  SetCursor(CursorNormal);
  GoToXY(ScreenX, ScreenY);
  SetTextColour(2);
}
