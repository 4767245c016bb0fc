// A test that runs the program on a package it builds (program_run.h): the
// package is written into a folder of the test's own and the program started
// on it; the teardown ends the run.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_run.h"

class ProgramTest : public ::testing::Test {
 protected:
  // Writes the game's package and starts the program on it with the compiled
  // code of `code`.
  void StartProgram(const package::Game& game, CodeLinkDescriptor* code) {
    const std::string package = (folder_.root / "game.win").string();
    const std::string written = programrun::WritePackageFile(game, package);
    ASSERT_TRUE(written.empty()) << written;
    started_ = true;
    ASSERT_TRUE(programrun::Start(game.header.gameName, package, code));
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
