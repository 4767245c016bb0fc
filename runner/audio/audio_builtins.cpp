// The sound group of built-ins: legacy sound_*, cd_*, MCI_command and the
// audio_* routines of the engine.
#include "runner/audio/audio_builtins.h"

#include <cstring>

#include "runner/audio/audio.h"
#include "runner/audio/audio_host.h"
#include "runner/audio/cd_audio.h"
#include "runner/audio/legacy_sound.h"
#include "runner/audio/mci.h"
#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"

namespace {

#define BUILTIN(fn) void fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
#define UNUSED_ARGS \
  (void)argc;       \
  (void)args;       \
  (void)result

void SetReal(RValue* r, double d) { *r = MakeReal(d); }

int32_t I(RValue* a, int i) { return VXGetInt32(a, i); }
double D(RValue* a, int i) { return VXGetReal(a, i); }
float F(RValue* a, int i) { return static_cast<float>(VXGetReal(a, i)); }

// audio_* routines do nothing under -noaudio.
#define AUDIO_GUARD \
  if (Audio_Disabled()) return

// ---- legacy sound_* ----

bool LegacyMode() { return !Audio_NewAudio() && !Audio_Disabled(); }

// The legacy routines' index check: "Sound does not exist." when no sound.
bool LegacySound(RValue* args, int32_t* index) {
  *index = I(args, 0);
  if (Sound_Exists(*index)) return true;
  AudioHost_ErrorShow("Sound does not exist.");
  return false;
}

BUILTIN(F_SoundPlay) {
  UNUSED_ARGS;
  int32_t i;
  if (LegacyMode() && LegacySound(args, &i)) Sound_Play(i, false);
}
BUILTIN(F_SoundLoop) {
  UNUSED_ARGS;
  int32_t i;
  if (LegacyMode() && LegacySound(args, &i)) Sound_Play(i, true);
}
BUILTIN(F_SoundStop) {
  UNUSED_ARGS;
  int32_t i;
  if (LegacyMode() && LegacySound(args, &i)) Sound_Stop(i);
}
BUILTIN(F_SoundStopAll) {
  UNUSED_ARGS;
  if (LegacyMode()) LegacySound_StopAll();
}
BUILTIN(F_SoundIsPlaying) {
  UNUSED_ARGS;
  if (!LegacyMode()) return;
  SetReal(result, Sound_IsPlaying(I(args, 0)) ? 1.0 : 0.0);
}
BUILTIN(F_SoundVolume) {
  UNUSED_ARGS;
  int32_t i;
  if (LegacyMode() && LegacySound(args, &i)) Sound_SetVolume(i, D(args, 1));
}
BUILTIN(F_SoundFade) {
  UNUSED_ARGS;
  int32_t i;
  if (LegacyMode() && LegacySound(args, &i)) Sound_Fade(i, D(args, 1), I(args, 2));
}
BUILTIN(F_SoundValidate) {
  UNUSED_ARGS;
  int32_t i;
  if (LegacyMode()) LegacySound(args, &i);
}
BUILTIN(F_Nothing) { UNUSED_ARGS; }
BUILTIN(F_SoundGlobalVolume) {
  UNUSED_ARGS;
  if (LegacyMode()) LegacySound_SetGlobalVolume(D(args, 0));
}

// ---- cd_* and MCI ----

BUILTIN(F_CdInit) {
  UNUSED_ARGS;
  CD_Init();
}
BUILTIN(F_CdPresent) { SetReal(result, CD_Present() ? 1 : 0), (void)argc, (void)args; }
BUILTIN(F_CdNumber) { SetReal(result, CD_Number()), (void)argc, (void)args; }
BUILTIN(F_CdPlaying) { SetReal(result, CD_Playing() ? 1 : 0), (void)argc, (void)args; }
BUILTIN(F_CdPaused) { SetReal(result, CD_Paused() ? 1 : 0), (void)argc, (void)args; }
BUILTIN(F_CdTrack) { SetReal(result, CD_Track()), (void)argc, (void)args; }
BUILTIN(F_CdLength) { SetReal(result, CD_Length()), (void)argc, (void)args; }
BUILTIN(F_CdTrackLength) { SetReal(result, CD_TrackLength(I(args, 0))), (void)argc; }
BUILTIN(F_CdPosition) { SetReal(result, CD_Position()), (void)argc, (void)args; }
BUILTIN(F_CdTrackPosition) { SetReal(result, CD_TrackPosition()), (void)argc, (void)args; }
BUILTIN(F_CdPlay) {
  UNUSED_ARGS;
  CD_Play(I(args, 0), I(args, 1));
}
BUILTIN(F_CdStop) {
  UNUSED_ARGS;
  CD_Stop();
}
BUILTIN(F_CdPause) {
  UNUSED_ARGS;
  CD_Pause();
}
BUILTIN(F_CdResume) {
  UNUSED_ARGS;
  CD_Resume();
}
BUILTIN(F_CdSetPosition) {
  UNUSED_ARGS;
  CD_SetPosition(I(args, 0));
}
BUILTIN(F_CdSetTrackPosition) {
  UNUSED_ARGS;
  CD_SetTrackPosition(I(args, 0));
}
BUILTIN(F_CdOpenDoor) {
  UNUSED_ARGS;
  CD_OpenDoor();
}
BUILTIN(F_CdCloseDoor) {
  UNUSED_ARGS;
  CD_CloseDoor();
}
BUILTIN(F_MciCommand) {
  (void)argc;
  char reply[256] = {};
  const char* command = VXGetString(args, 0);
  Mci_SendString(command ? command : "", reply, sizeof reply);
  RValue_SetString(result, reply);
}

// ---- audio_* ----

BUILTIN(F_ListenerPosition) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetListenerPosition(0, F(args, 0), F(args, 1), F(args, 2));
}
BUILTIN(F_ListenerVelocity) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetListenerVelocity(0, F(args, 0), F(args, 1), F(args, 2));
}
BUILTIN(F_ListenerOrientation) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetListenerOrientation(0, F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}
BUILTIN(F_EmitterPosition) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_EmitterPosition(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN(F_EmitterVelocity) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_EmitterVelocity(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN(F_AudioSystem) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_System());
}
BUILTIN(F_EmitterCreate) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_EmitterCreate());
}
BUILTIN(F_EmitterFree) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_EmitterFree(I(args, 0));
}
BUILTIN(F_PlaySound) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_PlaySimpleSound(I(args, 0), F(args, 1), I(args, 2)));
}
BUILTIN(F_PlaySoundOn) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_PlaySound(I(args, 0), I(args, 1), I(args, 2), F(args, 3)));
}
BUILTIN(F_PlaySoundAt) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_PlaySoundAt(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                    F(args, 6), I(args, 7), F(args, 8)));
}
BUILTIN(F_FalloffSetModel) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetFalloffModel(I(args, 0));
}
BUILTIN(F_StopSound) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_StopSound(I(args, 0));
}
BUILTIN(F_PauseSound) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_PauseSound(I(args, 0));
}
BUILTIN(F_ResumeSound) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_ResumeSound(I(args, 0));
}
BUILTIN(F_PauseAll) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_PauseAll();
}
BUILTIN(F_ResumeAll) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_ResumeAll();
}
BUILTIN(F_IsPlaying) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_IsPlaying(I(args, 0)) ? 1 : 0);
}
BUILTIN(F_IsPaused) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_IsPaused(I(args, 0)) ? 1 : 0);
}
BUILTIN(F_Exists) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_Exists(I(args, 0)) ? 1 : 0);
}
BUILTIN(F_MasterGain) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetMasterGain(0, F(args, 0));
}
BUILTIN(F_EmitterExists) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_EmitterExists(I(args, 0)) ? 1 : 0);
}
BUILTIN(F_GetType) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_GetType(I(args, 0)));
}
BUILTIN(F_EmitterGain) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_EmitterGain(I(args, 0), F(args, 1));
}
BUILTIN(F_EmitterPitch) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_EmitterPitch(I(args, 0), F(args, 1));
}
BUILTIN(F_EmitterFalloff) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetEmitterFalloff(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN(F_ChannelNum) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetChannelCount(I(args, 0));
}

