// Sound emitters, the announcer queue, numbered player sounds and hit sounds,
// with the audio built-ins replaced by a recorder of emitters and voices.
#include <map>
#include <set>
#include <vector>

#include "game/combat/scripts.h"
#include "game/common/resources.h"
#include "combat_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

// Swaps the audio built-ins for recorders, runs the sound scripts and checks which sound went to
// which emitter. RecordAudio binds functions that write into one shared AudioRecord, CombatSounds
// clears that record before each test, and Sounds lists what was played in order. Scripts look for
// their emitter on an instance, so most tests first create one on a bare instance. ImpactSounds
// adds the lists that lead from a computer's id to its player instance, which decide who hears a
// hit and where.
struct Emitter {
  std::vector<double> position;
  // -1 means no gain was ever set, which a plain 0 could not be told apart from silence.
  double gain = -1;
  std::vector<double> falloff;
  // Freeing only lowers this flag. The entry remains, so a test can still check that a freed
  // emitter's gain was not touched.
  bool alive = true;
};

// The fields follow the argument order of audio_play_sound_on, which the recorder relies on when
// it fills them by position.
struct Voice {
  double emitter, sound, loop, priority;
};

struct AudioRecord {
  std::map<double, Emitter> emitters;
  std::vector<Voice> voices;
  // Filled by the tests alone: playing a sound does not add it here, so a repeated sound counts as
  // already playing only when a test says so.
  std::set<double> playing;
};

// The recorders capture nothing and reach their data through this function. The record outlives a
// single test, which is why SetUp has to reset it.
AudioRecord& Audio() {
  static AudioRecord record;
  return record;
}

std::vector<double> Reals(int argc, RValue* args) {
  std::vector<double> out;
  for (int i = 0; i < argc; ++i) out.push_back(RValue_ToReal(&args[i]));
  return out;
}

void RecordAudio() {
  Function_Rebind("audio_emitter_create", [](RValue* result, CInstance*, CInstance*, int, RValue*) {
    // Ids count up from 50 with the size of the map. Freed emitters stay in the map, so their ids
    // are not handed out again.
    const double id = 50 + static_cast<double>(Audio().emitters.size());
    Audio().emitters[id] = Emitter{};
    *result = MakeReal(id);
  });
  Function_Rebind("audio_emitter_position", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    auto a = Reals(argc, args);
    // The first argument is the emitter itself; the coordinates after it are kept, z included.
    Audio().emitters[a[0]].position = {a.begin() + 1, a.end()};
  });
  Function_Rebind("audio_emitter_gain", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    auto a = Reals(argc, args);
    Audio().emitters[a[0]].gain = a[1];
  });
  Function_Rebind("audio_emitter_falloff", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    auto a = Reals(argc, args);
    Audio().emitters[a[0]].falloff = {a.begin() + 1, a.end()};
  });
  Function_Rebind("audio_emitter_free", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    Audio().emitters[RValue_ToReal(&args[0])].alive = false;
  });
  Function_Rebind("audio_emitter_exists", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Uses find because operator[] would add an emitter merely by asking about it. Unknown and
    // freed emitters both answer 0.
    auto it = Audio().emitters.find(RValue_ToReal(&args[0]));
    *result = MakeReal(it != Audio().emitters.end() && it->second.alive ? 1 : 0);
  });
  Function_Rebind("audio_play_sound_on", [](RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    auto a = Reals(argc, args);
    // The voice is stored before its handle is computed, so the first sound played returns 9001.
    Audio().voices.push_back({a[0], a[1], a[2], a[3]});
    *result = MakeReal(9000 + static_cast<double>(Audio().voices.size()));
  });
  Function_Rebind("audio_is_playing", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
    *result = MakeReal(Audio().playing.count(RValue_ToReal(&args[0])) ? 1 : 0);
  });
}

class CombatSounds : public CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    RecordAudio();
    Audio() = AudioRecord{};
    As(self, [] { Global(g::volume_sfx) = 0.8; });
  }
  CInstance* Bare() { return g_WorldGame.room->AddInstance(0, 0, -1); }
  int32_t Create(double x, double y, int32_t object) {
    int32_t id = -1;
    As(self, [&] { id = InstanceCreate(x, y, object); });
    return id;
  }
  std::vector<double> Sounds() const {
    std::vector<double> out;
    for (const Voice& voice : Audio().voices) out.push_back(voice.sound);
    return out;
  }
};

