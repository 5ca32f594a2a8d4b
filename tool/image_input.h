// EPROM dumps named on the command line, for every command that reads an
// image back (sum, decode, verify).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/dump/eprom_dump.h"
#include "core/files/dos_names.h"
#include "core/freq/channel_list.h"
#include "core/image/eprom_image.h"
#include "tool/command.h"
#include "tool/tool_args.h"

// A dump in any format the dump reader knows; format "" finds it from the
// content. False after a message naming the file, and the line where one
// line is at fault; the dump's warning, where it has one, is said too.
bool ReadDumpFile(const std::string& path, std::string_view format, EpromDump& dump);

// "N bytes van het beeld staan niet in het bestand; gelezen als FFh": said
// of a dump that does not hold the whole image.
std::string AbsentBytesText(int absent);

// A list file or a dump, each named on the command line: a name ending in
// .km3 is a list; other content a dump in format ("" finds it from the
// content), else, when format is "" and the bytes are binary and whole
// channels, a list. False after a message naming the file.
struct ListOrDump {
  std::optional<ChannelTableRecord> list;
  EpromDump dump;  // when list is empty
};
bool ReadListOrDump(const std::string& path, std::string_view format, ListOrDump& read,
                    FolderIndex& folders);

// --format=FORMAAT of the commands that read a dump: one of the dump
// formats, as the dump reader names them; chosen gets the name.
ToolOption DumpFormatOption(std::optional<std::string_view>& chosen, const char* help);