#define DEPRECATED(fn, name)                                     \
  BUILTIN(fn) {                                                  \
    UNUSED_ARGS;                                                 \
    AUDIO_GUARD;                                                 \
    DebugConsole->Output("%s :: deprecated function\n", name);   \
  }
DEPRECATED(F_PlayMusic, "audio_play_music")
DEPRECATED(F_StopMusic, "audio_stop_music")
DEPRECATED(F_PauseMusic, "audio_pause_music")
DEPRECATED(F_ResumeMusic, "audio_resume_music")
DEPRECATED(F_MusicGain, "audio_music_gain")
BUILTIN(F_MusicIsPlaying) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  DebugConsole->Output("%s :: deprecated function\n", "audio_music_is_playing");
  SetReal(result, 0);
}

BUILTIN(F_SoundGain) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SoundGain(I(args, 0), VXGetFloat(args, 1), I(args, 2));
}
BUILTIN(F_SoundPitch) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SoundPitch(I(args, 0), VXGetFloat(args, 1));
}
BUILTIN(F_StopAll) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_StopAll(false);
}
BUILTIN(F_SoundLength) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_GetLength(I(args, 0)));
}

#define EMITTER_GET(fn, expr, fallback)                \
  BUILTIN(fn) {                                        \
    UNUSED_ARGS;                                       \
    AUDIO_GUARD;                                       \
    AudioEmitter* e = Audio_Emitter(I(args, 0));       \
    const bool ok = e && e->inUse && Audio_Active();   \
    SetReal(result, ok ? static_cast<double>(expr) : (fallback)); \
  }
