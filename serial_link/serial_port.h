// The serial port to the programmer: noted at start-up, opened only while a
// transfer runs, bytes sent with the CTS handshake and every wait bounded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class LinkStatus {
  PortUnavailable,  // the port could not be opened
  NoResponse,       // a wait ran out, or the device failed mid-transfer
};

// Thrown by the operations below; the output menu reports it and offers
// its choices again.
struct LinkFailure {
  LinkStatus status;
};

// Takes note of the first serial port at start-up; the port itself is
// opened only while a transfer runs.
void InitSerialPort();

// The device noted at start-up, as the messages name it.
const std::string& SerialPortName();

// Opens the port named at start-up: 9600 8N1 raw, DTR and RTS raised. The
// operations below use the port it opened; on a closed port they fail as a
// programmer that does not respond.
void OpenSerialPort();
// Waits until the last byte has left the port; throws like SendText when
// nothing moves within the bound.
void DrainSerialPort();
// Lets what is queued leave, within the bound, then drops the modem lines
// and frees the port; nothing when it is not open.
void CloseSerialPort();
// Each byte once CTS is set and the transmitter is idle; cut at 80 characters.
void SendText(std::string_view text);

// For the programmer dialogue; like SendText they throw LinkFailure.
bool ReceivedByteWaiting();
std::uint8_t TakeReceivedByte();
// Frees the port and throws LinkFailure{NoResponse}.
[[noreturn]] void AbandonTransfer();
