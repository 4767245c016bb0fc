// Names and helpers shared by the taunt scripts of this folder.
#pragma once

#include "game/common/game.h"

namespace game {

inline constexpr const char* kPlayerInfoIni = "player_info.ini";
// The title that marks a slot without a clip.
inline constexpr const char* kEmptyTitle = "[empty]";
inline constexpr int kTauntSlots = 3;

// Clips are raw signed 16-bit mono samples (buffer type s16) at 16000 Hz.
inline constexpr int kClipSampleFormat = 4;
inline constexpr int kClipSampleRate = 16000;

// The most bytes a clip may hold, the player's own as well as a received
// one: 4096 chunks of 32 bytes, about four seconds of speech, as long as a
// clip the site takes.
inline constexpr int32_t kMaxClipBytes = 4096 * 32;

// "taunt" + slot number + ".tnt": the local player's clip of slot number n.
Value TauntClipName(const Value& slotNumber);
// True when the clip file is in the save area and within kMaxClipBytes. A
// larger one (damaged, or not a clip) is reported and never read.
bool ClipFileFits(const Value& file);
// A mono 16000 Hz buffer sound of the whole clip buffer (freshly loaded, at
// position 0), or -1.
Value MakeClipSound(const Value& buffer);

// The match's upload id goes unescaped into form fields and site paths, so
// only digits and underscores (at most 32) are accepted.
bool IsSafeFileId(const Value& id);
// The start of a stored name on the site: host's computer number, "_",
// upload id, "_", the owner's computer number.
Value SiteNamePrefix(const Value& owner);

// The nine lists of the upload table, in the order of a new entry's values.
inline constexpr g::Global kTauntUploadLists[] = {g::taunt_upload,
                                                  g::taunt_upload_calling_client,
                                                  g::taunt_upload_client,
                                                  g::taunt_upload_last_packet,
                                                  g::taunt_upload_chunk,
                                                  g::taunt_upload_chunks_max,
                                                  g::taunt_upload_num_packets_per_second,
                                                  g::taunt_upload_speed,
                                                  g::taunt_upload_second};

// Makes the download queue's lists, the upload table's lists and
// cl_has_your_taunt, empty.
void TauntTransferListsCreate();
// Makes them unless they exist.
void TauntTransferListsEnsure();
// The download entry of (owner, slot), or -1.
int32_t TauntQueueFind(const Value& owner, const Value& slot);

struct TauntWindow;

// A download asks for up to this many chunks at once, from the one its file
// awaits; chunks that arrive ahead of it wait in memory until it comes.
inline constexpr int32_t kTauntWindowChunks = 128;
// What the download of (owner, slot) has asked for and kept
// (net_core/level.h); made on first use.
TauntWindow& TauntWindowOf(const Value& owner, const Value& slot);

}  // namespace game
