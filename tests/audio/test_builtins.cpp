// The sound group of built-ins: the -noaudio and legacy-mode rules,
// deprecated routines, MCI_command and CD audio.
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "runner/audio/audio_builtins.h"
#include "runner/audio/cd_audio.h"
#include "runner/audio/mci.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/voice_engine.h"
#include "runner/core/function_table.h"

using namespace audiotest;

namespace {

// Calls the sound built-ins by name through the function table and checks what a script would get
// back, then drives the CD routines against a scripted drive. BuiltinTest registers the sound
// group around each test; a test that needs the engine starts it itself, after that. CdTest uses
// neither the table nor the engine: it calls the CD functions directly and compares the commands
// they send with the log kept in FakeDrive's static members. The MCI handler outlives a single
// test, so both fixtures put it back to null when they finish.
class BuiltinTest : public AudioTest {
 protected:
  // Function_Free runs before InitSoundFunctions so that registration does not build on entries
  // left by an earlier test.
  void SetUp() override {
    AudioTest::SetUp();
    Function_Free();
    InitSoundFunctions();
  }
  // The table and any handler a test installed are dropped before the base fixture takes down the
  // audio side.
  void TearDown() override {
    Function_Free();
    Mci_SetHandler(nullptr);
    AudioTest::TearDown();
  }
};

TEST_F(BuiltinTest, NoAudioLeavesResultsUndefinedButStopRecordingRuns) {
  // The flag is set before the legacy init, so start-up already sees audio as disabled.
  Audio_SetDisabled(true);
  LegacySound_Init();
  RValue r = Call("audio_play_sound", {MakeReal(0), MakeReal(1), MakeReal(0)});
  EXPECT_EQ(r.Kind(), KIND_UNDEFINED);
  r = Call("audio_emitter_create");
  EXPECT_EQ(r.Kind(), KIND_UNDEFINED);
  // Unlike the two calls above, this routine still runs under the flag, and its answer is a real
  // -1 rather than undefined.
  r = Call("audio_stop_recording", {MakeReal(0)});
  ASSERT_EQ(r.Kind(), KIND_REAL);
  EXPECT_EQ(r.real, -1.0);
}

TEST_F(BuiltinTest, EngineRoutinesThroughTheTable) {
  // Five seconds of sound keep the voice playing through all the checks up to audio_stop_all.
  Start({{"snd_a", 101, "a.wav", 1, 0, SineWav(8000, 5, 440, 0.5)}});
  RValue v = Call("audio_play_sound", {MakeReal(0), MakeReal(1), MakeReal(0)});
  ASSERT_EQ(v.Kind(), KIND_REAL);
  // The first play after a start gets voice id 400001, far above the sound indices, which is how
  // audio_is_playing can take either kind of number.
  EXPECT_EQ(v.real, 400001);
  EXPECT_EQ(Call("audio_is_playing", {v}).real, 1);
  EXPECT_EQ(Call("audio_system").real, 1);
  RValue name = Call("audio_get_name", {MakeReal(0)});
  ASSERT_EQ(name.Kind(), KIND_STRING);
  EXPECT_STREQ(RValue_GetText(&name), "snd_a");
  // A string result belongs to the caller. RValue_GetText points into it, so the release has to
  // follow the comparison.
  RValue_Release(&name);
  // 2147483648 is 2^31, the top bit of a 32-bit mask. Passing through a signed integer on the way
  // in or out would change the value read back.
  Call("audio_set_listener_mask", {MakeReal(2147483648.0)});
  EXPECT_EQ(Call("audio_get_listener_mask").real, 2147483648.0);
  // No emitter has been created, so id 3 names nothing and the pitch comes back as its default of
  // 1.
  EXPECT_EQ(Call("audio_emitter_get_pitch", {MakeReal(3)}).real, 1.0);
  // Group 9 was never created, yet the result must still be a real; only its kind is checked.
  RValue sync = Call("audio_start_sync_group", {MakeReal(9)});
  EXPECT_EQ(sync.Kind(), KIND_REAL);

  // The legacy routines do nothing while the engine runs, and report nothing.
  Call("sound_play", {MakeReal(0)});
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Call("sound_isplaying", {MakeReal(0)}).Kind(), KIND_UNDEFINED);

