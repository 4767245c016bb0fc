// Joins shaders, vertex formats and vertex buffers to the runner: their
// built-in groups, the data layer's view of vertex buffers, teardown, the release-mode
// writers and the shaders of the loaded package.
#pragma once

namespace package {
struct Game;
}

struct ProgramInterface;

// The shader error report, the Shaders and Buffers groups and the teardown of
// vertex formats and shaders (into the program's table).
void Shaders_Install(ProgramInterface& program);
// Builds the shader table from the package's SHDR records (the device must exist).
void Shader_LoadGame(const package::Game& game);
