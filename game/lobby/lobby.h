// Helpers the lobby's screens and dialogs share.
#pragma once

#include <string>

#include "game/common/game.h"
#include "game/match/last_lobby.h"

namespace game::lobby {

enum BoxAnswer { kNoAnswer = 0, kContinue = 1, kRetry = 2, kCancel = 3 };

// Copies the match set-up held by this lobby (or holding area) instance into
// the globals the map rooms read it from.
void SaveMatchSetup();

// The message box centred on a view-sized area whose corner is (left, top);
// which of CONTINUE, RETRY and CANCEL it shows, and the button pressed in this
// frame.
int CentredBox(const std::string& heading, const Value& text, bool ok, bool retry, bool cancel, double left = 0,
               double top = 0);

// True while the server browser `browser` shows a box of its own (a join's
// progress or refusal, a missing map or game type, an update's page), which
// dims the browser behind it.
bool BrowserBoxUp(const Value& browser);

// The host's public address as its screens show it: the fetched address,
// "fetching.." while the first request is out, and "No Internet Connection"
// once a request failed or went unanswered (the fetcher keeps asking) or
// the fetcher has stopped without an address.
Value PublicAddressShown();

}  // namespace game::lobby
