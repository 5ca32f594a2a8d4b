// Image files named on the command line, for sum (and whatever else reads
// an image back): one function, so that the reader behind it can change.
#pragma once

#include <string>

#include "progdata/eprom_dump.h"
#include "progdata/eprom_image.h"
#include "progdata/image_file.h"
#include "tool/command.h"
#include "tool/tool_args.h"

// False after a message naming the file.
bool ReadImageFile(const std::string& path, ImageFormat format, EpromBytes& image);

// A dump in any format the dump reader knows; format "" finds it from the
// content. False after a message naming the file, and the line where one
// line is at fault.
bool ReadDumpFile(const std::string& path, std::string_view format, EpromDump& dump);

// The value of --format, one of the dump formats, or "" when not given;
// false after a usage message.
bool DumpFormatOption(const ToolCommand& command, const ToolArgs& parsed, std::string& format);