  for (int i = 0; i < 2; ++i) {
    RValue m = Call("audio_music_is_playing");
    EXPECT_EQ(m.real, 0.0);
  }
  // Different first and last offsets prove the line was logged by both calls. A line logged once
  // would give equal offsets, and so would a missing one, since both searches then return npos.
  EXPECT_NE(console.text.find("audio_music_is_playing :: deprecated function\n"),
            console.text.rfind("audio_music_is_playing :: deprecated function\n"));
  Call("audio_stop_all");
  EXPECT_EQ(Call("audio_is_playing", {v}).real, 0);
}

// The six music routines of the old interface only log that they are
// deprecated (music_is_playing answers 0); under -noaudio they say nothing.
TEST_F(BuiltinTest, DeprecatedMusicRoutinesLogTheirLine) {
  // argc sizes the argument list both loops build, filled with the value 1. zero marks the one
  // routine that answers real 0 instead of undefined.
  const struct {
    const char* name;
    int argc;
    const char* line;
    bool zero;
  } rows[] = {
      {"audio_play_music", 2, "audio_play_music :: deprecated function\n", false},
      {"audio_stop_music", 0, "audio_stop_music :: deprecated function\n", false},
      {"audio_pause_music", 0, "audio_pause_music :: deprecated function\n", false},
      {"audio_resume_music", 0, "audio_resume_music :: deprecated function\n", false},
      {"audio_music_is_playing", 0, "audio_music_is_playing :: deprecated function\n", true},
      {"audio_music_gain", 2, "audio_music_gain :: deprecated function\n", false},
  };
  Start({{"snd_a", 101, "a.wav", 1, 0, SineWav(8000, 1, 440, 0.5)}});
  for (const auto& row : rows) {
    // Clearing per row makes the size check below mean exactly one line from this call.
    console.lines.clear();
    const RValue r = Call(row.name, std::vector<RValue>(static_cast<size_t>(row.argc), MakeReal(1)));
    ASSERT_EQ(console.lines.size(), 1u) << row.name;
    EXPECT_EQ(console.lines[0], row.line);
    if (row.zero) {
      ASSERT_EQ(r.Kind(), KIND_REAL) << row.name;
      EXPECT_EQ(r.real, 0.0);
    } else {
      EXPECT_EQ(r.Kind(), KIND_UNDEFINED) << row.name;
    }
  }
  // The flag changes while the engine is already running, so the routines have to look at it on
  // every call and not only at start-up.
  Audio_SetDisabled(true);
  console.lines.clear();
  for (const auto& row : rows) {
    const RValue r = Call(row.name, std::vector<RValue>(static_cast<size_t>(row.argc), MakeReal(1)));
    // This holds for audio_music_is_playing too: its 0 from the first loop becomes undefined.
    EXPECT_EQ(r.Kind(), KIND_UNDEFINED) << row.name;
  }
  EXPECT_TRUE(console.lines.empty());
}

// The looping flag of a new sync group is an integer: truncated, any value
// but 0 loops (-1 too), and a fraction below 1 does not.
TEST_F(BuiltinTest, SyncGroupLoopingFlagIsReadAsAnInteger) {
  Start({{"snd_a", 101, "a.wav", 1, 0, SineWav(8000, 1, 440, 0.5)}});
  // The loop below dereferences the ogg part, so a missing one must end the test here.
  ASSERT_NE(Audio_Engine().ogg, nullptr);
  const struct {
    double flag;
    bool loops;
  } cases[] = {{0.0, false}, {1.0, true}, {-1.0, true}, {0.7, false}, {2.0, true}};
  for (const auto& c : cases) {
    const RValue g = Call("audio_create_sync_group", {MakeReal(c.flag)});
    ASSERT_EQ(g.Kind(), KIND_REAL) << c.flag;
    // The script only receives an id, so the looping flag is read from the group record that the
    // id leads to.
    const OggSyncGroup* group = Audio_Engine().ogg->SyncGroup(static_cast<int32_t>(g.real));
    ASSERT_NE(group, nullptr) << c.flag;
    EXPECT_EQ(group->Loops(), c.loops) << c.flag;
  }
}

