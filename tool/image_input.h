// EPROM dumps named on the command line, for every command that reads an
// image back (sum, decode, verify).
#pragma once

#include <string>

#include "core/dump/eprom_dump.h"
#include "core/image/eprom_image.h"
#include "tool/command.h"
#include "tool/tool_args.h"

// A dump in any format the dump reader knows; format "" finds it from the
// content. False after a message naming the file, and the line where one
// line is at fault.
bool ReadDumpFile(const std::string& path, std::string_view format, EpromDump& dump);

// The value of --format, one of the dump formats, or "" when not given;
// false after a usage message.
bool DumpFormatOption(const ToolCommand& command, const ToolArgs& parsed, std::string& format);
