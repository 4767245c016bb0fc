// The file layer's state by lifetime: what one game keeps (FilesGame: the
// files it opened, the INI file, the search it started, the run's temporary
// folder; Files_ResetGame closes them, so that everything written reaches the
// disk, and starts them afresh) and what the process keeps across games
// (FilesProcess: the folders and the whitelists, guarded by one lock since the
// audio workers read them; the built-in's parameters, the unzip limits and the
// high-score table, which each run clears and reads again).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runner/files/file_group.h"
#include "runner/files/highscore.h"
#include "runner/files/ini_file.h"
#include "runner/files/paths.h"

class LoadSaveFile;

// A file the game opened through the built-ins (file_group.cpp).
inline constexpr int kMaxOpenFiles = 32;  // ids 1..31
struct OpenFile {
  std::string path;
  int mode = 0;  // binary: 0 read, 1 write, 2 read and write; text: 1 reading, 2 writing
  LoadSaveFile* file = nullptr;
  bool open = false;
};

// A path or a folder (a prefix) the whitelists allow (paths.cpp).
struct WhitelistEntry {
  std::string path;
  bool prefix;
};

struct FilesGame {
  FilesGame() = default;
  FilesGame(const FilesGame&) = delete;
  FilesGame& operator=(const FilesGame&) = delete;

  // Binary and text files, the one-file text interface, the open INI file.
  std::array<OpenFile, kMaxOpenFiles> binary;
  std::array<OpenFile, kMaxOpenFiles> text;
  OpenFile legacy;
  std::optional<IniFile> ini;
  // The names file_find_first found and the next one to hand out.
  std::vector<std::string> found;
  size_t foundNext = 0;
  bool searching = false;
  // The run's own folder and the lock held on it while the run uses it.
  std::string tempDirectory;
  int tempDirectoryLock = -1;
};

struct FilesProcess {
  FilesProcess() = default;
  FilesProcess(const FilesProcess&) = delete;
  FilesProcess& operator=(const FilesProcess&) = delete;

  // Guards the folders and the whitelists (newest entries first), which the
  // audio workers read when they open a streamed sound; the main thread
  // changes them. Refusals are reported only on the thread that set the
  // folders (the main one), since the consoles belong to it.
  std::mutex stateLock;
  files::Folders folders;
  std::atomic<std::thread::id> reportingThread;
  std::vector<WhitelistEntry> readList;
  std::vector<WhitelistEntry> saveList;
  // The program's parameters as the built-ins see them, the unzip limits.
  std::vector<std::string> parameters;
  UnzipLimits unzipLimits;
  HighscoreTable highscores;
};

extern FilesGame g_FilesGame;
extern FilesProcess g_FilesProcess;

// Closes what the game left open (every file it wrote reaches the disk),
// removes the run's temporary folder and starts the per-game state afresh.
void Files_ResetGame();
