// Folders that cannot be read to their end, as readdir fails on a 32-bit
// system without large-file support where inode numbers or offsets take 64
// bits (EOVERFLOW): each folder gives its first entry, then the error. While
// it lives, every folder listing of the program goes so.
#pragma once

#include <dirent.h>

#include <cerrno>
#include <map>

#include "core/files/dos_names.h"

class FailingFolderReads {
 public:
  FailingFolderReads() { SetFolderEntryReader(&Read); }
  ~FailingFolderReads() {
    SetFolderEntryReader(nullptr);
    Given().clear();
  }
  FailingFolderReads(const FailingFolderReads&) = delete;
  FailingFolderReads& operator=(const FailingFolderReads&) = delete;

 private:
  static std::map<DIR*, int>& Given() {
    static std::map<DIR*, int> given;
    return given;
  }
  static dirent* Read(DIR* stream) {
    if (Given()[stream]++ == 0) return readdir(stream);
    errno = EOVERFLOW;
    return nullptr;
  }
};
