// The "+" and "-" keys of the entry screen: a cell takes the value of the
// same column in the previous channel, plus or minus a step in kHz.
#pragma once

#include "core/freq/real6.h"

enum class EntryColumn { Transmit, Receive };
enum class StepDirection { Up, Down };

// Asks the step size first while StepSize (kHz) is 0, and keeps what was
// typed in it. Channel 0 has no previous channel: its cell stays as it is.
void StepFrequency(int channel, StepDirection direction, EntryColumn column, Real6& StepSize);
