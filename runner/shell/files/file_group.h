// The File group of built-ins: binary and text files, the one-file text
// interface, file and folder tests, the file search, file-name parts,
// programs and the environment, zip extraction and the INI built-ins.
#pragma once

#include <string>
#include <vector>

// Clears the file tables and registers the group's built-ins in their order.
void Function_File_Init();
// Closes every file and the INI still open, writing what the game wrote.
void File_Shutdown();
// The command-line tokens that parameter_count and parameter_string report.
void File_SetParameters(std::vector<std::string> tokens);

// The game's direct call: closes the open INI (writing it when it changed)
// and opens another.
void Ini_Open(const char* name);
