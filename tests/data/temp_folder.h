// A scratch folder per test and process (ctest runs tests side by side).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path UniqueTempFolder() {
  const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  return std::filesystem::path(::testing::TempDir()) / (std::string(test) + "_" + std::to_string(::getpid()));
}