TEST_F(CombatSounds, EveryCreateScriptSetsUpItsOwnEmitter) {
  struct Case {
    Value (*create)(Args);
    v::Instance slot;
  };
  const Case cases[] = {
      {Audio_Emitter_Create, v::s_emit}, {Audio_Emitter_Create2, v::s_emit2}, {Audio_Emitter_Create3, v::s_emit3}};
  for (const Case& c : cases) {
    CInstance* owner = Bare();
    // Set again on each pass, since the previous one left the volume at 0.1.
    As(self, [] { Global(g::volume_sfx) = 0.8; });
    As(owner, [&] { c.create(Args({120, 340})); });
    // A later change of the volume leaves the emitter as it was made.
    As(self, [] { Global(g::volume_sfx) = 0.1; });
    const Emitter& e = Audio().emitters.at(Var(owner, c.slot).Real());
    EXPECT_EQ(e.position, (std::vector<double>{120, 340, 0}));
    EXPECT_DOUBLE_EQ(e.gain, 0.8);
    EXPECT_EQ(e.falloff, (std::vector<double>{500, 3000, 1}));
  }
}

TEST_F(CombatSounds, PlayMoveAndFreeWorkOnTheirEmitter) {
  CInstance* owner = Bare();
  Value voice, nothing;
  As(owner, [&] {
    Audio_Emitter_Create(Args({1, 2}));
    Audio_Emitter_Create2(Args({3, 4}));
    voice = Audio_Emitter_Play(Args({snd::snd_grunt1, 1}));
    // The second emitter's play script returns nothing, while the first one's returns the voice
    // handle.
    nothing = Audio_Emitter_Play2(Args({snd::snd_grunt2, 0}));
    Audio_Emitter_Update_Position2(Args({30, 40}));
    // Frees the first emitter only. The second one, moved just before, has to stay alive at its
    // new place.
    Audio_Emitter_Destroy(Args({}));
  });
  const double first = Var(owner, v::s_emit).Real(), second = Var(owner, v::s_emit2).Real();
  EXPECT_EQ(voice, Value(9001));
  EXPECT_TRUE(nothing.IsUndefined());
  ASSERT_EQ(Audio().voices.size(), 2u);
  EXPECT_EQ(Audio().voices[0].emitter, first);
  EXPECT_EQ(Audio().voices[0].loop, 1);
  EXPECT_EQ(Audio().voices[0].priority, 1);
  EXPECT_EQ(Audio().voices[1].emitter, second);
  EXPECT_EQ(Audio().emitters[second].position, (std::vector<double>{30, 40, 0}));
  EXPECT_FALSE(Audio().emitters[first].alive);
  EXPECT_TRUE(Audio().emitters[second].alive);
}

TEST_F(CombatSounds, PlayInstanceNeedsAnExistingInstance) {
  CInstance* owner = Bare();
  As(owner, [] { Audio_Emitter_Create(Args({0, 0})); });
  EXPECT_EQ(Run(Audio_Emitter_Play_Instance, {snd::snd_skull1, 0, owner->id}), Value(9001));
  EXPECT_EQ(Audio().voices.at(0).emitter, Var(owner, v::s_emit).Real());
  // Without an instance there is no emitter to play on: the script returns 0 and the voice count
  // stays at 1.
  EXPECT_EQ(Run(Audio_Emitter_Play_Instance, {snd::snd_skull1, 0, 999999}), Value(0));
  EXPECT_EQ(Audio().voices.size(), 1u);
}

TEST_F(CombatSounds, GainForAllPlayersSkipsOtherEmittersAndFreedOnes) {
  CInstance* a = InstanceOf(Create(100, 100, obj::obj_player));
  CInstance* b = InstanceOf(Create(300, 100, obj::obj_player));
  ASSERT_TRUE(a && b);
  // Owns an emitter in the same variable as the players do, but is not a player object, so its
  // gain has to stay at 0.8.
  CInstance* projectile = Bare();
  As(projectile, [] { Audio_Emitter_Create(Args({0, 0})); });
  // Read before the emitter is freed, so the test does not depend on what the script leaves in the
  // variable.
  const double freed = Var(b, v::s_emit).Real();
  As(b, [] { Audio_Emitter_Destroy(Args({})); });
  const double before = Audio().emitters[freed].gain;
  Run(Audio_Emitter_Gain_All_Players, {0.5});
  EXPECT_EQ(Var(self, v::aud_vol), Value(0.5));
  EXPECT_DOUBLE_EQ(Audio().emitters.at(Var(a, v::s_emit).Real()).gain, 0.5);
  EXPECT_DOUBLE_EQ(Audio().emitters.at(freed).gain, before);
  EXPECT_DOUBLE_EQ(Audio().emitters.at(Var(projectile, v::s_emit).Real()).gain, 0.8);
}

