// Builds a game package from an asset tree: a folder of JSON files and
// images, one JSON per resource, grouped by kind:
//
//   game.json                    header, options, room order
//   sprites/<name>.json          frames (PNG or SVG), origin, bounding box, mask kind
//   backgrounds/<name>.json      image
//   fonts/<name>.json            font file rendered with FreeType at a size and range
//   paths/<name>.json            points
//   scripts/<name>.json          compiled-code name (default ksc_Script_<name>)
//   shaders/<name>.json          GLSL vertex and fragment files, attributes
//   sounds/<name>.json           sound file, kind, volume
//   timelines/<name>.json        moments and their code names
//   objects/<name>.json          sprite, parent, depth, flags, events by code name
//   rooms/<name>.json            settings, views, backgrounds, instances, tiles
//                                (tile layers may be a text grid)
//
// A resource may pin its index ("index"); the others fill the free slots in
// name order. Code names are resolved against the compiled code's script
// table, so a code index always names the function it was written for. Any
// broken rule is refused with the file and the field at fault.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runner/package/package.h"

namespace packer {

struct PackError {
  std::string file;   // relative to the tree
  std::string field;  // e.g. "events[1].code"; empty for the file as a whole
  std::string message;
  std::string Text() const;  // "<file>: field \"<field>\": <message>"
};

struct PackOptions {
  std::vector<std::string> scriptTable;  // compiled code names; position = code index
  int pageSize = 1024;                   // texture page edge in pixels
};

// The parsed game and the buffers its texture and audio spans point into.
// Move-only for that reason.
struct BuiltGame {
  package::Game game;
  std::vector<std::vector<uint8_t>> pageImages;  // PNG files
  std::vector<std::vector<uint8_t>> audioFiles;
  BuiltGame() = default;
  BuiltGame(BuiltGame&&) = default;
  BuiltGame& operator=(BuiltGame&&) = default;
  BuiltGame(const BuiltGame&) = delete;
  BuiltGame& operator=(const BuiltGame&) = delete;
};

struct BuildResult {
  std::optional<BuiltGame> built;
  PackError error;
  bool ok() const { return built.has_value(); }
};
BuildResult BuildGame(const std::filesystem::path& tree, const PackOptions& options);

struct PackResult {
  std::vector<uint8_t> bytes;
  std::optional<PackError> error;
  bool ok() const { return !error; }
};
// BuildGame followed by WritePackage.
PackResult PackTree(const std::filesystem::path& tree, const PackOptions& options);

// A script table file: one compiled-code name per line; blank lines and
// lines starting with '#' are skipped.
std::optional<std::vector<std::string>> ReadScriptTable(const std::filesystem::path& file, std::string& error);

}  // namespace packer