// A freed emitter keeps its record: its settings are still read and set by
// id (only exists and playing on it need it in use), and the next create
// hands them back.
TEST_F(BuiltinTest, AFreedEmittersSettingsAreStillItsOwn) {
  Start({{"snd_a", 101, "a.wav", 1, 0, SineWav(8000, 5, 440, 0.5)}});
  const RValue e = Call("audio_emitter_create");
  ASSERT_EQ(e.real, 0);
  Call("audio_emitter_position", {e, MakeReal(10), MakeReal(20), MakeReal(30)});
  Call("audio_emitter_free", {e});
  EXPECT_EQ(Call("audio_emitter_exists", {e}).real, 0);
  EXPECT_EQ(Call("audio_emitter_get_x", {e}).real, 10);
  EXPECT_EQ(Call("audio_emitter_get_z", {e}).real, 30);
  // From here the settings are written while the emitter is free. The values differ from a new
  // emitter's defaults, so a reset on the next create would show.
  Call("audio_emitter_gain", {e, MakeReal(0.25)});
  Call("audio_emitter_pitch", {e, MakeReal(2)});
  Call("audio_emitter_velocity", {e, MakeReal(1), MakeReal(2), MakeReal(3)});
  Call("audio_emitter_falloff", {e, MakeReal(50), MakeReal(500), MakeReal(2)});
  Call("audio_emitter_set_listener_mask", {e, MakeReal(4)});
  EXPECT_EQ(Call("audio_emitter_get_gain", {e}).real, 0.25);
  EXPECT_EQ(Call("audio_emitter_get_pitch", {e}).real, 2);
  EXPECT_EQ(Call("audio_emitter_get_vy", {e}).real, 2);
  EXPECT_EQ(Call("audio_emitter_get_listener_mask", {e}).real, 4);
  // Playing is refused with -1 although the record can still be edited.
  EXPECT_EQ(Call("audio_play_sound_on", {e, MakeReal(0), MakeReal(0), MakeReal(1)}).real, -1);

  // The freed slot is used again before a new one, so the id is 0 once more.
  EXPECT_EQ(Call("audio_emitter_create").real, 0);
  const AudioEmitter* em = Audio_Emitter(0);
  ASSERT_NE(em, nullptr);
  EXPECT_FLOAT_EQ(em->gain, 0.25f);
  EXPECT_FLOAT_EQ(em->pitch, 2.0f);
  EXPECT_FLOAT_EQ(em->falloffReference, 50);
  EXPECT_FLOAT_EQ(em->falloffMaximum, 500);
  EXPECT_FLOAT_EQ(em->falloffFactor, 2);
  EXPECT_FLOAT_EQ(em->vz, 3);
  EXPECT_EQ(em->listenerMask, 4u);
  // An id that names no emitter still answers the defaults.
  EXPECT_EQ(Call("audio_emitter_get_gain", {MakeReal(5)}).real, 0);
  // The fallback differs by setting: gain answers 0 for an unknown id, pitch answers 1.
  EXPECT_EQ(Call("audio_emitter_get_pitch", {MakeReal(5)}).real, 1);
}

TEST_F(BuiltinTest, MciCommandReturnsTheReplyCutTo255Bytes) {
  RValue command;
  // The same command value serves both calls, so it is released only at the end of the test.
  RValue_InitString(&command, "status cdaudio mode");
  RValue r = Call("MCI_command", {command});
  ASSERT_EQ(r.Kind(), KIND_STRING);
  EXPECT_STREQ(RValue_GetText(&r), "");  // no CD drive
  // r is assigned again below, so the first reply has to be released before its handle is
  // overwritten.
  RValue_Release(&r);
  // snprintf writes at most length - 1 characters and a terminator, so a 256-byte buffer turns the
  // 400 characters into 255.
  Mci_SetHandler([](const char*, char* reply, int length) {
    std::string text(400, 'x');
    std::snprintf(reply, static_cast<size_t>(length), "%s", text.c_str());
    return 0;
  });
  r = Call("MCI_command", {command});
  EXPECT_EQ(std::string(RValue_GetText(&r)).size(), 255u);
  RValue_Release(&r);
  RValue_Release(&command);
}

