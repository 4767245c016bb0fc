// Software pictures of a built game for looking at its art: a contact sheet
// of every sprite and background, and an overview of a room as it starts
// (backdrop, visible tile layers, the first frame of every visible instance).
#pragma once

#include <optional>
#include <string>

#include "runner/package/package.h"
#include "tools/packer/image.h"

namespace packer {

// Both return nullopt with `error` set when a texture page cannot be decoded
// or an entry points outside its page.
std::optional<Image> RenderContactSheet(const package::Game& game, std::string& error);
// The player rig standing, facing right, aiming level, its colour layers
// tinted green and the snowball gun's muzzle marked yellow.
std::optional<Image> RenderRig(const package::Game& game, std::string& error);
// The room drawn at full size, then shrunk by `shrink` (1 keeps it). The
// backdrop, stretched over the room, is the background of the room's first
// slot (shown or not: a map's level controller draws it) or, failing that,
// `backdrop` (a background index, -1 none).
std::optional<Image> RenderRoom(const package::Game& game, int32_t room, int32_t backdrop, int shrink,
                                std::string& error);

// What the room's view 0 shows when centred on (centreX, centreY) (kept
// inside the room): the backdrop at twice its size, sliding with the view as
// the level controller draws it, then tiles and instances, and with `player`
// the player rig standing at the centre point.
std::optional<Image> RenderView(const package::Game& game, int32_t room, int32_t backdrop, int centreX, int centreY,
                                bool player, std::string& error);

}  // namespace packer