TEST_F(CombatSounds, CommentsQueueOnlyWhileAMatchRuns) {
  Run(Audio_Add_Comment, {snd::snd_skull1, 0});  // no match yet: dropped
  CInstance* level = InstanceOf(BareController());
  CInstance* announcer = InstanceOf(Create(0, 0, obj::obj_audio_commentary));
  ASSERT_TRUE(level && announcer);
  Run(Audio_Add_Comment, {snd::snd_death1, 0});
  Run(Audio_Add_Comment, {snd::snd_death2, 1});
  // Marks the match as ending. The controller still exists, so its mere presence is not enough for
  // a comment to be queued.
  As(level, [] { Self(v::kill) = 1; });
  Run(Audio_Add_Comment, {snd::snd_death3, 0});  // leaving the match: dropped
  As(announcer, [&] {
    EXPECT_EQ(ListValues(Self(v::comments)), (std::vector<Value>{snd::snd_death1, snd::snd_death2}));
    // play_with runs parallel to `comments`: position 1 holds the second argument given with
    // snd_death2. A dropped comment must add to neither list.
    EXPECT_EQ(ListValues(Self(v::play_with)), (std::vector<Value>{0, 1}));
  });
}

TEST_F(CombatSounds, PlayerSoundNumbersPickTheirSound) {
  CInstance* p = Bare();
  As(p, [] { Audio_Emitter_Create(Args({0, 0})); });
  // Fractions are cut off, not rounded: 4.9 plays sound 4, whereas 5 would be a grunt. Numbers 14
  // and 15 map to death sounds 6 and 5 in that order, and anything outside 1 to 16 is silent.
  const struct {
    double number;
    std::vector<double> played;
  } cases[] = {
      {1, {snd::snd_footstep1}},
      {4.9, {snd::snd_drop_heavy}},
      {14, {snd::snd_death6}},
      {15, {snd::snd_death5}},
      {16, {snd::snd_skull1}},
      {0, {}},
      {17, {}},
      {-3, {}},
  };
  for (const auto& c : cases) {
    Audio().voices.clear();
    Run(Sound_Play_Player_Sound, {p->id, c.number});
    EXPECT_EQ(Sounds(), c.played) << c.number;
  }
  Run(Sound_Play_Player_Sound, {999999, 1});
  EXPECT_TRUE(Audio().voices.empty());
}

TEST_F(CombatSounds, GruntsArePacedPerPlayer) {
  CInstance* a = Bare();
  CInstance* b = Bare();
  for (CInstance* p : {a, b}) {
    As(p, [] {
      Audio_Emitter_Create(Args({0, 0}));
      Self(v::grunt_last_played) = 0;  // as the player object starts
    });
  }
  const int64_t start = ClockMs();
  Run(Sound_Play_Player_Sound, {a->id, 5});
  Run(Sound_Play_Player_Sound, {b->id, 6});  // another player at the same moment
  // 600 ms after the first grunt is too soon, so number 9 is dropped.
  ClockMs() = start + 600;
  Run(Sound_Play_Player_Sound, {a->id, 9});
  ClockMs() = start + 1100;
  // 1100 ms after the first grunt is long enough. The dropped attempt was only 500 ms ago, so it
  // can't have restarted the wait.
  Run(Sound_Play_Player_Sound, {a->id, 7});
  EXPECT_EQ(Sounds(), (std::vector<double>{snd::snd_grunt1, snd::snd_grunt2, snd::snd_grunt3}));
  EXPECT_EQ(Var(a, v::grunt_last_played), Value(static_cast<double>(start + 1100)));
}

