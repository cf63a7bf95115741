// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Errors as values: a Result<T> holds either a T or an Error with a message a person can act on.
// A failure is returned as `return Error{ErrorCode::Damaged, "..."};`.
// (A small stand-in for std::expected, which the clang used for fuzzing cannot compile here.)
//
// Who names the file: the code that opens a file by its path (or holds bytes under a label)
// puts that name in front of every message about the file, then ": " and the reason, e.g.
// "data/字库.mdb: wrong database password" (app/ writes the name in double quotes). Code that is
// handed bytes, text or an open file (a decoder, the writer's write_database, a parser) names no
// file: its caller, which knows the file, puts the name in front. A message that already begins
// with the name is passed on as it is, never named twice.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace velkaro {

// One list for the whole program, grouped by who raises each code.
enum class ErrorCode {
  // Any layer, about a file it was given by name.
  FileMissing,     // the file does not exist
  FileUnreadable,  // it exists but cannot be read (permissions, I/O error)
  IsFolder,        // a folder where a file is expected
  NotRegularFile,  // a FIFO, device or socket where a file is expected; never opened to read
  WriteFailed,     // an output file or standard output could not be written
  InvalidInput,    // input that breaks a rule: a writer's or a tool's input, a setting, a value

  // The Jet reader and the store (dictionary/).
  NotADatabase,        // not a Jet database at all
  UnsupportedVersion,  // a Jet 3, ACE/accdb or MSISAM file
  WrongPassword,       // the database password does not match (or none was given)
  TableMissing,        // the table is not in the catalog
  FieldMissing,        // a required column is not in the table
  Damaged,             // the file is a Jet 4 database but its structure is broken
  NullValue,           // a Null field value where a text is needed

  // The program (app/).
  ModuleUnusable,   // a module of the program (help viewer, player) cannot be loaded or is wrong
  NoUrlHandler,     // no program that opens web addresses is installed
  HelpFileDamaged,  // the help file is no readable compiled help file, or a part cannot be read
  HelpPageMissing,  // the help file holds no page or picture of that name
};

struct Error {
  ErrorCode code;
  std::string message;  // UTF-8, complete sentence fragment naming what is wrong and where
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}        // NOLINT: implicit
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}    // NOLINT

  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & { assert(has_value()); return std::get<0>(state_); }
  const T& value() const& { assert(has_value()); return std::get<0>(state_); }
  T&& value() && { assert(has_value()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { assert(!has_value()); return std::get<1>(state_); }
  Error&& error() && { assert(!has_value()); return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

// Result of an operation that yields nothing on success.
struct Done {};
using Status = Result<Done>;

}  // namespace velkaro
