// A test that runs the program on a package it builds (program_run.h): the
// package is written into a folder of the test's own and the program started
// on it; the teardown ends the run.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "tests/support/program_run.h"

// Calls a built-in routine by name as compiled code does, with real
// arguments and self and other the instance; its result as a real (0 when it
// gives no real).
inline double CallBuiltinWith(const char* name, const std::vector<double>& arguments, CInstance* self) {
  int32_t id = -1;
  if (!Function_Find(name, &id)) {
    ADD_FAILURE() << "no built-in " << name;
    return 0;
  }
  std::vector<RValue> args;
  for (double a : arguments) args.push_back(MakeReal(a));
  RValue result = MakeUndefined();
  Function_Entry(id)->routine(&result, self, self, static_cast<int>(args.size()), args.data());
  const double real = result.kind == KIND_REAL ? result.real : 0;
  RValue_Release(&result);
  return real;
}
inline double CallBuiltin(const char* name, std::initializer_list<double> arguments, CInstance* self) {
  return CallBuiltinWith(name, std::vector<double>(arguments), self);
}

// A built-in variable read as compiled code reads it, as a real (0 when it is
// no real).
inline double ReadBuiltin(const char* name, CInstance* self) {
  const int32_t id = Variable_BuiltIn_Find(name);
  if (id < 0) {
    ADD_FAILURE() << "no built-in variable " << name;
    return 0;
  }
  RValue out = MakeUndefined();
  Variable_GetValue_Direct(self, id, ARRAY_INDEX_NONE, &out);
  const double real = out.kind == KIND_REAL ? out.real : 0;
  RValue_Release(&out);
  return real;
}

class ProgramTest : public ::testing::Test {
 protected:
  // Writes the game's package and starts the program on it with the compiled
  // code of `code`, on a recording device that keeps the frame's draws.
  void StartProgram(const package::Game& game, CodeLinkDescriptor* code) {
    const std::string package = (folder_.root / "game.win").string();
    const std::string written = programrun::WritePackageFile(game, package);
    ASSERT_TRUE(written.empty()) << written;
    started_ = true;
    ASSERT_TRUE(programrun::Start(game.header.gameName, package, code, programrun::KeepingRecorder));
  }
  // Ends the run before the test does.
  void StopProgram() {
    if (started_) programrun::Stop();
    started_ = false;
  }
  void TearDown() override { StopProgram(); }

  programrun::RunFolder folder_{"program_test"};

 private:
  bool started_ = false;
};