TEST_F(CombatSounds, HitSoundNumbers) {
  // A fixed seed makes the 200 draws repeatable, so whether every number turns up does not vary
  // between runs.
  Call(bi::random_set_seed, 12);
  std::set<double> nonFatal, fatal;
  for (int i = 0; i < 200; ++i) {
    // The zone cycles through 0, 1 and 2 to cover non-fatal hits in each; the results must stay
    // within the five grunt numbers.
    nonFatal.insert(Run(Choose_Hit_Sound, {0, i % 3}).Real());
    fatal.insert(Run(Choose_Hit_Sound, {1, 0}).Real());
  }
  EXPECT_EQ(nonFatal, (std::set<double>{5, 6, 7, 8, 9}));
  EXPECT_EQ(fatal, (std::set<double>{10, 11, 12, 13, 14}));
  // Fatal hits in zones 1 and 2 have one fixed sound each and draw nothing. Zone 3 gives 0, a
  // number Sound_Play_Player_Sound stays silent on.
  EXPECT_EQ(Run(Choose_Hit_Sound, {1, 1}), Value(16));
  EXPECT_EQ(Run(Choose_Hit_Sound, {1, 2}), Value(15));
  EXPECT_EQ(Run(Choose_Hit_Sound, {1, 3}), Value(0));
}

class ImpactSounds : public CombatSounds {
 protected:
  // kMe is the computer the test runs as. The global emitter's 7 lies below the recorder's first
  // id of 50, so it can't be confused with the victim's emitter.
  static constexpr double kMe = 10, kShooter = 20, kVictim = 30, kGlobalEmitter = 7;
  void SetUp() override {
    CombatSounds::SetUp();
    victim = Bare();
    As(victim, [] { Audio_Emitter_Create(Args({0, 0})); });
    As(self, [&] {
      Global(g::computer_name) = kMe;
      Global(g::global_emitter) = kGlobalEmitter;
      Global(g::cl_comp_name) = Call(bi::ds_list_create);
      Global(g::cl_instance) = Call(bi::ds_list_create);
      for (double comp : {kMe, kShooter, kVictim}) {
        Call(bi::ds_list_add, Global(g::cl_comp_name), comp);
        // Both lists must grow together, as a computer's position in one gives its instance in the
        // other. Only the victim has a real instance here.
        Call(bi::ds_list_add, Global(g::cl_instance), comp == kVictim ? Value(victim->id) : Value(-1));
      }
    });
  }
  CInstance* victim = nullptr;
};

TEST_F(ImpactSounds, TheShooterHearsTheZoneOnTheInterfaceEmitter) {
  const double zones[] = {0, 1, 2, 3, 4};
  // Five zones produce four sounds, so one of them is silent for the shooter.
  for (double zone : zones) Run(Ammo_Decide_Impact_Sound, {kMe, kVictim, zone});
  EXPECT_EQ(Sounds(), (std::vector<double>{snd::snd_impact_head, snd::snd_impact_face, snd::snd_impact_body,
                                           snd::snd_impact_legs}));
  for (const Voice& voice : Audio().voices) EXPECT_EQ(voice.emitter, kGlobalEmitter);
  Audio().voices.clear();
  // With the head sound marked as playing, another head hit must not start it a second time.
  Audio().playing = {static_cast<double>(snd::snd_impact_head)};
  Run(Ammo_Decide_Impact_Sound, {kMe, kVictim, 0});
  EXPECT_TRUE(Audio().voices.empty());
}

TEST_F(ImpactSounds, TheVictimAndThirdPartiesHearTheirOwnSound) {
  // When the local player is hit, the zone sounds give way to one sound on the interface emitter.
  Run(Ammo_Decide_Impact_Sound, {kShooter, kMe, 2});
  ASSERT_EQ(Sounds(), (std::vector<double>{snd::snd_impact_take}));
  EXPECT_EQ(Audio().voices[0].emitter, kGlobalEmitter);
  Audio().voices.clear();
  // Neither side is the local player, so a general sound plays on the victim's own emitter, at the
  // place of the hit player rather than on the interface.
  Run(Ammo_Decide_Impact_Sound, {kShooter, kVictim, 2});
  ASSERT_EQ(Sounds(), (std::vector<double>{snd::snd_general_impact}));
  EXPECT_EQ(Audio().voices[0].emitter, Var(victim, v::s_emit).Real());
  // The instance found for the victim is left in am_get_inst on the caller.
  EXPECT_EQ(Var(self, v::am_get_inst), Value(victim->id));
  // An unknown victim plays nothing.
  Audio().voices.clear();
  // 77 is in neither list, so no instance and no emitter can be found for it.
  Run(Ammo_Decide_Impact_Sound, {kShooter, 77, 2});
  EXPECT_TRUE(Audio().voices.empty());
}

}  // namespace
}  // namespace gametest
