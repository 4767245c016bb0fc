// Where the program finds its game, in the program: the debug side file
// beside the package (the package's name ending in .vxdebug) is read with it,
// for the remote debugger; and a game file that is not in its folder is found
// in the save area a game that started this one handed over.
#include <fstream>

#include "runner/app/package_loader.h"
#include "runner/audio/legacy_sound.h"
#include "runner/core/function_table.h"
#include "runner/core/stream.h"
#include "runner/files/paths.h"
#include "runner/shell/command_line.h"
#include "runner/vm/vm_lifetime.h"
#include "tests/packer/package_test_util.h"
#include "tests/support/program_test.h"

namespace {

// A game of one empty room.
package::Game OneRoomGame(const char* name) {
  package::Game game = programrun::NamedGame(name);
  package::Room room;
  room.name = std::string("rm_") + name;
  game.rooms = {room};
  return game;
}

class ProgramGameFile : public ProgramTest {
 protected:
  // Starts a one-room game from a package in the test's folder and makes its
  // save area; the save area's path, or an empty one when the game did not
  // start or has no save area.
  std::filesystem::path StartWithSaveArea(const char* name) {
    StartProgram(OneRoomGame(name), nullptr);
    if (HasFatalFailure()) return {};
    std::filesystem::path save = SavePrePend_Cached();
    if (!save.empty()) std::filesystem::create_directories(save);
    return save;
  }
};

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(ProgramGameFile, TheDebugSideFileBesideThePackageIsRead) {
  const package::Game game = OneRoomGame("side_file");
  const std::filesystem::path package = folder_.root / "game.win";
  ASSERT_EQ(programrun::WritePackageFile(game, package), "");
  pkgtest::FormBuilder side;
  side.Chunk("DBGI", {2, 100, 200});
  const std::vector<uint32_t> names = side.Strings({"inst_door", "inst_guard"});
  // Entries that name no string (none, past the file's end) go to the
  // debugger as "<null>".
  side.Chunk("INST", {4, names[0], 0, names[1], 0x7FFFFFF0u});
  side.Chunk("SCPT", {1, 40});
  WriteFile(folder_.root / "game.vxdebug", side.Finish());
  ASSERT_TRUE(programrun::Start("side_file", package.string(), nullptr));
  const package::DebugInfo* info = PackageLoader_DebugInfo();
  ASSERT_NE(info, nullptr) << "the side file was not read";
  EXPECT_EQ(info->lines.count, 2u);
  EXPECT_EQ(info->instances.count, 4u);
  EXPECT_EQ(info->scripts.count, 1u);
  // The names the debugger's game-structure report gives the placed instances.
  EXPECT_EQ(g_VMProcess.debugInstanceNames, (std::vector<std::string>{"inst_door", "", "inst_guard", ""}));
  programrun::Stop();

  // Without one there are no tables and no names.
  std::filesystem::remove(folder_.root / "game.vxdebug");
  ASSERT_TRUE(programrun::Start("side_file", package.string(), nullptr));
  EXPECT_EQ(PackageLoader_DebugInfo(), nullptr);
  EXPECT_TRUE(g_VMProcess.debugInstanceNames.empty());
  programrun::Stop();
}

TEST_F(ProgramGameFile, AGameNotInItsFolderIsFoundInTheSaveAreaHandedOver) {
  const package::Game game = OneRoomGame("child_game");
  const std::filesystem::path save = folder_.root / "handed_over";
  std::filesystem::create_directories(save);
  ASSERT_EQ(programrun::WritePackageFile(game, save / "child_game_file.win"), "");
  // Named beside the current folder, where it is not.
  const std::string named = files::CurrentFolder() + "child_game_file.win";
  ASSERT_FALSE(std::filesystem::exists(named));
  SavePrePend_Set(save.string() + "/");
  const bool started = programrun::Start("child_game", named, nullptr);
  SavePrePend_Set(std::string());
  ASSERT_TRUE(started);
  EXPECT_EQ(g_Options.gamePath, (save / "child_game_file.win").string());
  EXPECT_EQ(GetGameDirectory(), save.string() + "/") << "the game's folder is the one it was found in";
  programrun::Stop();
}

// A stream loads a file the game names from the save area when it is there,
// else from the game's folder.
TEST_F(ProgramGameFile, StreamsLoadFromTheSaveAreaThenTheGameFolder) {
  const std::filesystem::path save = StartWithSaveArea("streams");
  ASSERT_FALSE(save.empty());
  WriteFile(save / "stream.dat", {'H', 'D', 's', 'a', 'v', 'e'});
  WriteFile(folder_.root / "stream.dat", {'H', 'D', 'g', 'a', 'm', 'e'});
  CStream s(0);
  ASSERT_TRUE(s.LoadFromFile("stream.dat", 2));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.GetData()), static_cast<size_t>(s.GetSize())), "save");
  std::filesystem::remove(save / "stream.dat");
  ASSERT_TRUE(s.LoadFromFile("stream.dat", 2));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.GetData()), static_cast<size_t>(s.GetSize())), "game");
  std::filesystem::remove(folder_.root / "stream.dat");
  EXPECT_FALSE(s.LoadFromFile("stream.dat", 2));
  EXPECT_EQ(s.GetSize(), 0);
  StopProgram();
}

// A sound added from a file takes the save area's file when there is one,
// else the game folder's, and keeps the whole file in its stream.
TEST_F(ProgramGameFile, SoundsAddedFromFilesComeFromTheSaveAreaThenTheGameFolder) {
  const std::filesystem::path save = StartWithSaveArea("sounds");
  ASSERT_FALSE(save.empty());
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("sound_add", &id));
  const auto add = [&](const char* name) {
    RValue args[3] = {MakeUndefined(), MakeReal(0), MakeReal(0)};
    RValue_SetString(&args[0], name);
    RValue result = MakeUndefined();
    Function_Entry(id)->routine(&result, nullptr, nullptr, 3, args);
    RValue_Release(&args[0]);
    return result.kind == KIND_REAL ? static_cast<int32_t>(result.real) : -2;
  };
  const auto held = [](int32_t index) {
    const CSound* s = Sound_Data(index);
    if (!s || !s->stream || !s->stream->GetData()) return std::string();
    return std::string(reinterpret_cast<const char*>(s->stream->GetData()), static_cast<size_t>(s->stream->GetSize()));
  };
  WriteFile(save / "only_saved.wav", {'s', 'a', 'v', 'e', 'd'});
  const int32_t saved = add("only_saved.wav");
  ASSERT_GE(saved, 0) << "a file only the save area holds is found";
  EXPECT_EQ(held(saved), "saved");
  WriteFile(save / "both.wav", {'s', 'a', 'v', 'e'});
  WriteFile(folder_.root / "both.wav", {'g', 'a', 'm', 'e', '!'});
  EXPECT_EQ(held(add("both.wav")), "save");
  std::filesystem::remove(save / "both.wav");
  EXPECT_EQ(held(add("both.wav")), "game!");
  EXPECT_EQ(add("nowhere.wav"), -1);
  StopProgram();
}

}  // namespace
