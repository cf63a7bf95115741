// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/modules.h"

#include <dlfcn.h>

namespace velkaro::app {

Result<void*> module_function(const std::string& file_name, const std::string& factory) {
  // Called from the program itself, so that its RUNPATH is searched; never closed.
  void* module = dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    return Error{ErrorCode::ModuleUnusable,
                 file_name + ": the module cannot be loaded: " + dlerror()};
  }
  void* function = dlsym(module, factory.c_str());
  if (function == nullptr) {
    return Error{ErrorCode::ModuleUnusable, file_name + ": the module has no " + factory};
  }
  return function;
}

}  // namespace velkaro::app
