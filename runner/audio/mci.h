// A small multimedia command-string interpreter: the commands the legacy
// music player and CD audio send, answered on this system.
//
// Music files ("open \"<path>\" type mpegvideo alias <name>") are MP3 files
// decoded with libmpg123 and played through their own OpenAL source; play,
// stop, seek to start, close, volume ("setaudio ... volume to <0..1000>") and
// "status <alias> mode" act on them. There is no CD drive: every "cdaudio"
// command fails, so "status cdaudio media present" never answers "true".
// Any other command fails with "unrecognised command".
//
// Only files inside the game folder or the save area are opened.
#pragma once

#include <cstdint>

// 0 when the command succeeded, else an error code. The reply (when given) is
// cut to replyLength - 1 bytes and always ends with a zero byte.
int Mci_SendString(const char* command, char* reply, int replyLength);
// The text of an error code.
void Mci_GetErrorString(int code, char* text, int length);

// Test seam: every command goes to `handler` instead of the interpreter; null
// restores the interpreter.
using MciHandler = int (*)(const char* command, char* reply, int replyLength);
void Mci_SetHandler(MciHandler handler);

// Closes every open music file (shutdown).
void Mci_CloseAll();

inline constexpr int kMciErrUnrecognised = 261;
inline constexpr int kMciErrFileNotFound = 275;
inline constexpr int kMciErrNoDevice = 263;
inline constexpr int kMciErrBadAlias = 289;
inline constexpr int kMciErrCannotLoad = 266;
