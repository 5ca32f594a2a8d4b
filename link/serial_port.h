#pragma once

// Takes note of the first serial port at start-up; the port itself is
// opened only while a transfer runs.
void InitSerialPort();
