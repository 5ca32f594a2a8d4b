// The print module's loader in a static program, which cannot load one:
// every printout that needs the module fails with the reason.
#include <string>

#include "platform/print_module.h"

namespace platform {

namespace {

const std::string kProblem = "dit programma kan de printmodule niet laden";

}  // namespace

const PrintModule* LoadPrintModule() { return nullptr; }

bool PrintModuleLoadable() { return false; }

const std::string& PrintModuleProblem() { return kProblem; }

}  // namespace platform
