// The programmers' start sequences, sent over the serial port.
#pragma once

// Esc, then for the model 201 the "H" probe until it answers and its set-up
// commands; for the series 22 its copy command. Throws LinkFailure as the
// port's operations do.
void StartProgrammer(bool model201);
