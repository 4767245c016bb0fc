// Pieces the front end's objects share: the site settings and the
// anti-aliasing levels the graphics settings choose from.
#pragma once

#include <string>

#include "game/common/game.h"
#include "game/common/settings.h"

namespace game::front_end {

// The site's addresses are settings: an environment variable when it is set,
// else a default on this machine, so that a copy nobody configured sends
// nothing off it.
inline constexpr const char* kDefaultSite = "http://127.0.0.1";
inline constexpr const char* kDefaultSiteWww = "http://127.0.0.1/";
inline constexpr const char* kDefaultSiteHost = "127.0.0.1";
inline constexpr const char* kDefaultMasterIp = "127.0.0.1";
using game::Setting;

// The anti-aliasing levels offered: 0 first, then the supported ones of 2, 4
// and 8 (an array).
Value AntiAliasLevels();

}  // namespace game::front_end

namespace game::front_end {

// Pages of the main menu drawn from its Draw event (player_pages.cpp).
void NamePage();
void ColourPage();
void ControlsPage();
void CrosshairPage();
void TauntPage();
// Tells the match about a team change (message 78; on the host also the
// registry and the on-screen notice).
void AnnounceTeam();
// Gives every player's emitter the effects volume.
void ApplyEffectsVolume();
// The interface colours and the colour codes of the text panels, set once at
// start-up.
void SetPalette();

}  // namespace game::front_end
