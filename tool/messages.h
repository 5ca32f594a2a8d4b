// What km3712-tool says: every message on standard error, starting with the
// file it is about.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/files/error_text.h"
#include "core/freq/real6.h"
#include "tool/command.h"

inline constexpr const char* ToolName = "km3712-tool";

// What messages call the standard streams.
inline constexpr const char* StandardInputName = "standaardinvoer";
inline constexpr const char* StandardOutputName = "standaarduitvoer";

// A file's name as messages print it: the bytes as given, control
// characters escaped (\n, \t, \xHH) so that one message stays one line;
// "-" is standard input.
std::string MessageName(std::string_view path);

// "FILE: text" and a line end on standard error, the file as MessageName
// shows it.
void Report(std::string_view file, std::string_view text);

// "standaarduitvoer: kan niet worden geschreven: reason", said once however
// often standard output fails. Returns ExitNotDone.
int ReportOutputFailure(int error);

// "km3712-tool NAME: text" and the hint to its --help; returns ExitNotDone.
int UsageError(const ToolCommand& command, std::string_view text);

// "1 zendkanaal", "2 zendkanalen": a number with its noun.
std::string CountText(long long n, std::string_view one, std::string_view many);

// "zenden" or "ontvangen", as messages name a direction.
inline const char* DirectionName(bool receive) { return receive ? "ontvangen" : "zenden"; }

// "kanaal 5 zenden 145.5 MHz: ", how a message about one frequency of a
// list starts.
std::string ChannelFreqText(int channel, bool receive, const Real6& freq);

// A slot's eight bytes in hexadecimal, as verify and diff show a word:
// "08 06 02 00 00 0D 07 00".
std::string SlotHex(const std::uint8_t* slot);

// A line on standard output; false when it could not be written (a closed
// pipe, a full disk).
bool PrintLine(std::string_view text);

// Standard output flushed; false after ReportOutputFailure when it could
// not take everything.
bool FlushStandardOutput();
