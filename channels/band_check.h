// One band per direction: the first frequency typed for a direction picks
// its band; later ones must lie inside it.
#pragma once

#include "core/freq/real6.h"

struct BandLimitsRecord {
  Real6 TxLow;  // 0: no transmit band picked yet
  Real6 TxHigh;
  Real6 RxLow;  // 0: no receive band picked yet
  Real6 RxHigh;
};

extern BandLimitsRecord BandLimits;

void ClearBandLimits();
bool CheckBand(const Real6& frequency, bool receive);
// The help screen after a refused entry; returns after one key byte.
void ShowBandHelp();
