// The File group of built-ins: binary and text files, the one-file text
// interface, file and folder tests, the file search, file-name parts,
// programs and the environment, zip extraction and the INI built-ins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/function_table.h"

// Routines of the group that live in other subsystems (the HTTP client, the
// JSON conversion of the data structures); a missing one is left out.
struct FileGroupExtras {
  BuiltinRoutine httpPostString = nullptr;
  BuiltinRoutine httpGet = nullptr;
  BuiltinRoutine httpGetFile = nullptr;
  BuiltinRoutine httpRequest = nullptr;
  BuiltinRoutine jsonEncode = nullptr;
  BuiltinRoutine jsonDecode = nullptr;
};

// Clears the file tables and registers the group's built-ins in their order.
void Function_File_Init(const FileGroupExtras& extras = {});
// Closes every file and the INI still open, writing what the game wrote.
void File_Shutdown();
// The command-line tokens that parameter_count and parameter_string report.
void File_SetParameters(std::vector<std::string> tokens);

// What zip_unzip writes at most: any one entry and all entries of one archive
// together (an archive over either limit writes nothing).
struct UnzipLimits {
  uint64_t entryBytes = 256ull * 1024 * 1024;
  uint64_t totalBytes = 1024ull * 1024 * 1024;
};
void File_SetUnzipLimits(const UnzipLimits& limits);
UnzipLimits File_GetUnzipLimits();
// The limits a run starts with (the group's registration sets them): the
// defaults, with the total from VELMORANT_UNZIP_LIMIT_MB (megabytes) when that
// is set. A value that is not a whole number of megabytes from 1 up is
// reported on the output console and in the debug output, and the default
// kept.
UnzipLimits File_UnzipLimitsFromSetting();

// The game's direct call: closes the open INI (writing it when it changed)
// and opens another.
void Ini_Open(const char* name);
