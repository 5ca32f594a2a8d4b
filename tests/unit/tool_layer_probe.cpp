// Built with km3712-tool's include roots only: if this compiles, the tool
// can reach the terminal and the layer test fails.
#include "platform/terminal_host.h"
#include "tool/command.h"
