// Why a system call failed, in the program's own words: for the tool's
// messages and the printers' reasons alike.
#pragma once

#include <string>

std::string ErrorText(int error);
