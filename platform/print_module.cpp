/*
 * Finds the print module on disk, opens it, checks it and hands out its table of functions. The
 * table is stored only after every check has passed, and later calls return that same one. A
 * failure stores nothing but its reason, so the next call searches afresh.
 */
#include "platform/print_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

namespace platform {

namespace {

constexpr const char* kModuleName = "km3712-print.so";

PrintModule loaded{};
bool isLoaded = false;
std::string problem;

std::string ExecutableDir() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink writes no closing zero, so the string is built from the length it returned.
  if (n <= 0) return {};
  std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

template <typename Fn>
bool Bind(void* handle, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(dlsym(handle, name));
  if (out == nullptr) problem = std::string(name) + " ontbreekt in de printmodule";
  return out != nullptr;
}

}  // namespace

const PrintModule* LoadPrintModule() {
  if (isLoaded) return &loaded;
  const std::string dir = ExecutableDir();
  if (dir.empty()) {
    problem = "de map van het programma is onbekend";
    return nullptr;
  }
  // Emptied so that a reason from an earlier call cannot pass for one of this call in the version
  // check below.
  problem.clear();
  void* handle = nullptr;
  for (const std::string& path :
       {dir + "/" + kModuleName, dir + "/../" KM_PRINT_MODULE_SUBDIR "/" + kModuleName}) {
    // An absent file moves the search to the next folder. One that is there but does not open ends
    // it, so that its own error is reported.
    if (access(path.c_str(), F_OK) != 0) continue;
    // Every symbol bound now: a library missing shows here, not halfway
    // through a job.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      problem = "de printmodule laadt niet: " + std::string(why != nullptr ? why : path.c_str());
      return nullptr;
    }
    break;
  }
  if (handle == nullptr) {
    problem = std::string("de printmodule ") + kModuleName + " ontbreekt";
    return nullptr;
  }
  KmPrintAbiFn abi = nullptr;
  PrintModule module{};
  // The order matters: the version is compared before the other symbols are looked up. Bind leaves
  // a reason when a symbol is missing, so an empty one afterwards means that the version differed.
  if (!Bind(handle, KM_PRINT_SYMBOL_ABI, abi) || abi() != KM_PRINT_ABI_VERSION ||
      !Bind(handle, KM_PRINT_SYMBOL_QUERY, module.query) ||
      !Bind(handle, KM_PRINT_SYMBOL_SEND, module.send) ||
      !Bind(handle, KM_PRINT_SYMBOL_PAPER, module.systemPaper) ||
      !Bind(handle, KM_PRINT_SYMBOL_PDF, module.makePdf) ||
      !Bind(handle, KM_PRINT_SYMBOL_FREE, module.free)) {
    if (problem.empty()) problem = "de printmodule is van een andere versie";
    dlclose(handle);
    return nullptr;
  }
  loaded = module;
  isLoaded = true;
  return &loaded;
}

bool PrintModuleLoadable() { return true; }

const std::string& PrintModuleProblem() { return problem; }

}  // namespace platform