// A scripted CD drive: records every command and answers from a table.
struct FakeDrive {
  static inline std::vector<std::string> sent;
  static inline bool disc = false;
  static inline std::string mode = "stopped";
  // Read in the tmsf time format: track 1, 12 minutes, 34 seconds, 5 frames.
  static inline std::string position = "01:12:34:05";
  // Each command is logged before it is answered. One that is not in the table still succeeds,
  // with an empty reply, as "status cdaudio length wait" does.
  static int Handle(const char* command, char* reply, int length) {
    sent.emplace_back(command);
    std::string c = command, answer;
    if (c == "status cdaudio media present") answer = disc ? "true" : "false";
    if (c == "status cdaudio number of tracks") answer = "12";
    if (c == "status cdaudio mode") answer = mode;
    if (c == "status cdaudio position") answer = position;
    std::snprintf(reply, static_cast<size_t>(length), "%s", answer.c_str());
    return 0;
  }
};

class CdTest : public ::testing::Test {
 protected:
  // The log, the disc flag and the mode are static and would otherwise carry over from the
  // previous test. Each test begins with no disc in the drive.
  void SetUp() override {
    FakeDrive::sent.clear();
    FakeDrive::disc = false;
    FakeDrive::mode = "stopped";
    Mci_SetHandler(FakeDrive::Handle);
  }
  void TearDown() override { Mci_SetHandler(nullptr); }
  // Calling back() on an empty vector is undefined, so an empty log gives an empty string.
  std::string Last() { return FakeDrive::sent.empty() ? "" : FakeDrive::sent.back(); }
};

TEST_F(CdTest, WithoutADiscNothingPassesThePresenceTest) {
  EXPECT_FALSE(CD_Present());
  EXPECT_EQ(CD_Number(), 0);
  EXPECT_EQ(CD_Track(), 0);
  EXPECT_EQ(CD_Length(), 0);
  EXPECT_EQ(Last(), "set cdaudio time format tmsf wait");  // sent in any case
  // The unary plus turns each lambda into a plain function pointer, giving the braced list one
  // element type to deduce.
  for (auto op : {+[] { CD_Play(1, 3); }, +[] { CD_Stop(); }, +[] { CD_Pause(); }, +[] { CD_Resume(); }}) {
    FakeDrive::sent.clear();
    op();
    EXPECT_EQ(FakeDrive::sent, (std::vector<std::string>{"open cdaudio", "status cdaudio media present"}));
  }
}

// Every operation's whole command sequence with a disc in the drive, the
// presence test written out as the two commands it sends.
TEST_F(CdTest, EachOperationSendsItsCommandsInOrder) {
  FakeDrive::disc = true;
  FakeDrive::position = "01:12:34:05";
  const std::string open = "open cdaudio", present = "status cdaudio media present";
  // CD_Length asks for "ms" while the other routines spell out "milliseconds". The comparison is
  // by exact text, so the two are not interchangeable.
  const std::string tmsf = "set cdaudio time format tmsf wait", ms = "set cdaudio time format milliseconds wait";
  struct Case {
    const char* name;
    void (*op)();
    std::vector<std::string> commands;
  };
  // Repeated opens come from nesting: CD_Number sends its own open, the presence test adds another
  // open and the media question, and only then is the track count asked. In the set track position
  // row, 61000 ms is 1 minute 1 second on track 1, hence 1:1:1.
  const Case cases[] = {
      {"init", [] { CD_Init(); }, {"close cdaudio", open}},
      {"present", [] { CD_Present(); }, {open, present}},
      {"number", [] { CD_Number(); }, {open, open, present, "status cdaudio number of tracks"}},
      {"playing", [] { CD_Playing(); }, {open, open, present, "status cdaudio mode"}},
      {"paused", [] { CD_Paused(); }, {open, open, present, "status cdaudio mode"}},
      {"track", [] { CD_Track(); }, {open, tmsf, open, present, "status cdaudio position"}},
      {"length",
       [] { CD_Length(); },
       {open, "set cdaudio time format ms wait", open, present, "status cdaudio length wait", tmsf}},
      {"track length",
       [] { CD_TrackLength(2); },
       {open, open, open, present, "status cdaudio number of tracks", ms, open, present,
        "status cdaudio length track 2", tmsf}},
      {"position", [] { CD_Position(); }, {open, ms, open, present, "status cdaudio position", tmsf}},
      {"track position", [] { CD_TrackPosition(); }, {open, tmsf, open, present, "status cdaudio position"}},
      {"play",
       [] { CD_Play(1, 12); },
       {open, present, tmsf, open, open, present, "status cdaudio number of tracks", "play cdaudio from 1"}},
      {"stop", [] { CD_Stop(); }, {open, present, "stop cdaudio"}},
      {"pause", [] { CD_Pause(); }, {open, present, "pause cdaudio"}},
      {"resume", [] { CD_Resume(); }, {open, present, "play cdaudio"}},
      {"set position",
       [] { CD_SetPosition(4000); },
       {open, present, ms, open, open, present, "status cdaudio mode", "seek cdaudio to 4000",
        "set cdaudio time format tmsf"}},
      {"set track position",
       [] { CD_SetTrackPosition(61000); },
       {open, present, open, tmsf, open, present, "status cdaudio position", tmsf, open, open, present,
        "status cdaudio mode", "seek cdaudio to 1:1:1", "set cdaudio time format tmsf"}},
      {"open door", [] { CD_OpenDoor(); }, {open, "set cdaudio door open"}},
      {"close door", [] { CD_CloseDoor(); }, {open, "set cdaudio door closed"}},
  };
  for (const Case& c : cases) {
    FakeDrive::sent.clear();
    c.op();
    EXPECT_EQ(FakeDrive::sent, c.commands) << c.name;
  }
}

