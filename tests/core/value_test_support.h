// Shared fixture of the value tests: captures runtime errors instead of
// ending the process, and checks that the memory manager's counters fall
// back to where the test started.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/core/value.h"
#include "runner/core/core_host.h"

class ValueTest : public ::testing::Test {
 protected:
  static std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
  }
  static void Report(const char* text, bool) { Errors().emplace_back(text); }
  static void NoExit(int) {}

  void SetUp() override {
    Errors().clear();
    Core_InstallHost({.reportError = &Report, .exitProcess = &NoExit});
    bytesAtStart = MemoryManager::BytesInUse();
    blocksAtStart = MemoryManager::LiveBlocks();
  }
  void TearDown() override { Core_InstallHost({}); }
  void ExpectMemoryBack() {
    EXPECT_EQ(MemoryManager::BytesInUse(), bytesAtStart);
    EXPECT_EQ(MemoryManager::LiveBlocks(), blocksAtStart);
  }

  static int32_t Idx(int32_t row, int32_t column) { return row * ARRAY_ROW_STRIDE + column; }

  uint32_t bytesAtStart = 0;
  uint32_t blocksAtStart = 0;
};
