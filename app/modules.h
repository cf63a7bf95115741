// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Parts of the program that only some uses need, built as modules and loaded at their first
// use, so that the libraries they link cost nothing at start. A module is found through the
// program's RUNPATH: beside the program where it is installed, in the build tree where it is
// built. It stays loaded until the program ends.

#include <memory>
#include <string>
#include <utility>

#include "base/result.h"

namespace velkaro::app {

// The function `factory` of module `file_name` (e.g. "libvelkaro-help.so"); fails
// (ModuleUnusable) with the loader's reason when the module cannot be loaded or lacks the
// function.
Result<void*> module_function(const std::string& file_name, const std::string& factory);

// A new object from `factory`, a function of the module with C linkage that takes nothing and
// gives a new Interface* (a C-compatible type), which the result then owns.
template <class Interface>
Result<std::unique_ptr<Interface>> make_from_module(const std::string& file_name,
                                                    const std::string& factory) {
  Result<void*> function = module_function(file_name, factory);
  if (!function) return std::move(function).error();
  using Factory = Interface* (*)();
  return std::unique_ptr<Interface>(reinterpret_cast<Factory>(*function)());
}

// An object of `factory` of module `file_name` (as make_from_module), made at its first use and
// kept from then on.
template <class Interface>
class LoadedAtFirstUse {
 public:
  LoadedAtFirstUse(std::string file_name, std::string factory)
      : file_name_(std::move(file_name)), factory_(std::move(factory)) {}

  // The object; the loader's reason while the module cannot be loaded (tried again each time).
  Result<Interface*> get() {
    if (!object_) {
      Result<std::unique_ptr<Interface>> made = make_from_module<Interface>(file_name_, factory_);
      if (!made) return std::move(made).error();
      object_ = std::move(made).value();
    }
    return object_.get();
  }

 private:
  std::string file_name_;
  std::string factory_;
  std::unique_ptr<Interface> object_;
};

}  // namespace velkaro::app