TEST_F(CdTest, TheRealDriveSaysNoDisc) {
  // A null handler takes the scripted drive out. CD_Paused is then false, whereas a present disc
  // in "stopped" mode counts as paused.
  Mci_SetHandler(nullptr);
  EXPECT_FALSE(CD_Present());
  EXPECT_EQ(CD_Number(), 0);
  EXPECT_FALSE(CD_Paused());
}

TEST_F(CdTest, PlayRangesAndPositions) {
  FakeDrive::disc = true;
  struct Case {
    int32_t first, last;
    const char* command;
  };
  // With 12 tracks on the disc, 2 to 1 is an empty range and no play command follows. 0 to 99 is
  // limited to 1 to 12. The end is given as the track after the last one, so 3 to 5 becomes "to
  // 6", and a range reaching track 12 leaves it out.
  for (const Case& c : {Case{2, 1, "set cdaudio time format tmsf wait"}, Case{0, 99, "play cdaudio from 1"},
                        Case{3, 5, "play cdaudio from 3 to 6"}, Case{3, 12, "play cdaudio from 3"}}) {
    FakeDrive::sent.clear();
    CD_Play(c.first, c.last);
    EXPECT_EQ(Last(), c.command) << c.first << " " << c.last;
  }
  EXPECT_EQ(CD_Track(), 1);
  // 12 minutes 34 seconds is 754 seconds, so 754000 ms; the 5 frames are not counted.
  EXPECT_EQ(CD_TrackPosition(), 754000);
  FakeDrive::position = "03:02:05:00";
  FakeDrive::sent.clear();
  // 125500 ms is 2 minutes 5 seconds with the half second dropped, and the track number 3 comes
  // from the current position.
  CD_SetTrackPosition(125500);
  const std::vector<std::string>& s = FakeDrive::sent;
  ASSERT_GE(s.size(), 2u);
  // The seek is second to last because the time format is set back to tmsf after it.
  EXPECT_EQ(s[s.size() - 2], "seek cdaudio to 3:2:5");
  EXPECT_EQ(s.back(), "set cdaudio time format tmsf");
  FakeDrive::mode = "playing";
  CD_SetPosition(4000);
  // A drive that is playing gets a play command from the new position, where a stopped one gets a
  // seek.
  EXPECT_EQ(FakeDrive::sent[FakeDrive::sent.size() - 2], "play cdaudio from 4000");
  FakeDrive::mode = "stopped";
  // Both "stopped" and "paused" count as paused.
  EXPECT_TRUE(CD_Paused());
  FakeDrive::mode = "paused";
  EXPECT_TRUE(CD_Paused());
  EXPECT_FALSE(CD_Playing());
}

}  // namespace
