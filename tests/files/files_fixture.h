// A private game folder, save area and current folder for file tests, so no
// test touches the real home folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "runner/files/paths.h"

// Each test gets a fresh temporary tree: SetUp points the file layer at it and makes its game
// folder current, and TearDown undoes both before deleting it. A derived fixture that overrides
// either must still call it.
class FilesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/velmorant_files_XXXXXX";
    root = mkdtemp(pattern);
    // Tests append names directly, so the trailing slash must stay.
    game = root + "/game/";
    save = root + "/save/mygame/";
    ASSERT_TRUE(Directory_CreatePath(game));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd = cwd;
    ASSERT_EQ(chdir(game.c_str()), 0);
    files::SetFolders({game, game, save});
    LoadSave_WhitelistClear();
  }
  void TearDown() override {
    // Leaves the tree before it is deleted; otherwise the next test's getcwd would fail.
    ASSERT_EQ(chdir(oldCwd.c_str()), 0);
    files::SetFolders({});
    LoadSave_WhitelistClear();
    Directory_Delete(root);
  }
  static void WriteRaw(const std::string& path, const std::string& bytes) {
    File_CreateDirectoryFor(path);
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string root, game, save, oldCwd;
};
