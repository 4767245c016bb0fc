// The host's per-frame event queues: hit-scan shots (41), blood hits (49),
// removed projectiles (47) and surviving explosion hits (145). Each event is
// one instance of its queue object; once a frame the map controller sends
// each non-empty queue to every client as one batch and empties it.
#pragma once

#include "game/common/game.h"

namespace game::combat {

enum class EventQueue { kFiredAndCollision, kAmmoDestroy, kBlood, kExplosion };

// Entries one batch carries at most (the count is one byte); a longer queue
// goes out as several batches.
inline constexpr int kBatchMax = 255;

// Sends the queue's entries to every client through `buffer` (the
// controller's batch buffer) and empties the queue; nothing is sent for an
// empty queue. Runs as the map controller (its `icomputer` and `iudp`).
void FlushEventQueue(const Value& buffer, EventQueue queue);

// Drops the pending shots and blood hits unsent (the first frame of the end
// of play).
void DiscardShotEvents();

}  // namespace game::combat
