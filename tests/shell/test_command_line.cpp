/*
 * Checks how a command line is split into tokens and read into options, how files with "@" in
 * their names are moved into folders, and how the save folder and game directory are found. The
 * parser writes its results to the globals g_Options and g_Console.settings, so the fixtures reset
 * or restore both around each test. The file moves work on real files in a scratch folder under
 * the temporary directory. The save folder depends on environment variables and is kept once
 * found, so those tests put the variables back and clear the kept value with SavePrePend_Set("").
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/shell/command_line.h"
#include "runner/shell/shell_lifetime.h"

namespace fs = std::filesystem;
using Tokens = std::vector<std::string>;

namespace {

// Options start from their defaults in every test. The console settings are kept and put back as
// well, because -output, -debugoutput and -headless write there and not to g_Options.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Options = RunnerOptions{};
    saved = g_Console.settings;
  }
  void TearDown() override {
    g_Console.settings = saved;
    g_Options = RunnerOptions{};
  }
  ConsoleSettings saved;
};

// A quote switches quoting on or off and is itself dropped, without ending the token, so ab"c d"ef
// is one token. The bytes of the accented letter are negative where char is signed; a plain
// comparison with the space character would wrongly split there.
TEST(CommandLineTokens, SplitsOnControlBytesAndHonoursQuotes) {
  struct Case {
    const char* line;
    Tokens tokens;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t\r\n ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"-game \"C:/My Games/x.win\" -debug", {"-game", "C:/My Games/x.win", "-debug"}},
      {"ab\"c d\"ef", {"abc def"}},  // quotes anywhere in a token
      {"\"\" x", {"", "x"}},         // an empty quoted token is a token
      {"\"open quote runs to end", {"open quote runs to end"}},
      {"caf\xc3\xa9 x", {"caf\xc3\xa9", "x"}},  // UTF-8 bytes are token bytes
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLine_Tokenize(c.line), c.tokens) << "line: " << c.line;
}

// Every option the runner reads and the number of tokens it takes as its
// arguments, in the order they are matched. An option that took one token
// too many would swallow the next option; one too few would leave its
// argument to be read as an option.
TEST_F(CommandLineTest, EachOptionTakesItsArguments) {
  struct Option {
    const char* token;
    int arguments;
  };
  const Option options[] = {
      {"-debug", 0},        {"-trace", 0},        {"-ext", 0},
      {"-noerrors", 0},     {"-oldexec", 0},      {"-noaudio", 0},
      {"-inawindow", 0},    {"-game", 1},         {"-exit", 1},
      {"-dir", 1},          {"-record", 1},       {"-steam", 0},
      {"-software", 0},     {"-intel", 0},        {"-audiodebug", 0},
      {"-networkdebug", 0}, {"-vanillaGFX", 0},   {"-playback", 1},
      {"-output", 1},       {"-debugoutput", 1},  {"-headless", 0},
      {"-profiledump", 2},  {"kwplayer://x/", 0}, {"-sleepmargin", 1},
      {"-multivb", 0},      {"-novb", 0},         {"-compresstextures", 0},
      {"-manualvsync", 0},
  };
  for (const Option& option : options) {
    // -inawindow after k filler tokens is read as an option once k covers
    // the arguments, and swallowed as an argument before.
    for (int k = 0; k <= option.arguments; ++k) {
      // For -profiledump, which takes two arguments, k = 0 makes -inawindow the file name and k =
      // 1 makes it the interval. Only at k = 2 is it read as an option and forceWindow set.
      g_Options = RunnerOptions{};
      Tokens tokens{"prog", option.token};
      // The filler serves as a file name and as a number, and does not match any option when it is
      // left over.
      for (int i = 0; i < k; ++i) tokens.emplace_back("7");
      tokens.emplace_back("-inawindow");
      CommandLine_Parse(tokens);
      // When the option under test is -inawindow itself, it sets the flag whatever follows, hence
      // the second condition.
      EXPECT_EQ(g_Options.forceWindow, k == option.arguments || std::string(option.token) == "-inawindow")
          << option.token << " followed by " << k << " tokens";
      EXPECT_EQ(CommandLine_ParameterCount(), static_cast<int>(tokens.size()));
    }
  }
}

// None of these options takes an argument, so all can stand in one line: the program and 15
// options make 16 parameters. Two of them work by turning off a flag that is on by default,
// showErrorForm and newCodeExecution.
TEST_F(CommandLineTest, OptionsTable) {
  CommandLine_Parse({"prog", "-noerrors", "-oldexec", "-noaudio", "-inawindow", "-trace", "-ext", "-steam", "-software",
                     "-intel", "-audiodebug", "-networkdebug", "-vanillaGFX", "-compresstextures", "-manualvsync",
                     "-novb"});
  const RunnerOptions& o = g_Options;
  EXPECT_FALSE(o.showErrorForm);
  EXPECT_FALSE(o.newCodeExecution);
  EXPECT_TRUE(o.audioOff && o.forceWindow && o.trace && o.externalCallsOff && o.steamMode);
  EXPECT_TRUE(o.softwareVertexProcessing && o.manualClears && o.batchFlushWorkaround);
  // An exact comparison, not a bit test: -debug would give the value 2 here, and it is not on this
  // line.
  EXPECT_EQ(o.overlayFlags, 16u);
  EXPECT_TRUE(o.networkDebug && o.vanillaGraphics && o.compressTextures && o.manualVsync);
  EXPECT_TRUE(o.noVertexBuffers && o.vertexBufferMethodSet);
  EXPECT_EQ(CommandLine_ParameterCount(), 16);
}

// An argument is taken as it stands, even if it looks like an option, which is why -dir can
// swallow -debug.
TEST_F(CommandLineTest, OptionsWithArgumentsConsumeTheNextToken) {
  CommandLine_Parse({"prog", "-game", "my game.win", "-exit", "back.win", "-dir", "-debug", "-record", "in.rec",
                     "-output", "out.log", "-debugoutput", "dbg.log", "-profiledump", "prof.txt", "5", "-sleepmargin",
                     "3", "extra"});
  const RunnerOptions& o = g_Options;
  EXPECT_EQ(o.gamePath, "my game.win");
  EXPECT_EQ(o.returnGamePath, "back.win");
  EXPECT_EQ(o.directory, "-debug");  // -dir swallowed it: no debug mode
  EXPECT_FALSE(o.debugMode);
  EXPECT_TRUE(o.recording);
  EXPECT_EQ(o.recordFile, "in.rec");
  EXPECT_STREQ(g_Console.settings.outputFile, "out.log");
  EXPECT_STREQ(g_Console.settings.debugOutputFile, "dbg.log");
  EXPECT_TRUE(o.profileDump);
  EXPECT_EQ(o.profileDumpFile, "prof.txt");
  EXPECT_EQ(o.profileDumpInterval, 5);
  EXPECT_EQ(o.sleepMargin, 3);
  EXPECT_TRUE(o.sleepMarginSet);
  // Every token, arguments included, is a parameter; the program path is 0.
  ASSERT_EQ(CommandLine_ParameterCount(), 19);
  EXPECT_EQ(CommandLine_ParameterString(0), "prog");
  EXPECT_EQ(CommandLine_ParameterString(2), "my game.win");
  EXPECT_EQ(CommandLine_ParameterString(18), "extra");
  // An index past the last token or below zero gives an empty string, not an error.
  EXPECT_EQ(CommandLine_ParameterString(19), "");
  EXPECT_EQ(CommandLine_ParameterString(-1), "");
}

// A token that matches no option exactly is passed over without an error, but still counts as a
// parameter.
TEST_F(CommandLineTest, OptionsAreCaseSensitiveAndWhole) {
  CommandLine_Parse({"prog", "-NOAUDIO", "-noaudiox", "-Headless", "-vanillagfx"});
  EXPECT_FALSE(g_Options.audioOff);
  EXPECT_FALSE(g_Options.noConsoleEcho);
  EXPECT_FALSE(g_Options.vanillaGraphics);
  EXPECT_EQ(CommandLine_ParameterCount(), 5);
}

// The parser works from left to right, and -debug has an effect only while hasGamePath is still
// false. The same two options in the other order therefore give a different result.
TEST_F(CommandLineTest, DebugOnlyBeforeAGameIsKnown) {
  CommandLine_Parse({"prog", "-debug", "-game", "g.win"});
  EXPECT_TRUE(g_Options.debugMode);
  EXPECT_EQ(g_Options.overlayFlags, 2u);

  g_Options = RunnerOptions{};
  CommandLine_Parse({"prog", "-game", "g.win", "-debug"});
  EXPECT_FALSE(g_Options.debugMode);

  // A default game file beside the program counts as known.
  g_Options = RunnerOptions{};
  // Set before the parse, and it must survive the parser's own resets for the -debug that follows
  // to be refused.
  g_Options.hasGamePath = true;
  CommandLine_Parse({"prog", "-debug"});
  EXPECT_FALSE(g_Options.debugMode);
}

// Among these options -debugwait takes no argument and -debugping takes two, an address and a
// port. The default address is checked before the parse, while the options are still fresh.
TEST_F(CommandLineTest, DebuggerLinkOptions) {
  EXPECT_EQ(g_Options.debugAddress, "127.0.0.1");  // loopback unless asked otherwise
  CommandLine_Parse({"prog", "-debug", "-debugaddress", "127.0.0.2", "-debugport", "7001", "-debugwait", "-debugping",
                     "127.0.0.1", "7002"});
  EXPECT_TRUE(g_Options.debugMode);
  EXPECT_EQ(g_Options.debugAddress, "127.0.0.2");
  EXPECT_EQ(g_Options.debugPort, 7001);
  EXPECT_TRUE(g_Options.debugWait);
  EXPECT_EQ(g_Options.debugPingAddress, "127.0.0.1");
  EXPECT_EQ(g_Options.debugPingPort, 7002);
  EXPECT_EQ(CommandLine_ParameterCount(), 10);
}

// A second parse happens in the same process without a reset of g_Options in between, so whatever
// the first one set and the second does not clear is still there. Debug mode, -ext, -noaudio,
// -oldexec and playback go back to their defaults, while -trace and -headless stay.
TEST_F(CommandLineTest, ParseResetsPerRunFlagsOnly) {
  CommandLine_Parse({"prog", "-noaudio", "-oldexec", "-headless", "-playback", "p.rec", "-trace", "-debug", "-ext"});
  EXPECT_TRUE(g_Options.playback);
  CommandLine_Parse({"-game", "next.win"});
  EXPECT_FALSE(g_Options.debugMode);
  EXPECT_FALSE(g_Options.externalCallsOff);
  EXPECT_TRUE(g_Options.trace) << "-trace holds for the process";
  EXPECT_FALSE(g_Options.audioOff);
  EXPECT_TRUE(g_Options.newCodeExecution);
  EXPECT_FALSE(g_Options.playback);
  EXPECT_TRUE(g_Options.noConsoleEcho);  // -headless holds for the process
  // The parameter list is replaced, not extended, and parameter 0 is simply the first token given,
  // even when that is no program path.
  EXPECT_EQ(CommandLine_ParameterString(0), "-game");
}

// One option sets four flags in g_Options and one in the console settings, so undoing it means
// restoring both.
TEST_F(CommandLineTest, HeadlessSwitchesConsoleAndForms) {
  CommandLine_Parse({"prog", "-headless"});
  EXPECT_TRUE(g_Options.noConsoleEcho && g_Options.noErrorForm && g_Options.noSplash && g_Options.exitAtFirstRoom);
  EXPECT_TRUE(g_Console.settings.headless);
}

TEST_F(CommandLineTest, PlayerLaunchToken) {
  struct Case {
    const char* token;
    const char* args;
  };
  const Case cases[] = {
      {"kwplayer://abc/", "abc"},
      {"kwplayer:abc", "abc"},
      {"kwplayer://abc//", "abc/"},  // only one trailing slash goes
      {"kwplayer:", ""},
  };
  for (const Case& c : cases) {
    g_Options = RunnerOptions{};
    CommandLine_Parse({"prog", c.token});
    EXPECT_EQ(g_Options.playerLaunchArgs, c.args) << c.token;
  }
}

// A number is read up to the first character that does not belong to it, so "12abc" gives 12, and
// one too large for 32 bits stops at INT32_MAX. An option at the end of the line with no argument
// left gets an empty one; -game still marks a game path as given.
TEST_F(CommandLineTest, MissingArgumentsAndNumbers) {
  CommandLine_Parse({"prog", "-sleepmargin", "12abc", "-profiledump", "p.txt", "99999999999", "-game"});
  EXPECT_EQ(g_Options.sleepMargin, 12);
  EXPECT_EQ(g_Options.profileDumpInterval, INT32_MAX);
  EXPECT_TRUE(g_Options.hasGamePath);
  EXPECT_EQ(g_Options.gamePath, "");
  g_Options = RunnerOptions{};
  CommandLine_Parse({"prog", "-sleepmargin", "-5"});
  EXPECT_EQ(g_Options.sleepMargin, -5);  // no clamping
}

// A picture on a hold's line: the hold's frame, the delay and a file name
// that may hold colons; a malformed one is left out and the others kept.
TEST_F(CommandLineTest, PicturesOnAHoldsLine) {
  CommandLine_Parse({"prog", "-screenshoton", "1200:5:/tmp/a:b.png", "-screenshoton", "0:0:c.png", "-screenshoton",
                     "x:5:d.png", "-screenshoton", "3:-1:e.png", "-screenshoton", "3:5", "-screenshoton",
                     "3:5:", "-screenshoton", ":5:f.png", "-screenshottexts", "/tmp/texts"});
  // Two of the seven survive. The others have a hold that is no number, a negative delay, no file
  // part, an empty file name and an empty hold. Only the first two colons separate fields, so
  // "/tmp/a:b.png" stays whole.
  ASSERT_EQ(g_Options.lineScreenshots.size(), 2u);
  EXPECT_EQ(g_Options.lineScreenshots[0].hold, 1200);
  EXPECT_EQ(g_Options.lineScreenshots[0].delay, 5);
  EXPECT_EQ(g_Options.lineScreenshots[0].file, "/tmp/a:b.png");
  EXPECT_EQ(g_Options.lineScreenshots[1].hold, 0);
  EXPECT_EQ(g_Options.lineScreenshots[1].delay, 0);
  EXPECT_EQ(g_Options.lineScreenshots[1].file, "c.png");
  EXPECT_EQ(g_Options.screenshotTextsFolder, "/tmp/texts");
  // Both settings belong to a single parse, so a line without them clears the list and the folder.
  CommandLine_Parse({"prog"});
  EXPECT_TRUE(g_Options.lineScreenshots.empty());
  EXPECT_TRUE(g_Options.screenshotTextsFolder.empty());
}

TEST_F(CommandLineTest, ParameterListHoldsAHundredTokens) {
  Tokens tokens{"prog"};
  for (int i = 0; i < 150; ++i) tokens.push_back("t" + std::to_string(i));
  tokens.push_back("-noaudio");
  CommandLine_Parse(tokens);
  EXPECT_EQ(CommandLine_ParameterCount(), kMaxParameters);
  // The program is parameter 0 and t0 is parameter 1, so the last place, 99, holds t98. The limit
  // cuts only the stored list: -noaudio is token 151 and is still obeyed.
  EXPECT_EQ(CommandLine_ParameterString(99), "t98");
  EXPECT_TRUE(g_Options.audioOff);  // still read as an option
  // An empty token list is allowed and leaves no parameters behind from the parse before.
  CommandLine_Parse({});
  EXPECT_EQ(CommandLine_ParameterCount(), 0);
}

// --- "@" file moves --------------------------------------------------------

class AtFilesTest : public ::testing::Test {
 protected:
  // The work folder lies one level below root, so a file that climbed out of it would still land
  // inside the scratch area, where it can be looked for and is removed. The process id keeps runs
  // at the same time apart.
  void SetUp() override {
    root = fs::path(::testing::TempDir()) / ("atfiles_" + std::to_string(getpid()));
    fs::remove_all(root);
    dir = root / "work";
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(root); }
  void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  std::string Read(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path root, dir;
};

// Each "@" stands for a folder boundary, and folders that do not exist yet are made on the way.
// The return value counts moved files only, so plain.txt is not in the 2.
TEST_F(AtFilesTest, MovesIntoTheFoldersTheNameSpells) {
  Write(dir / "data@save1", "one");
  Write(dir / "levels@one@map", "map");
  Write(dir / "plain.txt", "plain");
  EXPECT_EQ(MoveAtNamedFiles(dir.string()), 2);
  EXPECT_EQ(Read(dir / "data" / "save1"), "one");
  EXPECT_EQ(Read(dir / "levels" / "one" / "map"), "map");
  EXPECT_FALSE(fs::exists(dir / "data@save1"));
  EXPECT_TRUE(fs::exists(dir / "plain.txt"));
}

TEST_F(AtFilesTest, RefusesNamesThatLeaveTheFolder) {
  ConsoleSettings saved = g_Console.settings;
  g_Console.settings.headless = true;
  // The parts between the "@" signs are judged one by one: "..", "." and empty parts are refused,
  // wherever they stand. A leading "@" gives an empty first part, which would otherwise spell an
  // absolute path.
  for (const char* name : {"..@escape", "a@..@..@escape", "@abs", "a@@b", ".@x", "trail@"}) {
    Write(dir / name, "x");
    EXPECT_FALSE(MoveAtNamedFile(dir.string(), name)) << name;
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  }
  // This fixture does not save the console settings, so the test puts them back itself.
  g_Console.settings = saved;
  // This is where "..@escape" and "a@..@..@escape" would both end up if their parts were simply
  // joined to the work folder.
  EXPECT_FALSE(fs::exists(root / "escape"));
}

// When the target exists the move is refused and both files stay as they were, so neither content
// is lost.
TEST_F(AtFilesTest, NeverReplacesOrFollowsLinks) {
  fs::create_directories(dir / "data");
  Write(dir / "data" / "save1", "keep");
  Write(dir / "data@save1", "new");
  EXPECT_FALSE(MoveAtNamedFile(dir.string(), "data@save1"));
  EXPECT_EQ(Read(dir / "data" / "save1"), "keep");
  EXPECT_TRUE(fs::exists(dir / "data@save1"));

  fs::create_directories(root / "outside");
  // The name "link@x" has only harmless parts, but its folder is a link out of the work folder.
  // The folders on the way must therefore be looked at on disk, not just by name.
  fs::create_directory_symlink(root / "outside", dir / "link");
  Write(dir / "link@x", "x");
  EXPECT_FALSE(MoveAtNamedFile(dir.string(), "link@x"));
  EXPECT_FALSE(fs::exists(root / "outside" / "x"));

  // Read-only and hidden files are left alone by the folder scan.
  Write(dir / "ro@x", "x");
  fs::permissions(dir / "ro@x", fs::perms::owner_read);
  Write(dir / ".hidden@x", "x");
  MoveAtNamedFiles(dir.string());
  EXPECT_TRUE(fs::exists(dir / "ro@x"));
  EXPECT_TRUE(fs::exists(dir / ".hidden@x"));
}

// --- save folder -----------------------------------------------------------

class SaveFolderTest : public ::testing::Test {
 protected:
  // The kept save folder is cleared first, or an earlier test's answer would be returned without a
  // look at the environment.
  void SetUp() override {
    SavePrePend_Set("");
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
      const char* s = std::getenv(v);
      // The value is copied into a string because a later setenv may invalidate the pointer from
      // getenv. The flag tells a variable that was absent from one that was set but empty.
      saved.push_back({v, s ? s : "", s != nullptr});
    }
    console = g_Console.settings;
    g_Console.settings.headless = true;
  }
  void TearDown() override {
    for (auto& [name, value, set] : saved) {
      // A variable that was absent is removed again, since setting it to an empty string would not
      // be the same state.
      if (set) {
        setenv(name.c_str(), value.c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    SavePrePend_Set("");
    g_Console.settings = console;
  }
  struct Env {
    std::string name, value;
    bool set;
  };
  std::vector<Env> saved;
  ConsoleSettings console;
};

// The second argument chooses between the data folder (false) and the config folder (true). The
// result has one slash between folder and name and one at the end, whether or not the variable
// ended in a slash.
TEST_F(SaveFolderTest, FromXdgFoldersOrHome) {
  setenv("XDG_DATA_HOME", "/data/home", 1);
  setenv("XDG_CONFIG_HOME", "/config/home/", 1);
  std::string why;
  EXPECT_EQ(GetSavePrePend("Game", false, &why), "/data/home/Game/");
  // Without this the next call would return the folder found before, whatever the environment says
  // now.
  SavePrePend_Set("");
  EXPECT_EQ(GetSavePrePend("Game", true, &why), "/config/home/Game/");
  SavePrePend_Set("");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(GetSavePrePend("Game", false, &why), "/home/u/.local/share/Game/");
  // Cached once found.
  setenv("HOME", "/elsewhere", 1);
  // Both the home folder and the name have changed, yet the first answer is returned.
  EXPECT_EQ(GetSavePrePend("Other", false, &why), "/home/u/.local/share/Game/");
}

TEST_F(SaveFolderTest, NoHomeOrBadNameIsAnError) {
  // A usable data folder is set, so in this loop only the name can be the cause of the failure.
  // Backslashes are refused like slashes, and each refusal gives its reason in why.
  setenv("XDG_DATA_HOME", "/data", 1);
  for (const char* name : {"", ".", "..", "a/b", "..\\x"}) {
    std::string why;
    EXPECT_EQ(GetSavePrePend(name, false, &why), "") << name;
    EXPECT_FALSE(why.empty()) << name;
  }
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  std::string why;
  EXPECT_EQ(GetSavePrePend("Game", false, &why), "");
  EXPECT_NE(why.find("home"), std::string::npos);
  setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: not a usable home either
  EXPECT_EQ(GetSavePrePend("Game", false, &why), "");
}

// The folder is everything up to the last slash of either kind, and the result ends in a forward
// slash even after a path with backslashes. Shell_ResetGame follows each change of gamePath,
// before the directory is asked for again.
TEST_F(CommandLineTest, GameDirectoryIsTheGamePathsFolder) {
  g_Options.gamePath = "/games/one/data.win";
  Shell_ResetGame();
  EXPECT_EQ(GetGameDirectory(), "/games/one/");
  g_Options.gamePath = "C:\\games\\two.win";
  Shell_ResetGame();
  EXPECT_EQ(GetGameDirectory(), "C:\\games/");
  Shell_ResetGame();
}

}  // namespace