EMITTER_GET(F_EmitterGetGain, e->gain, 0.0)
EMITTER_GET(F_EmitterGetPitch, e->pitch, 1.0)
EMITTER_GET(F_EmitterGetX, e->x, 0.0)
EMITTER_GET(F_EmitterGetY, e->y, 0.0)
EMITTER_GET(F_EmitterGetZ, e->z, 0.0)
EMITTER_GET(F_EmitterGetVx, e->vx, 0.0)
EMITTER_GET(F_EmitterGetVy, e->vy, 0.0)
EMITTER_GET(F_EmitterGetVz, e->vz, 0.0)

BUILTIN(F_ListenerSetPosition) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetListenerPosition(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN(F_ListenerSetVelocity) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetListenerVelocity(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
BUILTIN(F_ListenerSetOrientation) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetListenerOrientation(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6));
}
BUILTIN(F_ListenerGetData) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_GetListenerData(I(args, 0)));
}
BUILTIN(F_SetMasterGain) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetMasterGain(I(args, 0), F(args, 1));
}
BUILTIN(F_GetMasterGain) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_GetMasterGain(I(args, 0)));
}
BUILTIN(F_SoundGetGain) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_SoundGetGain(I(args, 0)));
}
BUILTIN(F_SoundGetPitch) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_SoundGetPitch(I(args, 0)));
}
BUILTIN(F_GetName) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  RValue_SetString(result, Audio_GetName(I(args, 0)).c_str());
}
BUILTIN(F_SetTrackPosition) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetTrackPos(I(args, 0), VXGetFloat(args, 1));
}
BUILTIN(F_GetTrackPosition) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_GetTrackPos(I(args, 0)));
}
BUILTIN(F_GroupLoad) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, AudioGroup_LoadGroup(I(args, 0)) ? 1 : 0);
}
BUILTIN(F_GroupUnload) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, AudioGroup_Unload(I(args, 0)) ? 1 : 0);
}
BUILTIN(F_GroupIsLoaded) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, AudioGroup_IsLoaded(I(args, 0)) ? 1 : 0);
}
BUILTIN(F_GroupLoadProgress) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, AudioGroup_LoadProgress(I(args, 0)));
}
BUILTIN(F_GroupName) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  RValue_SetString(result, AudioGroup_GetName(I(args, 0)).c_str());
}
BUILTIN(F_GroupStopAll) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_StopGroup(I(args, 0));
}
BUILTIN(F_GroupSetGain) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_GroupSetGain(I(args, 0), F(args, 1), I(args, 2));
}
BUILTIN(F_CreateBufferSound) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_CreateBufferSound(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5)));
}
BUILTIN(F_FreeBufferSound) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_FreeBufferSound(I(args, 0)));
}
BUILTIN(F_CreatePlayQueue) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_CreatePlayQueue(I(args, 0), I(args, 1), I(args, 2)));
}
BUILTIN(F_FreePlayQueue) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_FreePlayQueue(I(args, 0)));
}
BUILTIN(F_QueueSound) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_QueueSound(I(args, 0), I(args, 1), I(args, 2), I(args, 3)));
}
BUILTIN(F_StartRecording) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_StartRecording(I(args, 0)));
}
BUILTIN(F_StopRecording) {
  UNUSED_ARGS;
  SetReal(result, Audio_StopRecording(I(args, 0)));
}
BUILTIN(F_GetRecorderCount) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_GetRecorderCount());
}
BUILTIN(F_GetRecorderInfo) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_GetRecorderInfo(I(args, 0)));
}
BUILTIN(F_SoundGetListenerMask) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_GetSoundListenerMask(I(args, 0)));
}
BUILTIN(F_SoundSetListenerMask) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_SetSoundListenerMask(I(args, 0), VXGetUint32(args, 1));
}
BUILTIN(F_EmitterGetListenerMask) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_EmitterGetListenerMask(I(args, 0)));
}
BUILTIN(F_EmitterSetListenerMask) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_EmitterSetListenerMask(I(args, 0), VXGetUint32(args, 1));
}
BUILTIN(F_GetListenerMask) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, static_cast<double>(Audio_Engine().defaultListenerMask));
}
BUILTIN(F_SetListenerMask) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  Audio_Engine().defaultListenerMask = VXGetUint32(args, 0);
}
BUILTIN(F_GetListenerInfo) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_GetListenerInfo(I(args, 0)));
}
BUILTIN(F_GetListenerCount) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, 1);
}
BUILTIN(F_CreateSyncGroup) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_CreateSyncGroup(VXGetBool(args, 0)));
}

