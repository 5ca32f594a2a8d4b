#pragma once

#include <cstdint>
#include <string>

// Takes note of the first serial port at start-up; the port itself is
// opened only while a transfer runs.
void InitSerialPort();

// The device noted at start-up, as the messages name it.
const std::string& SerialPortName();

// For the programmer dialogue; like SendText they throw LinkFailure.
bool ReceivedByteWaiting();
std::uint8_t TakeReceivedByte();
// Frees the port and throws LinkFailure{NoResponse}.
[[noreturn]] void AbandonTransfer();
