// The runner's command line: the options it understands, the parameter list
// the game reads (parameter_count / parameter_string), and the process paths
// derived from it (program, game folder, save folder).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kMaxParameters = 100;

struct RunnerOptions {
  std::string gamePath;  // empty: no game known yet
  bool hasGamePath = false;
  std::string returnGamePath;  // -exit
  bool hasReturnGamePath = false;
  bool debugMode = false;
  bool trace = false;
  // The orientations options.ini allows: landscape, portrait, landscape
  // flipped, portrait flipped. A desktop window has no orientation to lock;
  // they are kept for the game's orientation lock.
  bool orientations[4] = {true, true, true, true};
  bool externalCallsOff = false;
  bool showErrorForm = true;
  bool newCodeExecution = true;
  bool audioOff = false;
  bool forceWindow = false;
  std::string recordFile;
  bool recording = false;
  bool playback = false;
  bool steamMode = false;
  bool softwareVertexProcessing = false;
  bool manualClears = false;
  bool batchFlushWorkaround = false;
  bool vanillaGraphics = false;
  bool networkDebug = false;
  // The remote-debugger link (-debug turns it on): where its server listens,
  // whether to hold the first room until a debugger resumes the game, and
  // where to announce the runner (no pings without -debugping).
  std::string debugAddress = "127.0.0.1";
  int32_t debugPort = 6509;
  bool debugWait = false;
  std::string debugPingAddress;
  int32_t debugPingPort = 0;
  std::string outputFile;
  bool hasOutputFile = false;
  std::string debugOutputFile;
  bool hasDebugOutputFile = false;
  // -headless
  bool noConsoleEcho = false;
  bool noErrorForm = false;
  bool noSplash = false;
  bool exitAtFirstRoom = false;
  std::string profileDumpFile;
  int32_t profileDumpInterval = 0;  // seconds between cumulative dumps
  bool profileDump = false;
  std::string playerLaunchArgs;  // the text after "kwplayer:"
  int32_t sleepMargin = 10;      // milliseconds
  bool sleepMarginSet = false;
  bool multipleVertexBuffers = false;
  bool noVertexBuffers = false;
  bool vertexBufferMethodSet = false;
  bool compressTextures = false;
  bool manualVsync = false;
  uint32_t overlayFlags = 0;
  std::string directory;  // -dir: kept, not used
  // -screenshot FRAME:FILE (any number): the window's picture at the end of
  // frame FRAME (the first frame of the game is 1) written to FILE as PNG.
  struct Screenshot {
    int64_t frame = 0;
    std::string file;
  };
  std::vector<Screenshot> screenshots;
  // -screenshoton HOLD:DELAY:FILE (any number): the window's picture DELAY
  // frames of the program after the frame in which the output console wrote
  // the line that met the playback's hold at frame HOLD (-playbackuntil
  // HOLD:PATTERN; the first hold at that frame), wherever the playback is
  // then: 0 is that frame's own picture. FILE may hold colons.
  struct LineScreenshot {
    int64_t hold = 0;
    int64_t delay = 0;
    std::string file;
  };
  std::vector<LineScreenshot> lineScreenshots;
  // -screenshottexts FOLDER: every picture is also taken without the texts
  // the frame drew, into FOLDER under the picture's file name, with a list
  // of those texts beside it (NAME.texts, runner/app/screenshots.h).
  std::string screenshotTextsFolder;
  // -playbackuntil FRAME:PATTERN (any number): once FRAME records of the
  // -playback recording have played, the next waits until the output console
  // writes a line matching PATTERN (runner/input/playback_holds.h).
  struct PlaybackHold {
    int64_t frame = 0;
    std::string pattern;
  };
  std::vector<PlaybackHold> playbackHolds;
};

extern RunnerOptions g_Options;

// The parameter list of the last parse: every token, program path first.
// Tokens past kMaxParameters are still read as options but not listed.
const std::vector<std::string>& CommandLine_Parameters();
int CommandLine_ParameterCount();
// The text of parameter n, empty when out of range.
std::string CommandLine_ParameterString(int n);

// Reads the next token of a single-text command line starting at `position`.
// Separators are bytes below 33; a double quote toggles quoting and is
// dropped. Returns the position after the token and writes the token (empty
// when the line ended) to *token; *found tells whether there was one.
size_t CommandLine_NextToken(std::string_view line, size_t position, std::string* token, bool* found);
// Splits a single-text command line into its tokens.
std::vector<std::string> CommandLine_Tokenize(std::string_view line);

// Resets the per-run option flags and applies every option among the tokens
// (the first token is the program path; options are case-sensitive and the
// first matching option wins). Every token joins the parameter list.
void CommandLine_Parse(const std::vector<std::string>& tokens);

// Moves every file of `folder` whose name holds "@" into the subfolder its
// name spells (levels@one@map -> levels/one/map), creating the folders. Names
// with an empty, "." or ".." component are refused and left in place, as is
// any move whose target exists or whose folders are not plain folders inside
// `folder`. Returns the number of files moved.
int MoveAtNamedFiles(const std::string& folder);
// One file; false when refused or the move failed.
bool MoveAtNamedFile(const std::string& folder, const std::string& name);

// The program's full path (computed once).
const std::string& GetExePath();
// The folder of the game path with a trailing separator (computed once per
// run; looked up again after Shell_ResetGame).
const std::string& GetGameDirectory();
// Forgets the game's folder worked out from the game path, which changed.
void Shell_ForgetGameDirectory();

// The save folder: the per-user data folder ($XDG_DATA_HOME, or
// $XDG_CONFIG_HOME when `roaming`) joined with the game name and a trailing
// "/". Empty with a reason in *error when there is no home folder or the game
// name is empty or not a plain folder name; the caller treats that as a
// start-up error. Cached once found.
const std::string& GetSavePrePend(const std::string& gameName, bool roaming, std::string* error);
void SavePrePend_Set(const std::string& folder);  // a save folder handed over on restart
const std::string& SavePrePend_Cached();

// An environment variable, or false when it is not set.
bool GetEnvUTF8(const char* name, std::string* value);
