/*
 * Runs the whole start-up through Runner_Main on small packages written to a temporary folder, and
 * judges each run by its exit code and the debug log it leaves. The fixture puts in a graphics
 * init that only records the window size and makes the package loader the program's loader, then
 * undoes both in TearDown. A test writes its package, sets a code descriptor if it needs one,
 * calls Run and then reads debug.log. The descriptor is not part of the fixture's clean-up, so a
 * test that sets one clears it itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/variables.h"
#include "runner/shell/command_line.h"
#include "runner/app/package_loader.h"
#include "runner/core/graphics_interface.h"
#include "runner/shell/startup.h"
#include "tools/packer/package_writer.h"
#include "runner/shell/program.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string. A check that a line is absent would then
// pass, so the tests pair it with one for a line that must be present.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// SetUp does not reset these: they mean something only after a run that reached RecordInit.
int g_windowW = 0, g_windowH = 0;
bool RecordInit(int w, int h, uint32_t, std::string*) {
  g_windowW = w;
  g_windowH = h;
  return true;
}

class PackageStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; tests of one process share
    // the folder, hence the removal first.
    dir = fs::path(::testing::TempDir()) / ("pkgstart_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("XDG_DATA_HOME", (dir / "data").string().c_str(), 1);
    g_Options = RunnerOptions{};
    SavePrePend_Set("");
    saved = g_Console.settings;
    // Only the life group is replaced, and of it only init is set.
    GraphicsInterface gfx = savedGraphics;
    gfx.life = {};
    gfx.life.init = RecordInit;
    Graphics_Install(gfx);
    ProgramInterface program;
    program.loader = &PackageGameLoader();
    Runner_InstallProgram(program);
  }
  void TearDown() override {
    Graphics_Install(savedGraphics);
    Runner_InstallProgram({});
    g_Console.settings = saved;
    g_Options = RunnerOptions{};
    SavePrePend_Set("");
    fs::remove_all(dir);
  }
  // The names and the window size are set over whatever extra holds, so the tests can count on
  // TinyGame and 320x240.
  fs::path WriteTinyPackage(const package::Game& extra = {}) {
    package::Game game = extra;
    game.header.gameName = "TinyGame";
    game.header.displayName = "Tiny";
    game.header.windowWidth = 320;
    game.header.windowHeight = 240;
    packer::WriteResult written = packer::WritePackage(game);
    EXPECT_TRUE(written.ok()) << written.error;
    fs::path file = dir / "tiny.win";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Run opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(written.bytes.data()),
                                                 static_cast<std::streamsize>(written.bytes.size()));
    return file;
  }
  int Run(const std::string& game) {
    std::vector<std::string> args{"velmorant", "-game", game, "-headless", "-debugoutput", (dir / "debug.log").string()};
    std::vector<char*> argv;
    // argv points into the strings of args, which must not change or go away before Runner_Main
    // returns.
    for (auto& a : args) argv.push_back(a.data());
    return Runner_Main(static_cast<int>(argv.size()), argv.data());
  }
  const GraphicsInterface savedGraphics = Graphics();
  fs::path dir;
  ConsoleSettings saved;
};

// The lines must appear in this order (other lines may come between them).
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nlog:\n" << log;
    // The next search starts past this match, so a line listed twice must occur twice: "Fini\n"
    // found at 10 moves the start to 15.
    at = found + line.size();
  }
}

TEST_F(PackageStartTest, TinyPackageStartsUpToThePreparation) {
  fs::path file = WriteTinyPackage();
  // The resource lists are not part of this build, so preparation reports
  // that and the run fails instead of starting an empty game.
  EXPECT_EQ(Run(file.string()), 1);
  ExpectInOrder(ReadFile(dir / "debug.log"),
                {"Vexo Games Runner v1.0(999)[r32908]", "RunnerLoadGame: " + file.string() + "\n",
                 "Get Resolution\n", "InitKSCFunctions\n", "HighScore..Game..", "Fini\n",
                 "SavePrePend = " + (dir / "data").string() + "/TinyGame/\n", "Create Window\n", "Init Graphics\n",
                 "IO Init\n", "Do The Work\n", "PrepareGame()\n"});
  EXPECT_EQ(g_windowW, 320);
  EXPECT_EQ(g_windowH, 240);
}

TEST_F(PackageStartTest, MissingOrMalformedPackageFails) {
  EXPECT_EQ(Run((dir / "none.win").string()), 1);
  std::ofstream(dir / "bad.win") << "FORM not really";
  EXPECT_EQ(Run((dir / "bad.win").string()), 1);
  const std::string log = ReadFile(dir / "debug.log");
  EXPECT_NE(log.find("Failed to load the game\n"), std::string::npos);
  // A good start logs this line after loading, so its absence shows that the run stopped there.
  EXPECT_EQ(log.find("Create Window"), std::string::npos);
}

// The compiled code is bound after the chunk pass: a link that does not bind
// stops the start-up before the game is prepared, and the error names it.
TEST_F(PackageStartTest, CompiledCodeLinksBindOrStopTheStartUpNamingTheLink) {
  VarLink score{"score", kLinkUnbound, 0};
  FuncLink missing{"no_such_routine", kLinkUnbound};
  // A null pointer ends each link list; an empty list is that null alone.
  VarLink* vars[] = {&score, nullptr};
  FuncLink* noFuncs[] = {nullptr};
  FuncLink* badFuncs[] = {&missing, nullptr};
  fs::path file = WriteTinyPackage();

  CodeLinkDescriptor good{nullptr, 0, 1, 1, 0, vars, noFuncs, nullptr};
  Runner_SetCodeDescriptor(&good);
  // The exit code is left unchecked because a run that reaches the preparation fails too; the log
  // tells the difference.
  Run(file.string());
  std::string log = ReadFile(dir / "debug.log");
  // The only variable link takes the first game variable id.
  EXPECT_EQ(score.id, kGameVariableIdBase);
  EXPECT_EQ(log.find("Start-up error"), std::string::npos) << log;
  EXPECT_NE(log.find("PrepareGame()\n"), std::string::npos);

  CodeLinkDescriptor bad{nullptr, 0, 1, 1, 0, vars, badFuncs, nullptr};
  Runner_SetCodeDescriptor(&bad);
  // Lines of the first run, PrepareGame() among them, must not reach the checks below.
  fs::remove(dir / "debug.log");
  EXPECT_EQ(Run(file.string()), 1);
  // The descriptor points at locals of this test, so it is cleared before they go out of scope.
  Runner_SetCodeDescriptor(nullptr);
  log = ReadFile(dir / "debug.log");
  EXPECT_NE(log.find("Start-up error: compiled code: built-in function 'no_such_routine' is not registered\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("PrepareGame()\n"), std::string::npos);
}

void NoEvent(CInstance*, CInstance*) {}

// A package whose code indices name the wrong kind of compiled code (built
// with another script table) is refused before anything runs.
TEST_F(PackageStartTest, CodeIndicesMustNameCodeOfTheirKind) {
  VarLink* noVars[] = {nullptr};
  FuncLink* noFuncs[] = {nullptr};
  ScriptLink table[] = {{"ksc_Object_obj_a_Create_0", nullptr, NoEvent}};
  CodeLinkDescriptor code{nullptr, 0, 0, 0, 1, noVars, noFuncs, table};
  package::Game game;
  // Code index 0 selects table[0], whose name is that of an object's Create event.
  game.scripts.emplace_back(package::Script{"scr_a", 0});
  fs::path file = WriteTinyPackage(game);
  Runner_SetCodeDescriptor(&code);
  EXPECT_EQ(Run(file.string()), 1);
  Runner_SetCodeDescriptor(nullptr);
  const std::string log = ReadFile(dir / "debug.log");
  EXPECT_NE(log.find("Start-up error: compiled code: script scr_a: code index 0 names 'ksc_Object_obj_a_Create_0', "
                     "which is not a script\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("PrepareGame()\n"), std::string::npos);
}

}  // namespace
