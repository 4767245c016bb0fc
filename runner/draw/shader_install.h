// Joins shaders, vertex formats and vertex buffers to the runner: their
// built-in groups, their teardown and the shaders of the loaded package.
#pragma once

namespace package {
struct Game;
}

// The Shaders group (shaders, then vertex formats) and the Buffers group
// (buffers, then the vertex writers).
void Shaders_RegisterGroup();
void Buffers_RegisterGroup();
// A teardown step: every vertex buffer, vertex format and shader.
void Shaders_FreeAll();
// Builds the shader table from the package's SHDR records (the device must exist).
void Shader_LoadGame(const package::Game& game);