// Sync-group routines mark their result as a real without giving it a value.
#define SYNC_ACTION(fn, call)    \
  BUILTIN(fn) {                  \
    UNUSED_ARGS;                 \
    AUDIO_GUARD;                 \
    result->kind = KIND_REAL;    \
    call(I(args, 0));            \
  }
SYNC_ACTION(F_DestroySyncGroup, Audio_DestroySyncGroup)
SYNC_ACTION(F_StartSyncGroup, Audio_StartSyncGroup)
SYNC_ACTION(F_PauseSyncGroup, Audio_PauseSyncGroup)
SYNC_ACTION(F_ResumeSyncGroup, Audio_ResumeSyncGroup)
SYNC_ACTION(F_StopSyncGroup, Audio_StopSyncGroup)
SYNC_ACTION(F_SyncGroupDebug, Audio_SyncGroupDebug)
SYNC_ACTION(F_Debug, Audio_Debug)

BUILTIN(F_PlayInSyncGroup) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_PlayInSyncGroup(I(args, 0), I(args, 1)));
}
BUILTIN(F_SyncGroupGetTrackPos) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_SyncGroupGetTrackPos(I(args, 0)));
}
BUILTIN(F_SyncGroupIsPlaying) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_SyncGroupIsPlaying(I(args, 0)) ? 1 : 0);
}
BUILTIN(F_CreateStream) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  const char* name = VXGetString(args, 0);
  SetReal(result, Audio_CreateStream(name ? name : ""));
}
BUILTIN(F_DestroyStream) {
  UNUSED_ARGS;
  AUDIO_GUARD;
  SetReal(result, Audio_DestroyStream(I(args, 0)));
}

struct Entry {
  const char* name;
  BuiltinRoutine routine;
  int32_t args;
  bool flag;
};

