// EPROM dumps named on the command line, for every command that reads an
// image back (sum, decode, verify).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/dump/eprom_dump.h"
#include "core/image/eprom_image.h"
#include "tool/command.h"
#include "tool/tool_args.h"

// A dump in any format the dump reader knows; format "" finds it from the
// content. False after a message naming the file, and the line where one
// line is at fault.
bool ReadDumpFile(const std::string& path, std::string_view format, EpromDump& dump);

// --format=FORMAAT of the commands that read a dump: one of the dump
// formats, as the dump reader names them; chosen gets the name.
ToolOption DumpFormatOption(std::optional<std::string_view>& chosen, const char* help);
