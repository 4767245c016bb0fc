// Checks of a built game against a checked-in resource list, and the C++
// header of resource indices generated from a built game.
//
// The list has one resource a line: "<kind> <index or -> <name>", kinds
// sprite, background, font, object, room, sound; '#' starts a comment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "runner/package/package.h"
#include "tools/packer/asset_tree.h"

namespace packer {

// The error for the first listed resource that is missing or not at its
// pinned index, naming the resource's file (or the list where the resource
// has no file at all); nullopt when every entry holds.
std::optional<PackError> CheckManifest(const package::Game& game, const std::filesystem::path& list);

// A header with one constant per named resource, grouped by kind:
// namespace velmorant::res::object { inline constexpr int obj_player = 10; } ...
std::string IndexHeader(const package::Game& game);

}  // namespace packer
