// The announcer: plays the queued comments one after another, or two at once
// when a comment asks to start with the one queued just before it.
#include "game/common/lists.h"
#include "game/hud/scripts.h"

namespace game {

namespace {

bool ChannelFree(v::Instance channel) { return Self(channel) == -1; }

// Starts the comment at the head of the queue in a channel and takes it off
// the queue.
void StartHead(v::Instance channel) {
  Self(channel) = ListGet(Self(v::comments), 0);
  Call(bi::audio_play_sound_on, Global(g::global_emitter), Self(channel), 0, 1);
  ListDelete(Self(v::comments), 0);
  ListDelete(Self(v::play_with), 0);
}

// Frees a channel whose comment has stopped sounding.
void ReleaseIfSilent(v::Instance channel) {
  if (Self(channel) + 1 > 0 && !IsSet(Call(bi::audio_is_playing, Self(channel)))) Self(channel) = -1;
}

}  // namespace

GAME_EVENT(obj_audio_commentary_Create_0) {
  Self(v::comments) = ListCreate();
  Self(v::play_with) = ListCreate();
  Self(v::comment1) = -1;
  Self(v::comment2) = -1;
}

GAME_EVENT(obj_audio_commentary_Destroy_0) {
  ListDestroy(Self(v::comments));
  ListDestroy(Self(v::play_with));
}

GAME_EVENT(obj_audio_commentary_Step_0) {
  if (ChannelFree(v::comment1) && ChannelFree(v::comment2)) {
    if (!(ListSize(Self(v::comments)) > 0)) return;
    StartHead(v::comment1);
    // The flag of the comment now at the head pairs it with the one started.
    if (ListSize(Self(v::play_with)) > 0 && IsSet(ListGet(Self(v::play_with), 0))) StartHead(v::comment2);
    return;
  }
  ReleaseIfSilent(v::comment1);
  ReleaseIfSilent(v::comment2);
}

}  // namespace game