const Entry kSoundFunctions[] = {
    {"sound_play", F_SoundPlay, 1, false},
    {"sound_loop", F_SoundLoop, 1, false},
    {"sound_stop", F_SoundStop, 1, false},
    {"sound_stop_all", F_SoundStopAll, 0, false},
    {"sound_isplaying", F_SoundIsPlaying, 1, false},
    {"sound_volume", F_SoundVolume, 2, false},
    {"sound_fade", F_SoundFade, 3, false},
    {"sound_pan", F_SoundValidate, 2, false},
    {"sound_background_tempo", F_Nothing, 1, false},
    {"sound_global_volume", F_SoundGlobalVolume, 1, false},
    {"sound_set_search_directory", F_Nothing, 1, false},
    {"sound_effect_set", F_SoundValidate, 2, true},
    {"sound_effect_chorus", F_SoundValidate, 8, true},
    {"sound_effect_compressor", F_SoundValidate, 7, true},
    {"sound_effect_echo", F_SoundValidate, 6, true},
    {"sound_effect_flanger", F_SoundValidate, 8, true},
    {"sound_effect_gargle", F_SoundValidate, 3, true},
    {"sound_effect_equalizer", F_SoundValidate, 4, true},
    {"sound_effect_reverb", F_SoundValidate, 5, true},
    {"sound_3d_set_sound_position", F_SoundValidate, 4, true},
    {"sound_3d_set_sound_velocity", F_SoundValidate, 4, true},
    {"sound_3d_set_sound_distance", F_SoundValidate, 3, true},
    {"sound_3d_set_sound_cone", F_SoundValidate, 7, true},
    {"cd_init", F_CdInit, 0, true},
    {"cd_present", F_CdPresent, 0, true},
    {"cd_number", F_CdNumber, 0, true},
    {"cd_playing", F_CdPlaying, 0, true},
    {"cd_paused", F_CdPaused, 0, true},
    {"cd_track", F_CdTrack, 0, true},
    {"cd_length", F_CdLength, 0, true},
    {"cd_track_length", F_CdTrackLength, 1, true},
    {"cd_position", F_CdPosition, 0, true},
    {"cd_track_position", F_CdTrackPosition, 0, true},
    {"cd_play", F_CdPlay, 2, true},
    {"cd_stop", F_CdStop, 0, true},
    {"cd_pause", F_CdPause, 0, true},
    {"cd_resume", F_CdResume, 0, true},
    {"cd_set_position", F_CdSetPosition, 1, true},
    {"cd_set_track_position", F_CdSetTrackPosition, 1, true},
    {"cd_open_door", F_CdOpenDoor, 0, true},
    {"cd_close_door", F_CdCloseDoor, 0, true},
    {"MCI_command", F_MciCommand, 1, true},
    {"audio_listener_position", F_ListenerPosition, 3, true},
    {"audio_listener_velocity", F_ListenerVelocity, 3, true},
    {"audio_listener_orientation", F_ListenerOrientation, 6, true},
    {"audio_emitter_position", F_EmitterPosition, 4, true},
    {"audio_emitter_velocity", F_EmitterVelocity, 4, true},
    {"audio_system", F_AudioSystem, 0, true},
    {"audio_emitter_create", F_EmitterCreate, 0, true},
    {"audio_emitter_free", F_EmitterFree, 1, true},
    {"audio_play_sound", F_PlaySound, 3, true},
    {"audio_play_sound_on", F_PlaySoundOn, 4, true},
    {"audio_play_sound_at", F_PlaySoundAt, 9, true},
    {"audio_falloff_set_model", F_FalloffSetModel, 1, true},
    {"audio_stop_sound", F_StopSound, 1, true},
    {"audio_pause_sound", F_PauseSound, 1, true},
    {"audio_resume_sound", F_ResumeSound, 1, true},
    {"audio_pause_all", F_PauseAll, 0, true},
    {"audio_resume_all", F_ResumeAll, 0, true},
    {"audio_is_playing", F_IsPlaying, 1, true},
    {"audio_is_paused", F_IsPaused, 1, true},
    {"audio_exists", F_Exists, 1, true},
    {"audio_master_gain", F_MasterGain, 1, true},
    {"audio_emitter_exists", F_EmitterExists, 1, true},
    {"audio_get_type", F_GetType, 1, true},
    {"audio_emitter_gain", F_EmitterGain, 2, true},
    {"audio_emitter_pitch", F_EmitterPitch, 2, true},
    {"audio_emitter_falloff", F_EmitterFalloff, 4, true},
    {"audio_channel_num", F_ChannelNum, 1, true},
    {"audio_play_music", F_PlayMusic, 2, false},
    {"audio_stop_music", F_StopMusic, 0, true},
    {"audio_pause_music", F_PauseMusic, 0, true},
    {"audio_resume_music", F_ResumeMusic, 0, true},
    {"audio_music_is_playing", F_MusicIsPlaying, 0, true},
    {"audio_music_gain", F_MusicGain, 2, true},
    {"audio_sound_gain", F_SoundGain, 3, true},
    {"audio_sound_pitch", F_SoundPitch, 2, true},
    {"audio_stop_all", F_StopAll, 0, true},
    {"audio_sound_length", F_SoundLength, 1, true},
    {"audio_emitter_get_gain", F_EmitterGetGain, 1, true},
    {"audio_emitter_get_pitch", F_EmitterGetPitch, 1, true},
    {"audio_emitter_get_x", F_EmitterGetX, 1, true},
    {"audio_emitter_get_y", F_EmitterGetY, 1, true},
    {"audio_emitter_get_z", F_EmitterGetZ, 1, true},
    {"audio_emitter_get_vx", F_EmitterGetVx, 1, true},
    {"audio_emitter_get_vy", F_EmitterGetVy, 1, true},
    {"audio_emitter_get_vz", F_EmitterGetVz, 1, true},
    {"audio_listener_set_position", F_ListenerSetPosition, 4, true},
    {"audio_listener_set_velocity", F_ListenerSetVelocity, 4, true},
    {"audio_listener_set_orientation", F_ListenerSetOrientation, 7, true},
    {"audio_listener_get_data", F_ListenerGetData, 1, true},
    {"audio_set_master_gain", F_SetMasterGain, 2, true},
    {"audio_get_master_gain", F_GetMasterGain, 1, true},
    {"audio_sound_get_gain", F_SoundGetGain, 1, true},
    {"audio_sound_get_pitch", F_SoundGetPitch, 1, true},
    {"audio_get_name", F_GetName, 1, true},
    {"audio_sound_set_track_position", F_SetTrackPosition, 2, true},
    {"audio_sound_get_track_position", F_GetTrackPosition, 1, true},
    {"audio_group_load", F_GroupLoad, 1, false},
    {"audio_group_unload", F_GroupUnload, 1, false},
    {"audio_group_is_loaded", F_GroupIsLoaded, 1, false},
    {"audio_group_load_progress", F_GroupLoadProgress, 1, false},
    {"audio_group_name", F_GroupName, 1, false},
    {"audio_group_stop_all", F_GroupStopAll, 1, false},
    {"audio_group_set_gain", F_GroupSetGain, 3, false},
    {"audio_create_buffer_sound", F_CreateBufferSound, 6, false},
    {"audio_free_buffer_sound", F_FreeBufferSound, 1, false},
    {"audio_create_play_queue", F_CreatePlayQueue, 3, false},
    {"audio_free_play_queue", F_FreePlayQueue, 1, false},
    {"audio_queue_sound", F_QueueSound, 4, false},
    {"audio_start_recording", F_StartRecording, 1, false},
    {"audio_stop_recording", F_StopRecording, 1, false},
    {"audio_get_recorder_count", F_GetRecorderCount, 0, false},
    {"audio_get_recorder_info", F_GetRecorderInfo, 1, false},
    {"audio_sound_get_listener_mask", F_SoundGetListenerMask, 1, true},
    {"audio_sound_set_listener_mask", F_SoundSetListenerMask, 2, true},
    {"audio_emitter_get_listener_mask", F_EmitterGetListenerMask, 1, true},
    {"audio_emitter_set_listener_mask", F_EmitterSetListenerMask, 2, true},
    {"audio_get_listener_mask", F_GetListenerMask, 0, true},
    {"audio_set_listener_mask", F_SetListenerMask, 1, true},
    {"audio_get_listener_info", F_GetListenerInfo, 1, true},
    {"audio_get_listener_count", F_GetListenerCount, 0, true},
    {"audio_create_sync_group", F_CreateSyncGroup, 1, false},
    {"audio_destroy_sync_group", F_DestroySyncGroup, 1, false},
    {"audio_play_in_sync_group", F_PlayInSyncGroup, 2, false},
    {"audio_start_sync_group", F_StartSyncGroup, 1, false},
    {"audio_pause_sync_group", F_PauseSyncGroup, 1, false},
    {"audio_resume_sync_group", F_ResumeSyncGroup, 1, false},
    {"audio_stop_sync_group", F_StopSyncGroup, 1, false},
    {"audio_sync_group_get_track_pos", F_SyncGroupGetTrackPos, 1, false},
    {"audio_sync_group_debug", F_SyncGroupDebug, 1, false},
    {"audio_sync_group_is_playing", F_SyncGroupIsPlaying, 1, false},
    {"audio_create_stream", F_CreateStream, 1, false},
    {"audio_destroy_stream", F_DestroyStream, 1, false},
    {"audio_debug", F_Debug, 1, false},
};

}  // namespace

void InitSoundFunctions() {
  for (const Entry& e : kSoundFunctions) Function_Add(e.name, e.routine, e.args, e.flag);
}
