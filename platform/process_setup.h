// What the process must be sure of before anything else runs.
#pragma once

namespace platform {

// Descriptors 0, 1 and 2 exist (on /dev/null where they were closed), so
// that no file the program opens later takes the place of standard input,
// output or error; and a write beyond the file-size limit fails with EFBIG,
// which the screens report, instead of ending the program on the spot.
void PrepareProcess();

}  // namespace platform
