// Saved games: the whole running game (the run's global values, the global
// variables, every live room with its instances, the virtual buttons) written
// into a buffer or a file of the save area, and read back at the start of the
// next frame.
//
// Loading is all or nothing: the whole saved game is read and checked first
// (a dry run over every block), and only a saved game that reads back
// completely replaces the running one. A truncated or corrupt saved game
// leaves the game as it was.
#pragma once

#include <cstdint>

class IBuffer;

inline constexpr int32_t kSaveFormat = 851;

// Writes the saved game at the buffer's cursor.
void GameSave_Write(IBuffer& buffer);
// False (nothing written) when the buffer does not exist.
bool GameSave_ToBuffer(int32_t bufferId);
// False, with a runtime error shown, when the file could not be written.
bool GameSave_ToFile(const char* name);

// Queues a saved game for the next frame start.
bool GameLoad_FromFile(const char* name);
bool GameLoad_QueueBuffer(int32_t bufferId);
// Reads a queued saved game; true when it was read and applied completely.
bool GameLoad_ProcessQueued();
bool GameLoad_Pending();

// Checks a whole saved game from the buffer's cursor without changing
// anything (the cursor moves); false with a reason when it would not load.
bool GameLoad_Check(IBuffer& buffer, const char** error);
