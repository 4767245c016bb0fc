// The start-up's game loader over the package reader: finds the package
// file, reads its header for the start-up sequence, then its chunks, binds
// the game's code and prepares the game; and frees the run's game state.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runner/core/code_link.h"
#include "runner/package/current_package.h"

// What the package header pass tells start-up.
struct GameHeaderInfo {
  int windowWidth = 800;
  int windowHeight = 480;
  uint32_t infoFlags = 2;
  std::string displayName;       // window caption
  bool hasDisplayName = false;   // headers before format 10 carry none
  std::string gameName;          // save-folder name
  bool roamingSaveArea = false;  // header flag 0x2000
};

// A message box with an OK button and the window caption as its title (the
// loader's and the preparation's failures). Under -headless, or with no
// display, the text goes to the output console and standard error.
void Runner_ShowMessage(const char* text);

// Finds the package named by the game path; false when none is named and the
// player picks none (it has reported why). A named file that is not there
// fails its read in PackageLoader_ReadHeader.
bool PackageLoader_Load(const std::string& gamePath);
// The header pass; it registers the built-in groups (InitKSCFunctions).
bool PackageLoader_ReadHeader(GameHeaderInfo* header);
// The tables of the debug side file read beside the package, null when it
// has none (for the remote debugger).
const package::DebugInfo* PackageLoader_DebugInfo();
// The full chunk pass and the binding of the game's code.
bool PackageLoader_LoadGameData();
// Builds the game's world, graphics and sounds from the package.
bool PackageLoader_PrepareGame();
// Frees the run's game state (the package, game path, globals, the code's
// bindings).
void PackageLoader_FreeGameState();

// The compiled game code the loader binds after reading the package (null: a
// game without compiled code). The program sets it before Runner_Main; a link
// that does not bind is a start-up error naming it.
void Runner_SetCodeDescriptor(CodeLinkDescriptor* descriptor);

// The package the program carries in its own data, run when no game file is
// named (-game) and none lies beside the program. The bytes are read, never
// written; they must outlive the run.
void Runner_SetEmbeddedPackage(std::span<const uint8_t> bytes);
