// Sound emitters owned by instances, the announcer queue, the numbered
// player sounds and the hit confirmation sounds.
#include <cmath>

#include "game/combat/emitters.h"
#include "game/combat/scripts.h"
#include "game/common/numeric.h"
#include "game/common/resources.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

using combat::CreatePlacedEmitter;
using combat::kSoundPriority;

Value PlayOn(const Value& emitter, const Value& sound, const Value& loop) {
  return Call(bi::audio_play_sound_on, emitter, sound, loop, kSoundPriority);
}

// Plays on the interface emitter unless the sound is already playing.
void PlayGlobalOnce(int32_t sound) {
  if (IsSet(Call(bi::audio_is_playing, sound))) return;
  PlayOn(Global(g::global_emitter), sound, 0);
}

// The sixteen numbered player sounds; 5-9 are grunts, at most one a second.
constexpr int32_t kPlayerSounds[16] = {
    snd::snd_footstep1, snd::snd_footstep2, snd::snd_drop_light, snd::snd_drop_heavy, snd::snd_grunt1, snd::snd_grunt2,
    snd::snd_grunt3,    snd::snd_grunt4,    snd::snd_grunt5,     snd::snd_death1,     snd::snd_death2, snd::snd_death3,
    snd::snd_death4,    snd::snd_death6,    snd::snd_death5,     snd::snd_skull1,
};
constexpr int32_t kFirstGrunt = 5;
constexpr int32_t kLastGrunt = 9;
constexpr double kGruntInterval = 1000;

// Hit confirmation heard by the shooter, by hit zone (head, face, body, legs).
constexpr int32_t kZoneSounds[4] = {snd::snd_impact_head, snd::snd_impact_face, snd::snd_impact_body,
                                    snd::snd_impact_legs};

}  // namespace

GAME_SCRIPT(Audio_Emitter_Create) {
  Self(v::s_emit) = CreatePlacedEmitter(args[0], args[1]);
  return {};
}

GAME_SCRIPT(Audio_Emitter_Create2) {
  Self(v::s_emit2) = CreatePlacedEmitter(args[0], args[1]);
  return {};
}

GAME_SCRIPT(Audio_Emitter_Create3) {
  Self(v::s_emit3) = CreatePlacedEmitter(args[0], args[1]);
  return {};
}

GAME_SCRIPT(Audio_Emitter_Play) { return PlayOn(Self(v::s_emit), args[0], args[1]); }

GAME_SCRIPT(Audio_Emitter_Play2) {
  PlayOn(Self(v::s_emit2), args[0], args[1]);
  return {};
}

GAME_SCRIPT(Audio_Emitter_Play3) {
  PlayOn(Self(v::s_emit3), args[0], args[1]);
  return {};
}

GAME_SCRIPT(Audio_Emitter_Update_Position) {
  Call(bi::audio_emitter_position, Self(v::s_emit), args[0], args[1], 0);
  return {};
}

GAME_SCRIPT(Audio_Emitter_Update_Position2) {
  Call(bi::audio_emitter_position, Self(v::s_emit2), args[0], args[1], 0);
  return {};
}

GAME_SCRIPT(Audio_Emitter_Destroy) {
  Call(bi::audio_emitter_free, Self(v::s_emit));
  return {};
}

GAME_SCRIPT(Audio_Emitter_Destroy2) {
  Call(bi::audio_emitter_free, Self(v::s_emit2));
  return {};
}

GAME_SCRIPT(Audio_Emitter_Destroy3) {
  Call(bi::audio_emitter_free, Self(v::s_emit3));
  return {};
}

// (sound, loop, instance): plays on another instance's first emitter.
GAME_SCRIPT(Audio_Emitter_Play_Instance) {
  const Value instance = args[2];
  if (!InstanceExists(instance)) return 0;
  return PlayOn(Target(instance, v::s_emit), args[0], args[1]);
}

// (gain): every player instance's emitter takes the gain.
GAME_SCRIPT(Audio_Emitter_Gain_All_Players) {
  Self(v::aud_vol) = args[0];
  const Value gain = Self(v::aud_vol);
  With(obj::obj_player, [&] {
    if (IsSet(Call(bi::audio_emitter_exists, Self(v::s_emit)))) Call(bi::audio_emitter_gain, Self(v::s_emit), gain);
  });
  return {};
}

// (sound, play-with): queues an announcer comment while a match runs.
GAME_SCRIPT(Audio_Add_Comment) {
  if (!InstanceExists(obj::obj_audio_commentary) || !InstanceExists(obj::obj_init_level)) return {};
  if (IsSet(Target(obj::obj_init_level, v::kill))) return {};
  const Value &sound = args[0], &playWith = args[1];
  With(obj::obj_audio_commentary, [&] {
    Call(bi::ds_list_add, Self(v::comments), sound);
    Call(bi::ds_list_add, Self(v::play_with), playWith);
  });
  return {};
}

// (player, number): one of the numbered player sounds on the player's emitter.
GAME_SCRIPT(Sound_Play_Player_Sound) {
  const Value player = args[0];
  const double number = args[1].Real();
  if (!AboveEps(std::fabs(number)) || !InstanceExists(player)) return {};
  const double whole = std::trunc(number);
  if (whole < 1 || whole > 16) return {};
  const int32_t n = static_cast<int32_t>(whole);
  With(player, [&] {
    if (n >= kFirstGrunt && n <= kLastGrunt) {
      if (!TolGreater(CurrentTime(), Self(v::grunt_last_played).Real() + kGruntInterval)) return;
      Self(v::grunt_last_played) = CurrentTime();
    }
    PlayOn(Self(v::s_emit), kPlayerSounds[n - 1], 0);
  });
  return {};
}

// (killed, kind): the player sound number a hit asks for.
GAME_SCRIPT(Choose_Hit_Sound) {
  if (!IsSet(args[0])) return Call(bi::choose, 5, 6, 7, 8, 9);
  const double kind = args[1].Real();
  if (TolEqual(kind, 0)) return Call(bi::choose, 10, 11, 12, 13, 14);
  if (TolEqual(kind, 1)) return 16;
  if (TolEqual(kind, 2)) return 15;
  return 0;
}

// (shooter, victim, zone): the shooter hears the zone, the victim hears it
// was hit, everybody else hears an impact at the victim.
GAME_SCRIPT(Ammo_Decide_Impact_Sound) {
  const Value shooter = args[0], victim = args[1];
  const double zone = args[2].Real();
  const Value me = Global(g::computer_name);
  if (shooter != me) {
    if (victim == me) {
      PlayGlobalOnce(snd::snd_impact_take);
      return {};
    }
    Self(v::am_get_inst) = Get_Instance_From_Comp_Name({victim});
    if (Self(v::am_get_inst) > 0 && !IsSet(Call(bi::audio_is_playing, snd::snd_general_impact))) {
      PlayOn(Target(Self(v::am_get_inst), v::s_emit), snd::snd_general_impact, 0);
    }
    return {};
  }
  for (int32_t z = 0; z < 4; ++z) {
    if (TolEqual(zone, z)) PlayGlobalOnce(kZoneSounds[z]);
  }
  return {};
}

}  // namespace game
