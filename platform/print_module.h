// The print module (km3712-print.so), loaded at the first printout that
// needs it and kept for the rest of the run. Neither program links the
// print libraries: a module or library that is missing is a printout that
// fails, never a program that does not start.
#pragma once

#include <string>

#include "platform/print_module_abi.h"

namespace platform {

struct PrintModule {
  KmCupsQueryFn query;
  KmCupsSendFn send;
  KmSystemPaperFn systemPaper;
  KmMakePdfFn makePdf;
  KmFreeFn free;
};

// nullptr when the module cannot be loaded (not there, a library it needs
// missing, another version); then the next call tries again. The module is
// looked for beside the executable (a build tree), then in the libexec
// folder of the installation the executable belongs to.
const PrintModule* LoadPrintModule();

// False where the program cannot load modules at all (a static program).
bool PrintModuleLoadable();

// Why the last load failed, in Dutch.
const std::string& PrintModuleProblem();

// The hooks that let the module's waits give up on a request to stop
// (printer.cpp, beside the waits they call).
const KmPrintHooks& PrintHooks();

}  // namespace platform
