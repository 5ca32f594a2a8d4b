// The test-channel files of the commands that build an image, found and
// read as F5 finds and reads them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "core/files/dos_names.h"
#include "core/freq/channel_list.h"
#include "core/image/eprom_image.h"
#include "tool/tool_args.h"

// The test-channel files the table needs, read from dir and found whatever
// the case of their names, as F5 finds them. As F5 a file that may not be
// written is not used: the two programs make the same image of the same
// files.
struct TestFileSet {
  TestChannelFiles files;
  std::array<std::string, TestFileCount> paths;     // as shown in messages
  std::array<std::string, TestFileCount> problems;  // why a needed file gave nothing
  std::array<bool, TestFileCount> unused{};         // there, but F5 would not use it
};
TestFileSet ReadTestFiles(const std::string& dir, const ChannelTableRecord& table,
                          FolderIndex& folders);

// The message for the direction whose test-channel file gave nothing, as
// (file, text); none when every needed file was packed.
std::optional<std::pair<std::string, std::string>> TestFileWarning(const EpromBuild& build,
                                                                   const TestFileSet& tests,
                                                                   const std::string& list);

// --test-dir=MAP of the commands that build an image, with help.
ToolOption TestDirOption(std::optional<std::string>& target,
                         const char* help =
                             "waar VHF1TEST.KM3, VHF2TEST.KM3 en UHFTEST.KM3 staan\n"
                             "(standaard de huidige map)");
