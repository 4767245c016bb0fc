// The sound group of built-ins: legacy sound_*, cd_*, MCI_command and the
// audio_* routines of the engine.
#include "runner/audio/audio_builtins.h"

#include <cstring>
#include <string>

#include "runner/audio/voice_engine.h"
#include "runner/audio/cd_audio.h"
#include "runner/audio/legacy_sound.h"
#include "runner/audio/mci.h"
#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/shell/error_report.h"

namespace {

using namespace binder;

// audio_* routines do nothing under -noaudio, not even read their arguments.
bool AudioOn() { return !Audio_Disabled(); }

// ---- legacy sound_* ----

// The legacy routines run only while the old sound system is the one in use.
bool LegacyMode() { return !Audio_NewAudio() && !Audio_Disabled(); }

// The legacy sound kind: "Sound does not exist." for an index naming no sound.
struct LegacySoundKind {
  using Item = CSound;
  // Every routine that takes a LegacySound gets its index checked here, so the individual lambdas
  // in the table carry no existence test of their own. The result is null after the error has been
  // shown.
  static CSound* Find(int32_t index) {
    CSound* s = Sound_Data(index);
    if (!s) Error_Show_Action("Sound does not exist.", false);
    return s;
  }
};
using LegacySound = Handle<LegacySoundKind>;

// Effects and 3D settings the legacy system accepts and ignores after checking
// the sound; the rest of their arguments are never read.
template <int Ignored>
void SoundValidate(LegacySound, Unread<Ignored>) {}
// Takes no sound argument, so unlike SoundValidate it cannot raise the missing-sound error. Both
// routines built on it are bound without LegacyMode, so they are accepted and do nothing whichever
// sound system is in use.
template <int Ignored>
void Nothing(Unread<Ignored>) {}

// ---- cd_* and MCI ----

std::string MciCommand(Text command) {
  // Zero-filled so that a command which writes no reply still returns an empty string. The full
  // size is passed along as the limit for the reply.
  char reply[256] = {};
  Mci_SendString(command, reply, sizeof reply);
  // Converting to std::string copies up to the first zero byte, so the result does not refer to
  // the local array after the return.
  return reply;
}

// ---- audio_* ----

void Deprecated(const char* name) { g_Console.debug->Output("%s :: deprecated function\n", name); }

// An emitter field (of one in use or freed), or the fallback for an id that
// names no emitter or a stopped engine.
template <float AudioEmitter::*Field, int Fallback>
double EmitterGet(Handle<AudioEmitterRecordKind, int32_t, Fallback> e) {
  // The field is a compile-time member pointer, so one template serves gain, pitch, position and
  // velocity. There is no null test here: the handle has to resolve the emitter or supply the
  // fallback, which is 1 for pitch and 0 for the others. Widening keeps the float's rounding, so a
  // stored 0.1 reads back as about 0.1000000015.
  return static_cast<double>((*e).*Field);
}

// Sync-group routines mark their result as a real without giving it a value,
// so they fill the result block themselves.
template <void (*Action)(int32_t)>
BUILTIN_ROUTINE(SyncAction) {
  // These routines are registered through Raw rather than Bind, so no AudioOn guard runs ahead of
  // them and the test has to be made here. With audio disabled the routine leaves before touching
  // either the result block or the arguments.
  if (Audio_Disabled()) return;
  // Set before the action runs. Action returns void, so there is no number to store beside the
  // kind.
  result->kind = KIND_REAL;
  // Only the first argument is read, as an integer, and handed to the routine named in the
  // template argument. A routine needing a second argument or a return value does not fit this
  // wrapper and belongs under AUDIO instead.
  Action(VXGetInt32(args, 0));
}

// The macro makes its argument a template argument of Bind. The unary plus on the lambdas turns
// each into a plain function pointer, which works only while they capture nothing. An argument
// with a comma outside round parentheses, such as EmitterGet with its two template arguments,
// needs an extra pair of parentheses, or the preprocessor would see two macro arguments.
#define AUDIO(fn) Bind<fn, AudioOn>
// The two guards are not opposites. LegacyMode needs audio enabled and the old system in use,
// while AudioOn only needs audio enabled. With the old system active both sound_* and audio_*
// routines run; with the new one only audio_* do; with audio disabled neither does. Entries
// written with plain Bind, such as cd_* and MCI_command, run in all three cases.
#define LEGACY(fn) Bind<fn, LegacyMode>

// Each entry ties a script name to a function, and the function's parameter list decides how many
// arguments are taken, in which order and as which types. Reordering lambda parameters therefore
// changes what scripts must pass, even if the call inside still compiles. For SoundValidate the
// number counts the arguments after the sound: sound_effect_chorus takes the sound and 7 more.
// Keep entries in place, since registration follows this order.
const BuiltinEntry kSoundFunctions[] = {
    LEGACY(+[](LegacySound s) { Sound_Play(s.id, false); })("sound_play"),
    LEGACY(+[](LegacySound s) { Sound_Play(s.id, true); })("sound_loop"),
    LEGACY(+[](LegacySound s) { Sound_Stop(s.id); })("sound_stop"),
    LEGACY(LegacySound_StopAll)("sound_stop_all"),
    LEGACY(Sound_IsPlaying)("sound_isplaying"),
    LEGACY(+[](LegacySound s, double v) { Sound_SetVolume(s.id, v); })("sound_volume"),
    LEGACY(+[](LegacySound s, double v, int32_t ms) { Sound_Fade(s.id, v, ms); })("sound_fade"),
    LEGACY(SoundValidate<1>)("sound_pan"),
    Bind<Nothing<1>>("sound_background_tempo"),
    LEGACY(LegacySound_SetGlobalVolume)("sound_global_volume"),
    Bind<Nothing<1>>("sound_set_search_directory"),
    LEGACY(SoundValidate<1>)("sound_effect_set", true),
    LEGACY(SoundValidate<7>)("sound_effect_chorus", true),
    LEGACY(SoundValidate<6>)("sound_effect_compressor", true),
    LEGACY(SoundValidate<5>)("sound_effect_echo", true),
    LEGACY(SoundValidate<7>)("sound_effect_flanger", true),
    LEGACY(SoundValidate<2>)("sound_effect_gargle", true),
    LEGACY(SoundValidate<3>)("sound_effect_equalizer", true),
    LEGACY(SoundValidate<4>)("sound_effect_reverb", true),
    LEGACY(SoundValidate<3>)("sound_3d_set_sound_position", true),
    LEGACY(SoundValidate<3>)("sound_3d_set_sound_velocity", true),
    LEGACY(SoundValidate<2>)("sound_3d_set_sound_distance", true),
    LEGACY(SoundValidate<6>)("sound_3d_set_sound_cone", true),
    Bind<CD_Init>("cd_init", true),
    Bind<CD_Present>("cd_present", true),
    Bind<CD_Number>("cd_number", true),
    Bind<CD_Playing>("cd_playing", true),
    Bind<CD_Paused>("cd_paused", true),
    Bind<CD_Track>("cd_track", true),
    Bind<CD_Length>("cd_length", true),
    Bind<CD_TrackLength>("cd_track_length", true),
    Bind<CD_Position>("cd_position", true),
    Bind<CD_TrackPosition>("cd_track_position", true),
    Bind<CD_Play>("cd_play", true),
    Bind<CD_Stop>("cd_stop", true),
    Bind<CD_Pause>("cd_pause", true),
    Bind<CD_Resume>("cd_resume", true),
    Bind<CD_SetPosition>("cd_set_position", true),
    Bind<CD_SetTrackPosition>("cd_set_track_position", true),
    Bind<CD_OpenDoor>("cd_open_door", true),
    Bind<CD_CloseDoor>("cd_close_door", true),
    Bind<MciCommand>("MCI_command", true),
    AUDIO(+[](NarrowReal x, NarrowReal y, NarrowReal z) { Audio_SetListenerPosition(0, x, y, z); })(
        "audio_listener_position", true),
    AUDIO(+[](NarrowReal x, NarrowReal y, NarrowReal z) { Audio_SetListenerVelocity(0, x, y, z); })(
        "audio_listener_velocity", true),
    AUDIO(+[](NarrowReal lx, NarrowReal ly, NarrowReal lz, NarrowReal ux, NarrowReal uy, NarrowReal uz) {
      // The routines without an index always act on listener 0; the audio_listener_set_* versions
      // further down take the index as their first argument and call the same functions.
      Audio_SetListenerOrientation(0, lx, ly, lz, ux, uy, uz);
    })("audio_listener_orientation", true),
    AUDIO(+[](int32_t e, NarrowReal x, NarrowReal y, NarrowReal z) { Audio_EmitterPosition(e, x, y, z); })(
        "audio_emitter_position", true),
    AUDIO(+[](int32_t e, NarrowReal x, NarrowReal y, NarrowReal z) { Audio_EmitterVelocity(e, x, y, z); })(
        "audio_emitter_velocity", true),
    AUDIO(Audio_System)("audio_system", true),
    AUDIO(Audio_EmitterCreate)("audio_emitter_create", true),
    AUDIO(Audio_EmitterFree)("audio_emitter_free", true),
    AUDIO(+[](int32_t s, NarrowReal priority, int32_t loop) { return Audio_PlaySimpleSound(s, priority, loop); })(
        "audio_play_sound", true),
    AUDIO(+[](int32_t e, int32_t s, int32_t loop, NarrowReal priority) {
      // Here loop comes before priority, whereas audio_play_sound takes priority before loop. Both
      // orders are part of the script interface, so the two lambdas cannot be made alike without
      // breaking callers.
      return Audio_PlaySound(e, s, loop, priority);
    })("audio_play_sound_on", true),
    AUDIO(+[](int32_t s, NarrowReal x, NarrowReal y, NarrowReal z, NarrowReal reference, NarrowReal maximum,
              NarrowReal factor, int32_t loop, NarrowReal priority) {
      // Nine arguments go through in the order scripts give them: sound, position, the three
      // falloff values, then loop and priority as in audio_play_sound_on.
      return Audio_PlaySoundAt(s, x, y, z, reference, maximum, factor, loop, priority);
    })("audio_play_sound_at", true),
    AUDIO(Audio_SetFalloffModel)("audio_falloff_set_model", true),
    AUDIO(Audio_StopSound)("audio_stop_sound", true),
    AUDIO(Audio_PauseSound)("audio_pause_sound", true),
    AUDIO(Audio_ResumeSound)("audio_resume_sound", true),
    AUDIO(Audio_PauseAll)("audio_pause_all", true),
    AUDIO(Audio_ResumeAll)("audio_resume_all", true),
    AUDIO(Audio_IsPlaying)("audio_is_playing", true),
    AUDIO(Audio_IsPaused)("audio_is_paused", true),
    AUDIO(Audio_Exists)("audio_exists", true),
    AUDIO(+[](NarrowReal gain) { Audio_SetMasterGain(0, gain); })("audio_master_gain", true),
    AUDIO(Audio_EmitterExists)("audio_emitter_exists", true),
    AUDIO(Audio_GetType)("audio_get_type", true),
    AUDIO(+[](int32_t e, NarrowReal gain) { Audio_EmitterGain(e, gain); })("audio_emitter_gain", true),
    AUDIO(+[](int32_t e, NarrowReal pitch) { Audio_EmitterPitch(e, pitch); })("audio_emitter_pitch", true),
    AUDIO(+[](int32_t e, NarrowReal reference, NarrowReal maximum, NarrowReal factor) {
      // The falloff values keep the order reference, maximum, factor, the same as in
      // audio_play_sound_at.
      Audio_SetEmitterFalloff(e, reference, maximum, factor);
    })("audio_emitter_falloff", true),
    AUDIO(Audio_SetChannelCount)("audio_channel_num", true),
    AUDIO(+[](Unread<2>) { Deprecated("audio_play_music"); })("audio_play_music"),
    AUDIO(+[] { Deprecated("audio_stop_music"); })("audio_stop_music", true),
    AUDIO(+[] { Deprecated("audio_pause_music"); })("audio_pause_music", true),
    AUDIO(+[] { Deprecated("audio_resume_music"); })("audio_resume_music", true),
    AUDIO(+[] {
      // The other deprecated music routines only log and return nothing. This one asks a question,
      // so it also answers 0, meaning no music is playing. As they are all bound with AUDIO,
      // nothing is logged when audio is disabled.
      Deprecated("audio_music_is_playing");
      return 0;
    })("audio_music_is_playing", true),
    AUDIO(+[](Unread<2>) { Deprecated("audio_music_gain"); })("audio_music_gain", true),
    AUDIO(Audio_SoundGain)("audio_sound_gain", true),
    AUDIO(Audio_SoundPitch)("audio_sound_pitch", true),
    AUDIO(+[] { Audio_StopAll(false); })("audio_stop_all", true),
    AUDIO(Audio_GetLength)("audio_sound_length", true),
    AUDIO((EmitterGet<&AudioEmitter::gain, 0>))("audio_emitter_get_gain", true),
    AUDIO((EmitterGet<&AudioEmitter::pitch, 1>))("audio_emitter_get_pitch", true),
    AUDIO((EmitterGet<&AudioEmitter::x, 0>))("audio_emitter_get_x", true),
    AUDIO((EmitterGet<&AudioEmitter::y, 0>))("audio_emitter_get_y", true),
    AUDIO((EmitterGet<&AudioEmitter::z, 0>))("audio_emitter_get_z", true),
    AUDIO((EmitterGet<&AudioEmitter::vx, 0>))("audio_emitter_get_vx", true),
    AUDIO((EmitterGet<&AudioEmitter::vy, 0>))("audio_emitter_get_vy", true),
    AUDIO((EmitterGet<&AudioEmitter::vz, 0>))("audio_emitter_get_vz", true),
    AUDIO(+[](int32_t l, NarrowReal x, NarrowReal y, NarrowReal z) { Audio_SetListenerPosition(l, x, y, z); })(
        "audio_listener_set_position", true),
    AUDIO(+[](int32_t l, NarrowReal x, NarrowReal y, NarrowReal z) { Audio_SetListenerVelocity(l, x, y, z); })(
        "audio_listener_set_velocity", true),
    AUDIO(+[](int32_t l, NarrowReal lx, NarrowReal ly, NarrowReal lz, NarrowReal ux, NarrowReal uy, NarrowReal uz) {
      // Same call as audio_listener_orientation, with the listener index from the script in place
      // of the fixed 0.
      Audio_SetListenerOrientation(l, lx, ly, lz, ux, uy, uz);
    })("audio_listener_set_orientation", true),
    AUDIO(Audio_GetListenerData)("audio_listener_get_data", true),
    AUDIO(+[](int32_t l, NarrowReal gain) { Audio_SetMasterGain(l, gain); })("audio_set_master_gain", true),
    AUDIO(Audio_GetMasterGain)("audio_get_master_gain", true),
    AUDIO(Audio_SoundGetGain)("audio_sound_get_gain", true),
    AUDIO(Audio_SoundGetPitch)("audio_sound_get_pitch", true),
    AUDIO(Audio_GetName)("audio_get_name", true),
    AUDIO(Audio_SetTrackPos)("audio_sound_set_track_position", true),
    AUDIO(Audio_GetTrackPos)("audio_sound_get_track_position", true),
    AUDIO(AudioGroup_LoadGroup)("audio_group_load"),
    AUDIO(AudioGroup_Unload)("audio_group_unload"),
    AUDIO(AudioGroup_IsLoaded)("audio_group_is_loaded"),
    AUDIO(AudioGroup_LoadProgress)("audio_group_load_progress"),
    AUDIO(AudioGroup_GetName)("audio_group_name"),
    AUDIO(Audio_StopGroup)("audio_group_stop_all"),
    AUDIO(+[](int32_t g, NarrowReal gain, int32_t ms) { Audio_GroupSetGain(g, gain, ms); })("audio_group_set_gain"),
    AUDIO(Audio_CreateBufferSound)("audio_create_buffer_sound"),
    AUDIO(Audio_FreeBufferSound)("audio_free_buffer_sound"),
    AUDIO(Audio_CreatePlayQueue)("audio_create_play_queue"),
    AUDIO(Audio_FreePlayQueue)("audio_free_play_queue"),
    AUDIO(Audio_QueueSound)("audio_queue_sound"),
    AUDIO(Audio_StartRecording)("audio_start_recording"),
    // The one audio_* routine without the -noaudio guard.
    Bind<Audio_StopRecording>("audio_stop_recording"),
    AUDIO(Audio_GetRecorderCount)("audio_get_recorder_count"),
    AUDIO(Audio_GetRecorderInfo)("audio_get_recorder_info"),
    AUDIO(Audio_GetSoundListenerMask)("audio_sound_get_listener_mask", true),
    AUDIO(Audio_SetSoundListenerMask)("audio_sound_set_listener_mask", true),
    AUDIO(Audio_EmitterGetListenerMask)("audio_emitter_get_listener_mask", true),
    AUDIO(Audio_EmitterSetListenerMask)("audio_emitter_set_listener_mask", true),
    AUDIO(+[] { return Audio_Engine().defaultListenerMask; })("audio_get_listener_mask", true),
    AUDIO(+[](uint32_t mask) { Audio_Engine().defaultListenerMask = mask; })("audio_set_listener_mask", true),
    AUDIO(Audio_GetListenerInfo)("audio_get_listener_info", true),
    AUDIO(+[] { return 1; })("audio_get_listener_count", true),
    // The looping flag is read as an integer like every flag of the group: any
    // value other than 0 after truncation loops.
    AUDIO(+[](int32_t loop) { return Audio_CreateSyncGroup(loop != 0); })("audio_create_sync_group"),
    Raw("audio_destroy_sync_group", SyncAction<Audio_DestroySyncGroup>, 1),
    AUDIO(Audio_PlayInSyncGroup)("audio_play_in_sync_group"),
    Raw("audio_start_sync_group", SyncAction<Audio_StartSyncGroup>, 1),
    Raw("audio_pause_sync_group", SyncAction<Audio_PauseSyncGroup>, 1),
    Raw("audio_resume_sync_group", SyncAction<Audio_ResumeSyncGroup>, 1),
    Raw("audio_stop_sync_group", SyncAction<Audio_StopSyncGroup>, 1),
    AUDIO(Audio_SyncGroupGetTrackPos)("audio_sync_group_get_track_pos"),
    Raw("audio_sync_group_debug", SyncAction<Audio_SyncGroupDebug>, 1),
    AUDIO(Audio_SyncGroupIsPlaying)("audio_sync_group_is_playing"),
    AUDIO(+[](Text name) { return Audio_CreateStream(name.text); })("audio_create_stream"),
    AUDIO(Audio_DestroyStream)("audio_destroy_stream"),
    Raw("audio_debug", SyncAction<Audio_Debug>, 1),
};

#undef AUDIO
#undef LEGACY

}  // namespace

// The table has internal linkage, so this call is the only way its entries reach the registry.
// Array order is registration order. The table has static storage and stays valid after the call
// returns. Call this from ordinary startup code rather than from a static initialiser in another
// source file, because C++ does not fix the order of dynamic initialisation between source files.
void InitSoundFunctions() { Builtin_Register(kSoundFunctions); }
