// The "+" and "-" keys of the entry screen: a cell takes the value of the
// same column in the previous channel, plus or minus a step in kHz.
#pragma once

#include <string>

#include "channels/real6.h"

enum class EntryColumn { Transmit, Receive };
enum class StepDirection { Up, Down };

// Asks the step size first while StepSize (kHz) is 0, and keeps what was
// typed in it. Channel 0 has no previous channel: its cell stays as it is.
void StepFrequency(int channel, StepDirection direction, EntryColumn column, Real6& StepSize);

// The step size typed on a line: blanks in front skipped, the number runs up
// to the next blank and the rest is dropped. False when there is no number
// on the line, or what stands there is not one.
bool ParseStepSize(const std::string& line, Real6& value);
