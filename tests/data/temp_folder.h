// A scratch folder per test and process (ctest runs tests side by side).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runner/files/paths.h"

inline std::filesystem::path UniqueTempFolder() {
  const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  return std::filesystem::path(::testing::TempDir()) / (std::string(test) + "_" + std::to_string(::getpid()));
}

// Points the save area and the game's folder at two folders (with their
// trailing '/').
inline void UseFolders(const std::filesystem::path& save, const std::filesystem::path& game) {
  files::Folders f;
  f.save = save.string() + "/";
  f.game = game.string() + "/";
  files::SetFolders(f);
}
