// A private game folder and save area holding a copy of the test library
// (test_extension.so), a fresh built-in table and external-function table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/services/external.h"
#include "runner/shell/command_line.h"
#include "runner/shell/error_report.h"
#include "runner/app/misc_group.h"
#include "tests/shell/builtin_call.h"
#include "tests/support/temp_save_area.h"

class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() : area("services_test") {}
  void SetUp() override {
    g_Options.noErrorForm = true;
    Error_ClearAborting();
    std::filesystem::copy_file(VELMORANT_TEST_EXTENSION, area.root / "game" / "test_extension.so");
    Function_Free();
    InitMiscFunctions(false);
    External_Clear();
    External_SetCallsOff(false);
  }
  void TearDown() override {
    External_SetCallsOff(false);
    External_Clear();
    Function_Free();
    Error_ClearAborting();
  }
  std::string GamePath(const std::string& name) const { return (area.root / "game" / name).string(); }
  std::string SavePath(const std::string& name) const { return (area.root / "save" / name).string(); }

  TempSaveArea area;
};

// Argument kinds as the bindings take them.
inline std::vector<uint32_t> Reals(int n) { return std::vector<uint32_t>(static_cast<size_t>(n), kExternalReal); }
