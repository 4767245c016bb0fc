// A projectile of the host's table striking a player: damage per weapon and
// zone, the kind of kill, knock-back, kill credit and what the host reports.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/explosions/scripts.h"
#include "game/host_messages/scripts.h"
#include "game/hud/other_scripts.h"
#include "game/mines/scripts.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "game/weapons/player_hit.h"
#include "game/weapons/projectile_table.h"
#include "game/weapons/scripts.h"
#include "game/common/lists.h"
#include "game_fixture.h"
#include "map_tiles.h"
#include "runner/core/function_table.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

// Computer numbers, used as the key for players throughout. SetUp registers kHost and makes it
// this copy's own number. kClient joins the client list only where a test calls Register, so a
// test without that call runs with the host alone in the list.
constexpr double kHost = 4321, kClient = 7777;
constexpr double kPlayerX = 300, kPlayerY = 100;
// One damage value for weapons 0 to 5 in all four zones keeps the expected life simple: 100
// becomes 60, while 40 or less becomes 0 and is a kill. Tests that need to tell the zones apart by
// damage use GunTable instead.
constexpr double kDeductor = 40;

// Heights at which a projectile flying right crosses one zone of the player
// at (kPlayerX, kPlayerY) only, and the column at which one falling through
// the forehead crosses it first.
constexpr double kLowerHeadY = 80, kBodyY = 110, kLegsY = 160;
// Two pixels left of the player's centre. The falling box is 4 wide, so it spans x 296 to 300,
// inside the forehead's 290 to 310.
constexpr double kForeheadX = 298;

// An aggregate filled in member order, so a test names only the leading values it cares about: {4}
// is weapon 4 fired by the client, flying right through the body. Adding a member anywhere but at
// the end shifts the meaning of the braces in the tests below.
struct Shot {
  double weapon;
  double shooter = kClient;
  bool falling = false;  // through the forehead from above, else flying right at y
  double y = kBodyY;
  double born = 1000000;
};

// Base of the fixtures below. SetUp builds a host with an empty map, one registered computer and a
// level controller; a test then adds a player and fires. One Draw or Step does the work, and the
// outcome is read back from the variables it leaves on the projectile, the victim and the
// controller, and from the script calls recorded in `calls`.
class WeaponsPlayerHits : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    calls.clear();
    // Sounds are heard, not checked here.
    Function_Rebind("audio_play_sound_on", [](RValue*, CInstance*, CInstance*, int, RValue*) {});
    // Each hooked script call is stored as one line of text, such as
    // Handle_Team_Scores_From_Death(7777,4321), in the order made. Tests compare the whole text or
    // cut out the last argument after the final comma.
    hud::SetOtherScriptHook([this](const std::string& name, const std::vector<Value>& args, Value*) {
      std::string text = name + "(";
      for (size_t i = 0; i < args.size(); ++i) text += (i ? "," : "") + args[i].Text();
      calls.push_back(text + ")");
      return true;
    });
    As(self, [] {
      // Marks 40 by 40 map cells of 32 pixels as empty, which covers 1280 by 1280 pixels. Tests
      // make cells solid by writing 1 or 7 over the -1. Counting down writes the highest index
      // first, the usual GameMaker way to size an array in one go.
      for (int r = 39; r >= 0; --r) {
        for (int c = 39; c >= 0; --c) Global(g::collision_array).Set(r, c, -1);
      }
      // Tests run as the host unless they clear this. The client tests set it to 0 before they
      // create the projectile or blast they examine.
      Global(g::iamserver) = 1;
      Global(g::speed_divider) = 1;
      Global(g::computer_name) = kHost;
      Global(g::friendly_fire) = 0;
      Global(g::col_weapon) = "";
      Client_Lists({});
    });
    // Comes after Client_Lists, which has to set up the lists before a row can be added to them.
    Register(kHost);
    // The level controller without its Create event, which builds a match.
    controller = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
    // Important_Init prepares the queue that Pending and QueuedPairs read. The three options get
    // plain defaults: gore on, self-harm off, team mates not spared. A test that changes one gets
    // the default back from Reset.
    As(controller, [] {
      Important_Init({});
      Self(v::game_gore) = 1;
      Self(v::suicide_allow) = 0;
      Self(v::game_friendly) = 0;
    });
  }
  // The hook goes first because its lambda holds `this`; left in place it would write into the
  // `calls` of a fixture that no longer exists.
  void TearDown() override {
    hud::SetOtherScriptHook(nullptr);
    GameTest::TearDown();
  }

  // A fresh match for the next case of a table.
  void Reset() {
    // Both calls are virtual, so a derived fixture's own SetUp runs again as well. Options,
    // registered clients and rebound functions return to their starting state, which is why the
    // loops below register kClient and set their options inside the loop body. `controller` is
    // assigned anew; instance pointers a test took earlier must not be used after this.
    TearDown();
    SetUp();
  }

  // The cast to int makes the name read p7777; to_string on the double would give p7777.000000.
  void Register(double computer) {
    Run(Add_Client_To_List,
        {computer, "127.0.0.1", 6510, "p" + std::to_string(static_cast<int>(computer)), 40, 0, 0, 0, 0, 0, 0, 3, 0});
  }
  void Set(CInstance* instance, v::Instance name, const Value& value) {
    As(instance, [&] { Self(name) = value; });
  }
  // Self refers to an instance only while As is running, so the value is taken out into a local
  // before As returns.
  Value Var(CInstance* instance, v::Instance name) {
    Value out;
    As(instance, [&] { out = Self(name); });
    return out;
  }

  // A standing player at (kPlayerX, kPlayerY) with its four zones, every
  // weapon taking kDeductor in every zone, registered under `computer`.
  CInstance* AddPlayer(double computer, double life) {
    const double x = kPlayerX, y = kPlayerY;
    CInstance* p = InstanceOf(InstanceCreate(x, y, obj::obj_player));
    struct Point {
      double x, y;
    };
    // Row r is zone r as the hit test reports it: 0 forehead, 1 lower head, 2 body, 3 legs. With
    // the player at y 100 they cover y 55 to 70, 65 to 85, 85 to 140 and 140 to 190. The forehead
    // has five corners, its lowest at the middle, so it dips into the lower head; a flight at y 80
    // stays clear of that overlap.
    const std::vector<std::vector<Point>> rows = {
        {{x - 10, y - 45}, {x + 10, y - 45}, {x + 10, y - 35}, {x, y - 30}, {x - 10, y - 35}},
        {{x - 10, y - 35}, {x + 10, y - 35}, {x + 10, y - 15}, {x - 10, y - 15}},
        {{x - 15, y - 15}, {x + 15, y - 15}, {x + 15, y + 40}, {x - 15, y + 40}},
        {{x - 15, y + 40}, {x + 15, y + 40}, {x + 20, y + 90}, {x - 20, y + 90}},
    };
    As(p, [&] {
      for (int32_t r = 0; r < 4; ++r) {
        for (int32_t k = 0; k < static_cast<int32_t>(rows[r].size()); ++k) {
          Self(v::point_x).Set(r, k, rows[r][k].x);
          Self(v::point_y).Set(r, k, rows[r][k].y);
        }
      }
      // The damage table is indexed by weapon and then zone, while blood and throw sit in row 0
      // indexed by weapon. The 2 and the 6 return in the checks below: a blood amount of 2, or 5
      // on a kill, and a knock-back speed of 6.
      for (int32_t w = 0; w < 6; ++w) {
        for (int32_t z = 0; z < 4; ++z) Self(v::weapon_deductor).Set(w, z, kDeductor);
        Self(v::weapon_hit_blood).Set(0, w, 2);
        Self(v::weapon_hit_throw).Set(0, w, 6);
      }
      Self(v::my_id) = computer;
      Self(v::life) = life;
      Self(v::iamdead) = 0;
      // Starting from rest makes the speed after a hit equal to the knock-back alone, so tests can
      // compare it directly with 6 times the cosine or sine of the throw angle.
      Self(v::h_speed) = 0;
      Self(v::v_speed) = 0;
      // The border encloses all four zones with room to spare: the widest zone reaches 20 to each
      // side against 40 here, and the zones run from y - 45 to y + 90 against y - 60 to y + 100. A
      // zone moved outside the border would no longer match it.
      Self(v::borderx1) = x - 40;
      Self(v::borderx2) = x + 40;
      Self(v::bordery1) = y - 60;
      Self(v::bordery2) = y + 100;
      // The centres a hit is measured from. For the body that is (300, 100), the point the
      // polar-form test uses, and not body_x and body_y, which lie 12 lower.
      Self(v::fore_center_x) = x;
      Self(v::fore_center_y) = y - 40;
      Self(v::lower_center_x) = x;
      Self(v::lower_center_y) = y - 25;
      Self(v::body_setup_center_x) = x;
      Self(v::body_setup_center_y) = y;
      Self(v::body_x) = x;
      Self(v::body_y) = y + 12;
      Self(v::head_angle) = 0;
      Self(v::body_angle) = 0;
      Self(v::player_sprite_facing) = 1;
    });
    // Ties the instance to the computer number, the way the game finds a player from the number
    // carried by a shot.
    Run(Set_Instance_From_Comp_Name, {computer, p->id});
    return p;
  }

  // The host's projectile table with one row already in flight (standing
  // still), then one pass of its Draw event.
  CInstance* Fire(const Shot& shot) {
    CInstance* ammo = InstanceOf(InstanceCreate(0, 0, obj::obj_global_ammo));
    // The falling box is centred on (298, 60) and reaches from y 20 to 100. The flying box is
    // centred on the player's x and reaches from 240 to 360, so it spans the player from side to
    // side without having to move, and y alone selects the zone.
    const double x = shot.falling ? kForeheadX : kPlayerX, y = shot.falling ? 60 : shot.y;
    // The box's long sides (corners 0-1 and 2-3) run along the flight.
    const double px[4] = {shot.falling ? -2.0 : -60.0, shot.falling ? -2.0 : 60.0, shot.falling ? 2.0 : 60.0,
                          shot.falling ? 2.0 : -60.0};
    const double py[4] = {shot.falling ? -40.0 : -2.0, shot.falling ? 40.0 : -2.0, shot.falling ? 40.0 : 2.0,
                          shot.falling ? -40.0 : 2.0};
    As(ammo, [&] {
      // The table is a set of parallel lists in which one index is one projectile. Walking
      // RowLists appends exactly one value to each, with 0 where nothing is named, so the lists
      // stay the same length and row 0 is complete.
      for (v::Instance list : RowLists()) {
        Value value = 0;
        if (list == v::am_id) value = 9;
        if (list == v::am_weapon) value = shot.weapon;
        if (list == v::am_who_fired) value = shot.shooter;
        if (list == v::am_born) value = shot.born;
        if (list == v::am_x) value = x;
        if (list == v::am_y) value = y;
        if (list == v::am_facing) value = 1;
        if (list == v::am_alive) value = 1;
        if (list == v::am_sprite1) value = 5;
        if (list == v::am_sprite2) value = -1;
        if (list == v::am_sprite1_frames || list == v::am_sprite2_frames) value = 1;
        if (list == v::am_sound1 || list == v::am_sound2) value = -1;
        ListAdd(Self(list), value);
      }
      // The corners are kept as four lists, one per corner, holding offsets from the projectile's
      // position and not map coordinates.
      for (int k = 0; k < 4; ++k) {
        ListAdd(Self(v::am_point_x)[k], px[k]);
        ListAdd(Self(v::am_point_y)[k], py[k]);
      }
    });
    As(ammo, [] { ksc_Object_obj_global_ammo_Draw_0(SelfInstance(), SelfInstance()); });
    return ammo;
  }

  // Including the opening bracket in the match keeps a script whose name merely begins with `name`
  // out of the result.
  std::vector<std::string> CallsOf(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
      if (call.rfind(name + "(", 0) == 0) out.push_back(call);
    }
    return out;
  }
  int32_t Pending() { return ListSize(Var(controller, v::imp_message_id)); }
  // Row `row` of the reliable queue, flattened. Values stand at the even indexes and each is
  // followed by its type code, so [2] is the second value of the message. The row must exist, so
  // tests check Pending first.
  std::vector<Value> QueuedPairs(int row) {
    Value pairs = ListValues(Var(controller, v::imp_values_array))[row];
    std::vector<Value> out;
    for (int i = 0; i < pairs.Length(); ++i) out.push_back(pairs[i]);
    return out;
  }
  // Deaths are stored by row in the client list, so the number is turned into a row first. The
  // computer must be registered for that row to exist.
  Value Deaths(double computer) {
    Value out;
    As(self, [&] { out = ListGet(Global(g::cl_deaths), Get_Client_Position_From_Name({computer}).Int()); });
    return out;
  }
  int32_t Count(int32_t object) { return Call(bi::instance_number, object).Int(); }

  CInstance* controller = nullptr;
  std::vector<std::string> calls;
};

// The last four members are expected results: the life left, whether this hit killed, and which
// kind of kill was chosen.
struct Case {
  const char* what;
  Shot shot;
  double life;
  bool gore;
  double health, willKill, killType, headType;
};

// Covers the damage, the clamp at 0 and the choice of kill. Life 100 less 40 leaves 60; 30 less 40
// gives 0 and not -10; 40 less 40 is already a kill. With gore on, a rocket gives kill type 1
// through the forehead and 2 with head type 1 through the lower head; gore off or a snowball
// leaves both at 0.
TEST_F(WeaponsPlayerHits, DamageAndKindOfKillByWeaponAndZone) {
  const Case cases[] = {
      {"snowball in the body", {0}, 100, true, 60, 0, 0, 0},
      {"snowball kill in the legs", {0, kClient, false, kLegsY}, 30, true, 0, 1, 0, 0},
      {"snowball kill through the forehead", {0, kClient, true}, 40, true, 0, 1, 0, 0},
      {"rocket kill in the lower head", {2, kClient, false, kLowerHeadY}, 30, true, 0, 1, 2, 1},
      {"rocket kill in the lower head, gore off", {2, kClient, false, kLowerHeadY}, 30, false, 0, 1, 0, 0},
      {"rocket kill through the forehead", {2, kClient, true}, 30, true, 0, 1, 1, 0},
      {"zirodarerod kill through the forehead", {3, kClient, true}, 30, true, 0, 1, 1, 0},
      {"crossbow kill through the forehead", {4, kClient, true}, 30, true, 0, 1, 1, 0},
      {"crossbow kill in the body", {4}, 30, true, 0, 1, 0, 0},
      {"a player already at 0 is not killed again", {2}, 0, true, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Has to be set before the shot, because gore decides both the kind of kill and whether blood
    // is made.
    Set(controller, v::game_gore, c.gore ? 1 : 0);
    Register(kClient);
    CInstance* victim = AddPlayer(kHost, c.life);
    CInstance* ammo = Fire(c.shot);
    EXPECT_EQ(Var(ammo, v::col_found), Value(1)) << c.what;
    EXPECT_EQ(Var(ammo, v::p_health), Value(c.health)) << c.what;
    EXPECT_EQ(Var(victim, v::life), Value(c.health)) << c.what;
    EXPECT_EQ(Var(ammo, v::will_kill), Value(c.willKill)) << c.what;
    EXPECT_EQ(Var(ammo, v::kill_type), Value(c.killType)) << c.what;
    EXPECT_EQ(Var(ammo, v::head_type), Value(c.headType)) << c.what;
    // The bonus of 3 is worked out for a kill even with gore off; in that case it simply has no
    // spurt to go into.
    EXPECT_EQ(Var(ammo, v::blood_plus), Value(c.willKill == 1 ? 3 : 0)) << c.what;
    EXPECT_EQ(Var(victim, v::iamdead), Value(c.willKill)) << c.what;
    // The projectile ends its flight on a hit, whatever the damage.
    EXPECT_EQ(ListGet(Var(ammo, v::am_alive), 0), Value(0)) << c.what;
    // Ordinary hits and plain kills each have a span of five sounds, so only the span is checked.
    // The two head kills have one fixed sound each: 16 for type 1 and 15 for type 2.
    const double sound = Var(ammo, v::hit_sound).Real();
    if (c.willKill == 0) {
      EXPECT_TRUE(sound >= 5 && sound <= 9) << c.what << " " << sound;
    } else if (c.killType == 0) {
      EXPECT_TRUE(sound >= 10 && sound <= 14) << c.what << " " << sound;
    } else {
      EXPECT_EQ(sound, c.killType == 1 ? 16 : 15) << c.what;
    }
    // Blood only with gore on: the weapon's amount plus 3 on a kill.
    const auto blood = CallsOf("Create_Blood_Spurt");
    if (c.gore) {
      // An ASSERT and not an EXPECT, since the next line indexes blood[0].
      ASSERT_EQ(blood.size(), 1u) << c.what;
      EXPECT_EQ(blood[0].substr(blood[0].rfind(',') + 1), c.willKill == 1 ? "5)" : "2)") << c.what;
    } else {
      EXPECT_TRUE(blood.empty()) << c.what;
    }
    Reset();
  }
}

TEST_F(WeaponsPlayerHits, TheHitPointIsReportedInPolarFormAboutTheZone) {
  AddPlayer(kHost, 100);
  // Flying right at y 110 the box's long sides cross the body's side edges.
  CInstance* ammo = Fire({0});
  EXPECT_EQ(Var(ammo, v::_hit_type), Value(2));
  const double cx = Var(ammo, v::_cpoint_x).Real(), cy = Var(ammo, v::_cpoint_y).Real();
  // The body's sides are at x 300 - 15 and 300 + 15 and the box's long sides at y 110 - 2 and 110
  // + 2. Any of the four crossings may be the one reported, so the checks below work from the
  // point actually found.
  EXPECT_TRUE(cx == 285 || cx == 315) << cx;
  EXPECT_TRUE(cy == 108 || cy == 112) << cy;
  // Distance and direction about the body centre (300, 100).
  EXPECT_EQ(Var(ammo, v::rad), Value(std::round(std::hypot(kPlayerX - cx, kPlayerY - cy))));
  // The line runs from the struck point to the centre, so a hit on the left side pushes the player
  // to the right.
  EXPECT_EQ(Var(ammo, v::throw_angle), Value(std::round(Run(Angle_Of_Line, {cx, cy, kPlayerX, kPlayerY}).Real())));
  const double circ = Var(ammo, v::circ).Real();
  EXPECT_TRUE(circ >= -180 && circ <= 180) << circ;
}

// The legs take the body's position and no angle; a zone the hit test never
// gives leaves the centre and angle as they were.
TEST_F(WeaponsPlayerHits, AZoneOutsideTheFourLeavesTheCentreAndAngle) {
  struct Case {
    double zone, x, y, angle;
  } cases[] = {{3, 50, 60, 0}, {4, 7, 8, 9}, {-1, 7, 8, 9}};
  for (const Case& c : cases) {
    As(self, [&] {
      Self(v::_hit_type) = c.zone;
      Self(v::_body_x) = 50;
      Self(v::_body_y) = 60;
      Self(v::_body_angle) = 30;
      // Marker values that differ from the body's 50, 60 and 30, so the checks can tell a centre
      // that was written from one left alone. Zone 3 gives 50, 60 and angle 0; zones 4 and -1 must
      // still show 7, 8 and 9.
      Self(v::center_x) = 7;
      Self(v::center_y) = 8;
      Self(v::use_angle) = 9;
      ZoneCentre(Value());
      EXPECT_EQ(Self(v::center_x).Get(), Value(c.x)) << c.zone;
      EXPECT_EQ(Self(v::center_y).Get(), Value(c.y)) << c.zone;
      EXPECT_EQ(Self(v::use_angle).Get(), Value(c.angle)) << c.zone;
    });
  }
}

TEST_F(WeaponsPlayerHits, AKillCreditsTheShooterAndCountsTheDeath) {
  // The shooter needs a row in the client list to be credited, but no player instance: in this
  // test 7777 is only registered.
  Register(kClient);
  CInstance* victim = AddPlayer(kHost, 10);
  Fire({4});
  EXPECT_EQ(Run(Get_Kills_From_Comp_Name, {kClient}), Value(1));
  EXPECT_EQ(Deaths(kHost), Value(1));
  EXPECT_EQ(Run(Get_Kills_From_Comp_Name, {kHost}), Value(0));
  EXPECT_EQ(Var(victim, v::iamdead), Value(1));
  EXPECT_EQ(Count(obj::obj_player_death), 1);
  // The game-type rules hear of the death, the other before, the team after.
  EXPECT_EQ(CallsOf("Handle_Other_Game_Scores_From_Death"),
            (std::vector<std::string>{"Handle_Other_Game_Scores_From_Death(7777,4321)"}));
  EXPECT_EQ(CallsOf("Handle_Team_Scores_From_Death"),
            (std::vector<std::string>{"Handle_Team_Scores_From_Death(7777,4321)"}));
}

TEST_F(WeaponsPlayerHits, OnlyTheHostsOwnPlayerIsKnockedBackOnTheHost) {
  for (double owner : {kHost, kClient}) {
    Register(kClient);
    CInstance* victim = AddPlayer(owner, 100);
    // The shooter is the other computer in both rounds. A player's own shot has rules of its own
    // and would blur what is being tested.
    CInstance* ammo = Fire({0, owner == kHost ? kClient : kHost});
    const bool own = owner == kHost;
    EXPECT_EQ(Var(victim, v::hit), Value(own ? 1 : 0)) << owner;
    const double angle = Var(ammo, v::throw_angle).Real() * M_PI / 180;
    // Components of the weapon's throw of 6 along the reported angle, which is in degrees. A
    // player owned by another computer keeps the speed 0 that AddPlayer gave it.
    EXPECT_NEAR(Var(victim, v::h_speed).Real(), own ? 6 * std::cos(angle) : 0, 1e-6) << owner;
    EXPECT_NEAR(Var(victim, v::v_speed).Real(), own ? 6 * std::sin(angle) : 0, 1e-6) << owner;
    Reset();
  }
}

// Three outcomes for a shot that meets its own shooter. At 400 ms old it passes through and stays
// alive. At 600 ms it ends on him, and only with self-harm on does it take his life from 30 to 0.
TEST_F(WeaponsPlayerHits, AShootersOwnShotPassesThenStrikesHarmlessUnlessSelfHarmIsOn) {
  struct OwnCase {
    double sinceBorn;
    bool selfHarm;
    double hit, health;
  };
  for (const OwnCase& c : {OwnCase{400, false, 0, 30}, OwnCase{600, false, 1, 30}, OwnCase{600, true, 1, 0}}) {
    Set(controller, v::suicide_allow, c.selfHarm ? 1 : 0);
    CInstance* victim = AddPlayer(kHost, 30);
    // The birth time is counted back from the test clock, so the shot has the wanted age when Fire
    // runs its single Draw.
    CInstance* ammo = Fire({4, kHost, false, kBodyY, ClockMs() - c.sinceBorn});
    EXPECT_EQ(Var(ammo, v::col_found), Value(c.hit)) << c.sinceBorn << c.selfHarm;
    EXPECT_EQ(ListGet(Var(ammo, v::am_alive), 0), Value(c.hit == 1 ? 0 : 1)) << c.sinceBorn << c.selfHarm;
    EXPECT_EQ(Var(victim, v::life), Value(c.health)) << c.sinceBorn << c.selfHarm;
    if (c.health == 0) {
      // A suicide counts the death but no kill.
      EXPECT_EQ(Deaths(kHost), Value(1));
      EXPECT_EQ(Run(Get_Kills_From_Comp_Name, {kHost}), Value(0));
    }
    Reset();
  }
}

// The game type and the global friendly_fire are the same in both rounds and only game_friendly
// changes, so the difference between 100 and 60 life comes from that option.
TEST_F(WeaponsPlayerHits, TeammatesAreHarmlessOnlyWithTheFriendlyOption) {
  for (bool friendly : {true, false}) {
    Set(controller, v::game_friendly, friendly ? 1 : 0);
    Set(controller, v::game_type, 2);
    As(self, [] { Global(g::friendly_fire) = 1; });
    Register(kClient);
    CInstance* victim = AddPlayer(kHost, 100);
    Fire({0});
    EXPECT_EQ(Var(victim, v::life), Value(friendly ? 100 : 60)) << friendly;
    Reset();
  }
}

TEST_F(WeaponsPlayerHits, TheHostQueuesTheHitAndSendsAFragOnlyForAKill) {
  // Alone, the host reports nothing to anyone.
  AddPlayer(kClient, 10);
  Fire({4, kHost});
  EXPECT_EQ(Count(obj::obj_destroy_ammo) + Count(obj::obj_collision_blood), 0);
  EXPECT_EQ(Pending(), 0);
  Reset();

  // A hit of 40 leaves 60 of 100 life but kills at 10. Both rounds leave one obj_destroy_ammo and
  // one obj_collision_blood; only the kill adds a message to the reliable queue.
  for (double life : {100.0, 10.0}) {
    Register(kClient);
    AddPlayer(kClient, life);
    CInstance* ammo = Fire({4, kHost});
    EXPECT_EQ(Count(obj::obj_destroy_ammo), 1) << life;
    EXPECT_EQ(Count(obj::obj_collision_blood), 1) << life;
    if (life == 100) {
      EXPECT_EQ(Pending(), 0);
    } else {
      ASSERT_EQ(Pending(), 1);
      // The throw angle travels halved and rounded, so 90 degrees is sent as 45.
      const double half = std::round(Var(ammo, v::throw_angle).Real() * 0.5);
      // Read as nine value and type pairs: message 48, killer, victim, weapon 4, kill_arr, kill
      // type 0, head type 0, half the throw angle and the death id. The order is part of the
      // message, so a value added in the middle breaks this comparison.
      EXPECT_EQ(QueuedPairs(0), (std::vector<Value>{48, 1, kHost, 3, kClient, 3, 4, 1, Var(ammo, v::kill_arr), 10, 0, 1,
                                                    0, 10, half, 2, Var(ammo, v::death_id), 1}));
      EXPECT_EQ(Var(ammo, v::death_id), Value(1));
    }
    Reset();
  }
}

// ---- the stand-alone snowball ----

class WeaponsSnowball : public WeaponsPlayerHits {
 protected:
  // Static because the rebound sound function is a lambda without captures and cannot reach
  // fixture members. It also outlives each test, so a test that uses it must clear it first.
  static std::vector<double>& Played() {
    static std::vector<double> played;
    return played;
  }
  // A player instance for `computer` far from the line of fire.
  void Away(double computer) {
    CInstance* p = InstanceOf(InstanceCreate(2000, 2000, obj::obj_player));
    As(p, [&] {
      Self(v::my_id) = computer;
      Self(v::iamdead) = 0;
    });
    Run(Set_Instance_From_Comp_Name, {computer, p->id});
  }
  // The values are written after InstanceCreate, so they replace whatever the Create event put
  // there. The projectile's age runs from its creation, which tests use by moving the clock
  // afterwards.
  CInstance* Snowball(double x, double y, double angle, double speed, double shooter) {
    CInstance* ball = InstanceOf(InstanceCreate(x, y, obj::obj_snowball));
    As(ball, [&] {
      Self(v::spd) = speed;
      Self(v::angle) = angle;
      Self(v::who_fired) = shooter;
      Self(v::weapon) = 0;
      Self(v::ammo_id) = 12;
    });
    return ball;
  }
  void Step(CInstance* ball) {
    As(ball, [] { ksc_Object_obj_snowball_Step_0(SelfInstance(), SelfInstance()); });
  }
};

// Gore is off and the strike still bleeds, unlike the projectile table's hits. At 40 pixels a Step
// the ball goes from x 200 to about 440 in six Steps, well past the body's right side at 315, so a
// second hit would have shown as a life of 20.
TEST_F(WeaponsSnowball, AStrikeHurtsOnceBleedsEvenWithoutGoreAndIsReported) {
  Set(controller, v::game_gore, 0);
  Register(kClient);
  Away(kClient);
  CInstance* victim = AddPlayer(kHost, 100);
  CInstance* ball = Snowball(200, kBodyY, 0, 40, kClient);
  for (int step = 0; step < 6; ++step) Step(ball);
  EXPECT_EQ(Var(ball, v::kill), Value(1));
  EXPECT_EQ(Var(victim, v::life), Value(100 - kDeductor)) << "hit once, then spent";
  EXPECT_EQ(CallsOf("Create_Blood_Spurt").size(), 1u);
  EXPECT_EQ(Count(obj::obj_destroy_ammo), 1);
  EXPECT_EQ(Var(victim, v::hit), Value(1));
  // Spent, it flies on.
  EXPECT_GT(ball->x, 400);
}

TEST_F(WeaponsSnowball, TheShooterIsSparedHalfASecondThenHitWithoutSelfProtection) {
  for (double after : {0.0, 600.0}) {
    Register(kClient);
    CInstance* shooter = AddPlayer(kClient, 100);
    CInstance* ball = Snowball(250, kBodyY, 0, 10, kClient);
    // Moved after the ball is made, so it ages by this much before its first Step. Four Steps of
    // 10 pixels carry it from 250 to about 290, just inside the body, which begins at 285.
    ClockMs() += after;
    for (int step = 0; step < 4; ++step) Step(ball);
    // Self-harm is off here, as SetUp leaves it, and the ball still takes 40 from its shooter once
    // the grace period is over.
    EXPECT_EQ(Var(shooter, v::life), Value(after > 0 ? 100 - kDeductor : 100)) << after;
    Reset();
  }
}

TEST_F(WeaponsSnowball, AShootersDepartureSpendsItAndTheFallSettlesAtThirtyPerStep) {
  AddPlayer(kHost, 100);
  CInstance* ball = Snowball(200, kBodyY, 0, 40, kClient);  // nobody plays as 7777
  for (int step = 0; step < 6; ++step) Step(ball);
  EXPECT_EQ(Var(ball, v::kill), Value(1));
  Reset();

  // Angles grow clockwise on the screen, with y pointing down, so -90 launches it straight up. It
  // climbs, turns and falls within the 60 Steps.
  ball = Snowball(100, 1000, -90, 40, kHost);
  double last = 1000, move = 0;
  for (int step = 0; step < 60; ++step) {
    Step(ball);
    const double y = ball->y;
    // Keeps only the latest Step's movement; after the loop it holds the settled falling speed,
    // which must lie from 30 up to but not including 32.
    move = y - last;
    last = y;
  }
  EXPECT_GE(move, 30);
  EXPECT_LT(move, 32);
}

// ---- the stand-alone Zirodarerod charge ----

class WeaponsCharge : public WeaponsSnowball {
 protected:
  CInstance* Charge(double x, double y, double speed, double shooter) {
    CInstance* charge = InstanceOf(InstanceCreate(x, y, obj::obj_nebula));
    As(charge, [&] {
      Self(v::spd) = speed;
      Self(v::angle) = 0;
      Self(v::who_fired) = shooter;
      Self(v::weapon) = 3;
      Self(v::ammo_id) = 13;
    });
    return charge;
  }
  // Step is not virtual: this one hides the snowball's, as do those of the rocket and the bolt. A
  // test therefore has to use the fixture of its own projectile, or the wrong Step event would run
  // on the instance.
  void Step(CInstance* charge) {
    As(charge, [] { ksc_Object_obj_nebula_Step_0(SelfInstance(), SelfInstance()); });
  }
};

TEST_F(WeaponsCharge, TheHeadingWobblesEightDegreesEitherWay) {
  Away(kHost);
  CInstance* charge = Charge(100, 600, 1, kHost);
  std::vector<double> headings;
  for (int step = 0; step < 9; ++step) {
    Step(charge);
    headings.push_back(Var(charge, v::_angle_deg).Real());
  }
  // The heading moves by 4 a Step and turns back at 8 and -8, so it repeats after eight Steps. The
  // ninth value, 4, shows the second round starting like the first.
  EXPECT_EQ(headings, (std::vector<double>{4, 8, 4, 0, -4, -8, -4, 0, 4}));
}

TEST_F(WeaponsCharge, AStrikeBurstsOnceThenTheChargeGoesThreeHundredMillisecondsLater) {
  // Replaces the silent version from SetUp. The second argument of audio_play_sound_on is the
  // sound, and that is what gets recorded.
  Function_Rebind("audio_play_sound_on",
                  [](RValue*, CInstance*, CInstance*, int, RValue* a) { Played().push_back(RValue_ToReal(&a[1])); });
  Played().clear();
  Set(controller, v::game_gore, 0);
  Register(kClient);
  Away(kHost);
  CInstance* victim = AddPlayer(kClient, 30);
  CInstance* charge = InstanceOf(InstanceCreate(kForeheadX - 40, 50, obj::obj_nebula));
  As(charge, [&] {
    Self(v::spd) = 10;
    Self(v::angle) = 0;
    Self(v::who_fired) = kHost;
    Self(v::weapon) = 3;
    Self(v::ammo_id) = 13;
  });
  // The id is kept because the instance is destroyed at the end; InstanceExists can be asked by id
  // when the pointer may no longer be used.
  const int32_t id = charge->id;
  int steps = 0;
  // Stops at the Step that strikes, so the checks below see the state straight after the hit. The
  // bound of 10 turns a miss into a failed ASSERT instead of an endless loop.
  while (!IsSet(Var(charge, v::kill)) && steps < 10) {
    Step(charge);
    ++steps;
  }
  ASSERT_EQ(Var(charge, v::kill), Value(1));
  // A forehead kill is a head shot even with gore off; no bonus blood.
  EXPECT_EQ(Var(victim, v::life), Value(0));
  EXPECT_EQ(Var(charge, v::kill_type), Value(1));
  const auto blood = CallsOf("Create_Blood_Spurt");
  ASSERT_EQ(blood.size(), 1u);
  EXPECT_EQ(blood[0].substr(blood[0].rfind(',') + 1), "2)");
  // The host's own shooter hears his hit; the burst comes in the same Step.
  EXPECT_NE(std::find(Played().begin(), Played().end(), velmorant::res::sound::snd_impact2), Played().end());
  EXPECT_EQ(Count(obj::obj_nebula_collision), 5);
  EXPECT_EQ(charge->sprite_index, velmorant::res::sprite::spr_empty);
  const double x = charge->x;
  // The clock moves only by what the test adds. At 299 ms after the strike the spent charge still
  // exists, and the Step at 300 ms removes it.
  ClockMs() += 299;
  Step(charge);
  EXPECT_TRUE(InstanceExists(id));
  EXPECT_EQ(Count(obj::obj_nebula_collision), 5) << "the burst happens once";
  EXPECT_EQ(charge->x, x) << "a spent charge no longer moves";
  ClockMs() += 1;
  Step(charge);
  EXPECT_FALSE(InstanceExists(id));
}

TEST_F(WeaponsCharge, ACornerInTheMapBurstsItOnEveryCopy) {
  As(self, [] {
    Global(g::iamserver) = 0;
    Global(g::collision_array).Set(3, 15, 1);  // x 480-511, y 96-127
  });
  // No player is made for the shooter: on a client that does not end the charge, which flies on
  // until it meets the map.
  CInstance* charge = Charge(400, 110, 20, kHost);
  int steps = 0;
  while (!IsSet(Var(charge, v::kill)) && steps < 10) {
    Step(charge);
    ++steps;
  }
  // From x 400 at 20 a Step, the headings 4, 8, 4 and 0 degrees give about 79.7 pixels in four
  // Steps. That is x 479.7, which explains the tolerance of 1 around 480.
  EXPECT_EQ(steps, 4);
  EXPECT_NEAR(charge->x, 480, 1) << "its heading wobbles";
  EXPECT_EQ(Count(obj::obj_nebula_collision), 5);
}

// ---- the stand-alone rocket ----

class WeaponsRocket : public WeaponsSnowball {
 protected:
  void SetUp() override {
    WeaponsSnowball::SetUp();
    // Gives any sprite 16 frames, the count behind the expected flame sequence 0 to 15. The
    // drawing call is replaced by one that records the sprite and the frame, in the order drawn.
    Function_Rebind("sprite_get_number",
                    [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(16); });
    Function_Rebind("draw_sprite_ext", [](RValue*, CInstance*, CInstance*, int, RValue* a) {
      Frames().emplace_back(RValue_ToReal(&a[0]), RValue_ToReal(&a[1]));
    });
    Frames().clear();
  }
  static std::vector<std::pair<double, double>>& Frames() {
    static std::vector<std::pair<double, double>> frames;
    return frames;
  }
  CInstance* Rocket(double x, double y, double speed, double shooter) {
    CInstance* rocket = InstanceOf(InstanceCreate(x, y, obj::obj_rocket));
    As(rocket, [&] {
      Self(v::spd) = speed;
      Self(v::angle) = 0;
      Self(v::pface) = 1;
      Self(v::who_fired) = shooter;
      Self(v::weapon) = 2;
      Self(v::ammo_id) = 14;
    });
    return rocket;
  }
  void Step(CInstance* rocket) {
    As(rocket, [] { ksc_Object_obj_rocket_Step_0(SelfInstance(), SelfInstance()); });
  }
  void Draw(CInstance* rocket) {
    As(rocket, [] { ksc_Object_obj_rocket_Draw_0(SelfInstance(), SelfInstance()); });
  }
  // Counts rows over the explosion managers in the room. With no manager the With body does not
  // run and the result is 0.
  int32_t Blasts() {
    int32_t rows = 0;
    As(self, [&] { With(obj::obj_explosion, [&] { rows += ListSize(Self(v::ex_x)); }); });
    return rows;
  }
};

TEST_F(WeaponsRocket, AHeadShotKillsWithoutGoreAndTheRocketExplodesOnceThenLingers) {
  Set(controller, v::game_gore, 0);
  Register(kClient);
  Away(kHost);
  CInstance* victim = AddPlayer(kClient, 30);
  CInstance* rocket = Rocket(200, 70, 20, kHost);  // through the forehead first
  const int32_t id = rocket->id;
  int steps = 0;
  while (!IsSet(Var(rocket, v::kill)) && steps < 20) {
    Step(rocket);
    ++steps;
  }
  ASSERT_EQ(Var(rocket, v::kill), Value(1));
  EXPECT_EQ(Var(victim, v::life), Value(0));
  EXPECT_EQ(Var(rocket, v::_hit_type), Value(0));
  EXPECT_EQ(Var(rocket, v::kill_type), Value(1)) << "a head shot even with gore off";
  EXPECT_EQ(CallsOf("Create_Blood_Spurt").size(), 1u) << "and it bleeds";
  EXPECT_EQ(Blasts(), 1);
  Frames().clear();
  Draw(rocket);
  EXPECT_TRUE(Frames().empty()) << "an ended rocket is not drawn";
  // The clock has stood still since the hit, so this is 1299 ms after it; the next millisecond
  // completes the 1300 that the ended rocket lingers.
  ClockMs() += 1299;
  Step(rocket);
  EXPECT_TRUE(InstanceExists(id));
  EXPECT_EQ(Blasts(), 1) << "it explodes once";
  ClockMs() += 1;
  Step(rocket);
  EXPECT_FALSE(InstanceExists(id));
}

// A rocket strikes a ragdoll double within the circle about one of its parts
// and that part's turned corners: a point in the corners of the square about
// the part but outside its circle is passed by.
TEST_F(WeaponsRocket, ARagdollDoubleIsStruckOnlyWithinTheCircleAboutAPart) {
  Away(kHost);
  CInstance* mimic = InstanceOf(InstanceCreate(0, 0, obj::obj_physics_mimic));
  As(mimic, [] {
    // A head box from (90, 90) to (110, 110) about (100, 100), a body far away.
    const double head[8] = {90, 90, 110, 90, 110, 110, 90, 110};
    const v::Instance corners[8] = {v::hx1, v::hy1, v::hx2, v::hy2, v::hx3, v::hy3, v::hx4, v::hy4};
    const v::Instance body[8] = {v::bx1, v::by1, v::bx2, v::by2, v::bx3, v::by3, v::bx4, v::by4};
    for (int k = 0; k < 8; ++k) Self(corners[k]) = head[k];
    // All four body corners fall on the single point (1000, 1000), so only the head can be struck.
    for (int k = 0; k < 8; ++k) Self(body[k]) = 1000;
    Self(v::head_center_x) = 100;
    Self(v::head_center_y) = 100;
    Self(v::head_rad) = 10;
    Self(v::body_center_x) = 1000;
    Self(v::body_center_y) = 1000;
    Self(v::body_rad) = 10;
  });
  struct Case {
    double at;
    bool struck;
  } cases[] = {{108, false}, {106, true}};  // 11.3 and 8.5 from the centre
  for (const Case& c : cases) {
    ClockMs() += 50;
    // Speed 0 keeps the rocket on the point under test. Both points lie inside the head's square,
    // which runs from 90 to 110; they differ only in their distance from the centre against the
    // radius of 10.
    CInstance* rocket = Rocket(c.at, c.at, 0, kHost);
    Step(rocket);
    EXPECT_EQ(Var(rocket, v::kill), Value(c.struck ? 1 : 0)) << c.at;
    EXPECT_EQ(Var(rocket, v::found_mimic_col), Value(c.struck ? 1 : 0)) << c.at;
  }
}

TEST_F(WeaponsRocket, AClientsRocketEndsOnlyAtTheMap) {
  As(self, [] {
    Global(g::iamserver) = 0;
    Global(g::collision_array).Set(3, 15, 1);  // x 480-511, y 96-127
  });
  CInstance* victim = AddPlayer(kClient, 30);
  CInstance* rocket = Rocket(200, kBodyY, 20, kHost);
  int steps = 0;
  while (!IsSet(Var(rocket, v::kill)) && steps < 30) {
    Step(rocket);
    ++steps;
  }
  EXPECT_EQ(Var(victim, v::life), Value(30)) << "it flew through the player";
  // The box's front corners reach the wall (30 px ahead) once x passes 450.
  EXPECT_NEAR(rocket->x, 460, 1e-3);
  EXPECT_EQ(Blasts(), 1);
}

TEST_F(WeaponsRocket, TheRocketShowsItsSecondFrameAndTheFlameLoopsAfterThreeFrames) {
  Away(kHost);
  CInstance* rocket = Rocket(200, 600, 1, kHost);
  std::vector<double> body, flame;
  for (int k = 0; k < 20; ++k) {
    Frames().clear();
    Draw(rocket);
    ASSERT_EQ(Frames().size(), 2u);
    // Relies on the drawing order: the rocket itself first, its flame second.
    body.push_back(Frames()[0].second);
    flame.push_back(Frames()[1].second);
  }
  EXPECT_EQ(body[0], 0);
  EXPECT_EQ(body[1], 1);
  EXPECT_EQ(body[19], 1);
  // After frame 15 the flame goes back to 3 and not to 0, so frames 0 to 2 are shown only once, at
  // the start.
  EXPECT_EQ(flame, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 3, 4, 5, 6}));
}

// ---- the stand-alone crossbow bolt ----

class WeaponsArrow : public WeaponsSnowball {
 protected:
  CInstance* Arrow(double x, double y, double angle, double shooter) {
    CInstance* arrow = InstanceOf(InstanceCreate(x, y, obj::obj_arrow));
    As(arrow, [&] {
      Self(v::spd) = 20;
      Self(v::angle) = angle;
      Self(v::pface) = 1;
      Self(v::who_fired) = shooter;
      Self(v::weapon) = 4;
      Self(v::ammo_id) = 15;
    });
    return arrow;
  }
  void Step(CInstance* arrow) {
    As(arrow, [] { ksc_Object_obj_arrow_Step_0(SelfInstance(), SelfInstance()); });
  }
};

TEST_F(WeaponsArrow, TheBoltArcsDownwardsEitherWayAndAVerticalOneDoesNotTurn) {
  Away(kHost);
  // The bolt turns 1.2 degrees a Step towards 90, which is straight down. Flying right it goes up
  // from 0 to 1.2, flying left down from 180 to 178.8, and at 90 there is nothing left to turn.
  for (const auto& [angle, turned] : {std::pair{0.0, 1.2}, std::pair{180.0, 178.8}, std::pair{90.0, 90.0}}) {
    CInstance* arrow = Arrow(600, 600, angle, kHost);
    Step(arrow);
    EXPECT_NEAR(Var(arrow, v::angle).Real(), turned, 1e-9) << angle;
  }
}

TEST_F(WeaponsArrow, AKillingBoltBleedsMoreHasNoHeadShotAndEndsInCrumbs) {
  Set(controller, v::game_gore, 1);
  Register(kClient);
  Away(kHost);
  CInstance* victim = AddPlayer(kClient, 30);
  CInstance* arrow = Arrow(200, 50, 0, kHost);  // through the forehead
  const int32_t id = arrow->id;
  // The bolt destroys itself when it strikes, so its existence is checked by id before each
  // further Step.
  for (int step = 0; step < 10 && InstanceExists(id); ++step) Step(arrow);
  EXPECT_FALSE(InstanceExists(id));
  EXPECT_EQ(Var(victim, v::life), Value(0));
  EXPECT_EQ(Var(victim, v::iamdead), Value(1));
  EXPECT_EQ(Count(obj::obj_snowball_collision), 1);
  const auto blood = CallsOf("Create_Blood_Spurt");
  ASSERT_EQ(blood.size(), 1u);
  EXPECT_EQ(blood[0].substr(blood[0].rfind(',') + 1), "5)") << "2 plus 3 for the kill";
  EXPECT_EQ(Count(obj::obj_player_death), 1);
  // The frag sent for it names no head shot although the forehead was hit.
  ASSERT_EQ(Pending(), 1);
  EXPECT_EQ(QueuedPairs(0)[10], Value(0));
  EXPECT_EQ(QueuedPairs(0)[12], Value(0));
}

TEST_F(WeaponsArrow, TheFlyBySoundPlaysOnceAsTheBoltPassesThisCopysPlayer) {
  Function_Rebind("audio_play_sound_on",
                  [](RValue*, CInstance*, CInstance*, int, RValue* a) { Played().push_back(RValue_ToReal(&a[1])); });
  Played().clear();
  As(self, [] { Global(g::iamserver) = 0; });
  Away(kHost);
  CInstance* local = InstanceOf(InstanceCreate(300, 400, obj::obj_player));
  // Points the host's number at this nearer instance in place of the one Away made. As the host's
  // number is this copy's own, the bolt's distance is now measured to the player at x 300.
  Run(Set_Instance_From_Comp_Name, {kHost, local->id});
  CInstance* arrow = Arrow(100, 380, 0, kClient);
  int flyBy = 0, stepOfFlyBy = 0;
  for (int step = 1; step <= 20; ++step) {
    Step(arrow);
    // Played keeps growing, so this is a running total; the Step in which it first rises is the
    // one that played the sound. The bolt is at 300 after ten Steps of 20 and at 320 after eleven.
    const int now = static_cast<int>(
        std::count(Played().begin(), Played().end(), velmorant::res::sound::snd_arrow_fly));
    if (now > flyBy && stepOfFlyBy == 0) stepOfFlyBy = step;
    flyBy = now;
  }
  EXPECT_EQ(flyBy, 1);
  EXPECT_EQ(stepOfFlyBy, 11) << "the first Step in which the bolt moves away (x 320 > 300)";
}

// ---- explosions ----

class WeaponsExplosions : public WeaponsPlayerHits {
 protected:
  // A small deduction lets a victim with 1000 life survive all the hits of one blast, so each hit
  // can be counted by the drop in life.
  static constexpr double kWeapon = 2, kBlastDeduct = 10, kBlastThrow = 8;

  void SetUp() override {
    WeaponsPlayerHits::SetUp();
    // The fire ball's frame count, which sets a blast's life.
    Function_Rebind("sprite_get_number",
                    [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(49); });
  }

  // A player with the standard body box (30 wide each side, 110 above and 88
  // below its origin) at (x, y).
  CInstance* Body(double computer, double life, double x, double y) {
    CInstance* p = InstanceOf(InstanceCreate(x, y, obj::obj_player));
    As(p, [&] {
      Self(v::my_id) = computer;
      Self(v::life) = life;
      Self(v::iamdead) = 0;
      Self(v::h_speed) = 0;
      Self(v::v_speed) = 0;
      Self(v::player_side) = 30;
      Self(v::player_ceil) = 110;
      Self(v::player_floor) = 88;
      for (int32_t w = 0; w < 6; ++w) {
        Self(v::weapon_explosion_deductor).Set(0, w, kBlastDeduct);
        Self(v::weapon_explosion_throw).Set(0, w, kBlastThrow);
      }
    });
    Run(Set_Instance_From_Comp_Name, {computer, p->id});
    return p;
  }
  // Null until a first blast has made the manager, so Pass may be called only after Blast.
  CInstance* Manager() {
    CInstance* found = nullptr;
    As(self, [&] { With(obj::obj_explosion, [&] { found = SelfInstance(); }); });
    return found;
  }
  // Adds one row to the shared manager; a Pass then advances the rows it holds. Several blasts can
  // therefore be under way in one instance.
  void Blast(double x, double y, double shooter) {
    As(self, [&] { Explosion_Create({x, y, 9, shooter, kWeapon, -1}); });
  }
  void Pass() {
    As(Manager(), [] { ksc_Object_obj_explosion_Draw_0(SelfInstance(), SelfInstance()); });
  }
};

TEST_F(WeaponsExplosions, APlayerOnTheCentreIsHitOnEveryEvenPassUntilTheCircleShrinksPastHim) {
  Register(kClient);
  // The shooter still needs a player instance while his blast runs, so he is placed where the
  // circle cannot reach him.
  Body(kHost, 1000, 2000, 2000);  // the shooter, far away
  CInstance* victim = Body(kClient, 1000, 500, 500);
  Blast(500, 500, kHost);
  std::vector<int> hitPasses;
  double life = 1000;
  for (int pass = 1; pass <= 30; ++pass) {
    Pass();
    const double now = Var(victim, v::life).Real();
    if (now < life) hitPasses.push_back(pass);
    life = now;
  }
  // Nine hits of 10 take the life from 1000 to 910. The blast runs longer than this, but from pass
  // 20 on its circle no longer reaches the victim.
  EXPECT_EQ(hitPasses, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18}));
  // Each survived hit is queued for the clients; nobody is thrown on the host
  // but the host's own player.
  EXPECT_EQ(Count(obj::obj_collision_explosion), 9);
  EXPECT_EQ(Var(victim, v::h_speed), Value(0));
}

TEST_F(WeaponsExplosions, ARowLivesItsSpritesFramesAndTheNextRowIsNotSkipped) {
  Body(kHost, 100, 2000, 2000);
  Blast(100, 100, kHost);
  Pass();
  Blast(300, 100, kHost);
  const double frames = Var(Manager(), v::imgs).Real();
  ASSERT_GT(frames, 2);
  // With 49 frames this ends after pass 48, when the first row has one pass left and the second,
  // made after pass 1, has had 47.
  for (int pass = 2; pass < frames; ++pass) Pass();
  EXPECT_EQ(ListSize(Var(Manager(), v::ex_x)), 2);
  // Removing row 0 moves the second row down into its place, so a loop that steps on regardless
  // would miss it in this pass. The second row's count of 48, one less than the frames, shows that
  // it was advanced.
  Pass();  // the first row's last pass removes it; the second still advances
  EXPECT_EQ(ListValues(Var(Manager(), v::ex_x)), (std::vector<Value>{300}));
  EXPECT_EQ(ListValues(Var(Manager(), v::ex_img_on)), (std::vector<Value>{frames - 1}));
}

TEST_F(WeaponsExplosions, WhoIsHurtByABlast) {
  struct BlastCase {
    const char* what;
    double victim, shooter, distance, selfHarm, life;
    double after;
  } cases[] = {
      {"another player", kClient, kHost, 0, 0, 100, 100 - kBlastDeduct},
      {"the owner, self-harm off", kHost, kHost, 0, 0, 100, 100},
      {"the owner, self-harm on", kHost, kHost, 0, 1, 100, 100 - kBlastDeduct},
      {"a player 290 px away", kClient, kHost, 290, 0, 100, 100},
      {"a player already at 0", kClient, kHost, 0, 0, 0, 0},
  };
  for (const BlastCase& c : cases) {
    Set(controller, v::suicide_allow, c.selfHarm);
    Register(kClient);
    // Gives the host, who is the shooter in all the cases, a player far away when he is not the
    // victim. The next line does the same for the client.
    if (c.victim != kHost) Body(kHost, 100, 2000, 2000);
    if (c.victim != kClient && c.shooter != kClient) Body(kClient, 100, 3000, 3000);
    CInstance* victim = Body(c.victim, c.life, 500 + c.distance, 500);
    Blast(500, 500, c.shooter);
    // Two passes, because a blast hits on its even passes only; the second is the first one that
    // can hurt.
    Pass();
    Pass();
    EXPECT_EQ(Var(victim, v::life), Value(c.after)) << c.what;
    EXPECT_EQ(Var(victim, v::iamdead), Value(0)) << c.what;
    // The host's own player is thrown even by a harmless hit.
    if (c.victim == kHost) {
      EXPECT_EQ(Var(victim, v::hit), Value(1)) << c.what;
    }
    Reset();
  }
}

TEST_F(WeaponsExplosions, AKillIsSentReliablyAndCredited) {
  Register(kClient);
  Body(kHost, 100, 2000, 2000);
  // Life equal to the deduction, so the first hit brings it to exactly 0 and kills.
  CInstance* victim = Body(kClient, kBlastDeduct, 500, 500);
  Blast(500, 480, kHost);
  Pass();
  Pass();
  EXPECT_EQ(Var(victim, v::life), Value(0));
  EXPECT_EQ(Var(victim, v::iamdead), Value(1));
  EXPECT_EQ(Run(Get_Kills_From_Comp_Name, {kHost}), Value(1));
  EXPECT_EQ(Deaths(kClient), Value(1));
  // A kill goes out through the reliable queue alone, whereas each hit the victim survives leaves
  // an obj_collision_explosion.
  EXPECT_EQ(Count(obj::obj_collision_explosion), 0);
  ASSERT_EQ(Pending(), 1);
  const std::vector<Value> pairs = QueuedPairs(0);
  ASSERT_EQ(pairs.size(), 18u);
  // Victim first, then the killer; the throw angle straight down (90) halved.
  EXPECT_EQ(std::vector<Value>(pairs.begin(), pairs.begin() + 10),
            (std::vector<Value>{65, 1, kClient, 3, kHost, 3, kWeapon, 1, 45, 2}));
  EXPECT_EQ(pairs[10], Value(0));
  EXPECT_EQ(pairs[16], Value(1)) << "the victim's first death id";
}

// ---- mines ----

class WeaponsMines : public WeaponsExplosions {
 protected:
  void SetUp() override {
    // The base SetUp comes first, as the client list and the controller must exist before the
    // owner of the mines is registered and the mines instance is made.
    WeaponsExplosions::SetUp();
    Register(kClient);
    mines = InstanceOf(InstanceCreate(0, 0, obj::obj_mines));
  }
  // Makes the 32-pixel cells of one map row solid.
  void SolidRow(double y) {
    As(self, [&] {
      for (int c = 0; c < 40; ++c) Global(g::collision_array).Set(static_cast<int>(y / 32), c, 7);
    });
  }
  void Lay(double x, double y, double owner) {
    As(self, [&] { Mine_Create({x, y, owner, Get_Mine_ID({}), 0}); });
  }
  void Frame() {
    As(mines, [] { ksc_Object_obj_mines_Draw_0(SelfInstance(), SelfInstance()); });
  }
  std::vector<Value> List(v::Instance list) {
    std::vector<Value> out;
    As(mines, [&] { out = ListValues(Self(list)); });
    return out;
  }
  CInstance* mines = nullptr;
};

TEST_F(WeaponsMines, AMineFallsFasterLandsAndGoesOffUnderAPlayerOnlyOnceArmed) {
  // The controller was added without its Create event, so the first mine id has to be set by hand.
  // The message checked at the end carries this 1.
  Set(controller, v::server_mine_id, 1);
  SolidRow(192);
  Lay(100, 100, kClient);
  EXPECT_EQ(Pending(), 1) << "the host announces the mine";
  Frame();
  Frame();
  // The mine moves first and gains speed afterwards: 1 pixel, then 1.4, giving y 102.4. The speed
  // left for the third frame is 1.8.
  EXPECT_NEAR(List(v::mine_y)[0].Real(), 100 + 1 + 1.4, 1e-9);
  EXPECT_NEAR(List(v::mine_speed)[0].Real(), 1.8, 1e-9);
  for (int frame = 0; frame < 60; ++frame) Frame();
  EXPECT_EQ(List(v::mine_static), (std::vector<Value>{1}));
  const double landed = List(v::mine_y)[0].Real();
  // The mine's underside is 33 below its y. It must rest on or above the solid row at 192, with a
  // gap of less than 12.
  EXPECT_LE(landed + 33, 192);
  EXPECT_GT(landed + 33, 192 - 12);

  // A living player beside it: nothing before the mine is armed...
  Body(kHost, 100, 110, landed);
  // At 1500 ms the player touches a mine that is not armed yet; at 2100 ms, after the next 600, it
  // goes off.
  ClockMs() += 1500;
  Frame();
  EXPECT_EQ(List(v::mine_unique_id).size(), 1u);
  // ...then it goes off for its owner, at the middle of its top edge.
  ClockMs() += 600;
  Frame();
  EXPECT_TRUE(List(v::mine_unique_id).empty());
  CInstance* blast = Manager();
  ASSERT_NE(blast, nullptr);
  // The mine's x of 100 plus 12.5, half its width.
  EXPECT_EQ(ListValues(Var(blast, v::ex_x)), (std::vector<Value>{112.5}));
  EXPECT_EQ(ListValues(Var(blast, v::ex_who_fired)), (std::vector<Value>{kClient}));
  EXPECT_EQ(ListValues(Var(blast, v::ex_weapon)), (std::vector<Value>{20}));
  ASSERT_EQ(Pending(), 2);
  // Row 0 is still the announcement of the mine, so the explosion is row 1: message 116 with mine
  // id 1.
  EXPECT_EQ(QueuedPairs(1), (std::vector<Value>{116, 1, 1, 1}));
}

TEST_F(WeaponsMines, AShotPointSetsAMineOffAtOnceAndAMissWaitsForThePurge) {
  Set(controller, v::server_mine_id, 1);
  SolidRow(160);
  // At y 127 the underside is at 160, the top of the solid row, so both mines are already resting.
  Lay(100, 127, kClient);
  Lay(300, 127, kClient);
  As(self, [] {
    Mine_Queue_Possible_Collision({110, 150, kHost});  // in the first mine's shot box
    Mine_Queue_Possible_Collision({600, 150, kHost});  // in none
  });
  Frame();
  EXPECT_EQ(List(v::mine_x), (std::vector<Value>{300}));
  // The blast is put down to the one who shot the mine, the host, although the client laid it.
  EXPECT_EQ(ListValues(Var(Manager(), v::ex_own_explosion)), (std::vector<Value>{kHost}));
  EXPECT_EQ(List(v::queue_x), (std::vector<Value>{600}));
  EXPECT_EQ(List(v::queue_tested), (std::vector<Value>{1}));
  // A point that hit nothing stays in the queue marked as tested, and goes in the first frame
  // after this second has passed.
  ClockMs() += 1000;
  Frame();
  EXPECT_TRUE(List(v::queue_x).empty()) << "purged once tested";
}

// ---- the single explosion ----

class WeaponsSingleExplosion : public WeaponsExplosions {
 protected:
  CInstance* Single(double x, double y, double shooter) {
    CInstance* blast = InstanceOf(InstanceCreate(x, y, obj::obj_explosion2));
    As(blast, [&] {
      Self(v::who_fired) = shooter;
      Self(v::weapon) = kWeapon;
    });
    return blast;
  }
  void Step(CInstance* blast) {
    As(blast, [] { ksc_Object_obj_explosion2_Step_0(SelfInstance(), SelfInstance()); });
  }
};

TEST_F(WeaponsSingleExplosion, ItsOwnBlastHurtsTheOwnerOnEveryEvenStepAndEndsAtStepFifty) {
  CInstance* owner = Body(kHost, 1000, 500, 500);
  CInstance* blast = Single(500, 500, kHost);
  const int32_t id = blast->id;
  std::vector<int> hitSteps;
  double life = 1000;
  int step = 1;
  // The increment still runs after the Step that destroys the blast and only then is the id
  // checked, so the loop leaves with step one too high. That is why step - 1 is compared with 50.
  for (; step <= 60 && InstanceExists(id); ++step) {
    Step(blast);
    const double now = Var(owner, v::life).Real();
    if (now < life) hitSteps.push_back(step);
    life = now;
  }
  // Self-harm is off in the controller, and this blast hurts its owner all the same, unlike the
  // blasts of the shared manager.
  EXPECT_EQ(hitSteps, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18}));
  EXPECT_EQ(step - 1, 50) << "destroyed on the step after its 49 frames";
  // The host's own player is thrown away from the centre.
  EXPECT_EQ(Var(owner, v::hit), Value(1));
}

TEST_F(WeaponsSingleExplosion, TheVictimsOwnBodyBoxDecidesAndTeamMatesFollowTheGlobalOption) {
  // Two players 230 px to either side of the centre: the circle (175 at
  // most) reaches the one whose own half-width is 60, not the one of 30.
  Register(kClient);
  Register(8888);
  Body(kHost, 100, 2000, 2000);
  // Both stand 230 pixels from the centre. The wide player's near side is 170 away, within the 175
  // the circle reaches; the narrow one's is 200 away, outside it.
  CInstance* wide = Body(kClient, 100, 730, 500);
  As(wide, [] { Self(v::player_side) = 60; });
  CInstance* narrow = Body(8888, 100, 270, 500);
  CInstance* blast = Single(500, 500, kHost);
  for (int step = 1; step <= 20; ++step) Step(blast);
  EXPECT_LT(Var(wide, v::life).Real(), 100);
  EXPECT_EQ(Var(narrow, v::life), Value(100));
  Reset();

  Set(controller, v::game_friendly, 1);
  Set(controller, v::game_type, 2);
  As(self, [] { Global(g::friendly_fire) = 1; });
  Register(kClient);
  Body(kHost, 100, 2000, 2000);
  CInstance* mate = Body(kClient, 100, 500, 500);
  blast = Single(500, 500, kHost);
  // Twenty Steps go past Step 18, the last one that hits a player at the centre, so a life of 100
  // means that no hit counted.
  for (int step = 1; step <= 20; ++step) Step(blast);
  EXPECT_EQ(Var(mate, v::life), Value(100));
}

TEST_F(WeaponsSingleExplosion, AnOwnerWhoLeftTakesTheBlastWithHimAndAClientOnlyAnimates) {
  CInstance* victim = Body(kHost, 100, 500, 500);
  CInstance* blast = Single(500, 500, kClient);  // no player of that number
  const int32_t id = blast->id;
  // One Step is enough: without a player for its shooter the blast is destroyed before it has hurt
  // the player standing on its centre.
  Step(blast);
  EXPECT_FALSE(InstanceExists(id));
  EXPECT_EQ(Var(victim, v::life), Value(100));
  Reset();

  As(self, [] { Global(g::iamserver) = 0; });
  victim = Body(kHost, 100, 500, 500);
  blast = Single(500, 500, kHost);
  for (int step = 1; step <= 20; ++step) Step(blast);
  EXPECT_EQ(Var(victim, v::life), Value(100));
  EXPECT_EQ(Var(blast, v::img_on), Value(20));
}

// ---- the submachine gun's hit-scan shot ----

class WeaponsHitScan : public WeaponsPlayerHits {
 protected:
  static constexpr double kMuzzleX = 120;

  void SetUp() override {
    WeaponsPlayerHits::SetUp();
    // Stores the arguments in the order of Segment's members: frame, x, y, both scales, angle and
    // alpha. Index 7, the colour, is skipped, so the last one read is 8.
    Function_Rebind("draw_sprite_ext", [](RValue*, CInstance*, CInstance*, int, RValue* a) {
      Drawn().push_back({RValue_ToReal(&a[1]), RValue_ToReal(&a[2]), RValue_ToReal(&a[3]), RValue_ToReal(&a[4]),
                         RValue_ToReal(&a[5]), RValue_ToReal(&a[6]), RValue_ToReal(&a[8])});
    });
    // The trail sprite's size, which the drawing module would give.
    Function_Rebind("sprite_get_width",
                    [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(24); });
    Function_Rebind("sprite_get_height",
                    [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(16); });
    Drawn().clear();
    As(self, [] { Global(g::all_tile_ids) = 0; });
  }

  struct Segment {
    double frame, x, y, xscale, yscale, angle, alpha;
  };
  static std::vector<Segment>& Drawn() {
    static std::vector<Segment> drawn;
    return drawn;
  }

  // The shooter, holding the gun at (x, y), as the player instance of
  // `computer` (a registered client or the host).
  CInstance* Shooter(double computer, double x, double y) {
    // The lookup gives a negative position for a computer not in the list. Checking it first
    // avoids a second row for a client the test has already registered.
    if (computer != kHost && !(Run(Get_Client_Position_From_Name, {computer}) >= 0)) Register(computer);
    CInstance* p = InstanceOf(InstanceCreate(x - 20, y, obj::obj_player));
    As(p, [&] {
      Self(v::my_id) = computer;
      Self(v::life) = 100;
      Self(v::pweap_on) = 1;
      Self(v::fire_pos_x) = x;
      Self(v::fire_pos_y) = y;
      Self(v::shell_pos_x) = x - 10;
      Self(v::shell_pos_y) = y;
      Self(v::weapon_shells).Set(1, 1);
      Self(v::weapon_shells_object).Set(1, obj::obj_mp5_shell);
    });
    Run(Set_Instance_From_Comp_Name, {computer, p->id});
    return p;
  }

  // The submachine gun's and the bolt's damage in the four zones.
  void GunTable(CInstance* victim) {
    As(victim, [] {
      const double gun[4] = {10, 6, 5, 3}, bolt[4] = {4, 3, 2, 1};
      for (int32_t z = 0; z < 4; ++z) {
        Self(v::weapon_deductor).Set(1, z, gun[z]);
        Self(v::weapon_deductor).Set(5, z, bolt[z]);
      }
    });
  }

  // A shot as the host's step makes it, then its first Draw.
  CInstance* Shoot(CInstance* shooter, double y, double facing = 1, double angle = 0,
                   int32_t object = obj::obj_bullet_mp5) {
    const double x = Var(shooter, v::fire_pos_x).Real();
    CInstance* shot = InstanceOf(InstanceCreate(x, y, object));
    As(shot, [&] {
      Self(v::who_fired) = Var(shooter, v::my_id);
      Self(v::inst_fired) = shooter->id;
      Self(v::angle) = angle;
      Self(v::pface) = facing;
      Self(v::weapon) = object == obj::obj_electric ? 5 : 1;
      Self(v::pang1) = angle;
      Self(v::pang2) = 0;
    });
    // Must follow the assignments above, since this first Draw uses the shooter, weapon, angle and
    // facing they set.
    Draw(shot);
    return shot;
  }
  void Draw(CInstance* shot) {
    As(shot, [&] {
      if (shot->object_index == obj::obj_electric) {
        ksc_Object_obj_electric_Draw_0(SelfInstance(), SelfInstance());
      } else {
        ksc_Object_obj_bullet_mp5_Draw_0(SelfInstance(), SelfInstance());
      }
    });
  }
  int32_t AddTile(int32_t background, double x, double y, double w, double h) {
    const int32_t id = AddMapTile(background, x, y, w, h, 0);
    As(self, [&] {
      // The current length is the next free index, so tiles are appended in the order they are
      // made.
      const int32_t n = Call(bi::array_length_1d, Global(g::all_tile_ids)).Int();
      Global(g::all_tile_ids).Set(n, id);
    });
    return id;
  }
};

TEST_F(WeaponsHitScan, DamageKnockBackAndKillByZone) {
  struct HitCase {
    const char* what;
    double y, life;
    bool gore;
    double health, willKill, killType;
  };
  const HitCase cases[] = {
      {"forehead", 60, 100, true, 90, 0, 0},
      {"lower head", kLowerHeadY, 100, true, 94, 0, 0},
      {"body", kBodyY, 100, true, 95, 0, 0},
      {"legs", kLegsY, 100, true, 97, 0, 0},
      {"a forehead kill bursts the head", 60, 10, true, 0, 1, 1},
      {"a forehead kill with gore off", 60, 10, false, 0, 1, 0},
      {"a body kill", kBodyY, 5, true, 0, 1, 0},
      {"a player already at 0 is not killed again", kBodyY, 0, true, 0, 0, 0},
  };
  for (const HitCase& c : cases) {
    Set(controller, v::game_gore, c.gore ? 1 : 0);
    Register(kClient);
    CInstance* victim = AddPlayer(kHost, c.life);
    GunTable(victim);
    CInstance* shot = Shoot(Shooter(kClient, kMuzzleX, c.y), c.y);
    EXPECT_EQ(Var(shot, v::player_col), Value(1)) << c.what;
    EXPECT_EQ(Var(victim, v::life), Value(c.health)) << c.what;
    EXPECT_EQ(Var(shot, v::will_kill), Value(c.willKill)) << c.what;
    EXPECT_EQ(Var(shot, v::kill_type), Value(c.killType)) << c.what;
    EXPECT_EQ(Var(shot, v::head_type), Value(0)) << c.what;
    EXPECT_EQ(Var(victim, v::iamdead), Value(c.willKill)) << c.what;
    // The host's own player is knocked back towards the body centre.
    EXPECT_EQ(Var(victim, v::hit), Value(1)) << c.what;
    const double angle = Var(shot, v::throw_angle).Real() * M_PI / 180;
    EXPECT_NEAR(Var(victim, v::h_speed).Real(), 6 * std::cos(angle), 1e-6) << c.what;
    // The line ends at the struck point; the tracer starts at the muzzle.
    EXPECT_EQ(Var(shot, v::x2), Var(shot, v::_cpoint_x)) << c.what;
    EXPECT_EQ(Var(shot, v::x1), Value(kMuzzleX)) << c.what;
    EXPECT_EQ(CallsOf("Create_Blood_Spurt").size(), c.gore ? 1u : 0u) << c.what;
    Reset();
  }
}

TEST_F(WeaponsHitScan, AKillIsCreditedAndReported) {
  Register(kClient);
  CInstance* victim = AddPlayer(kHost, 10);
  GunTable(victim);
  CInstance* shot = Shoot(Shooter(kClient, kMuzzleX, 60), 60);
  EXPECT_EQ(Run(Get_Kills_From_Comp_Name, {kClient}), Value(1));
  EXPECT_EQ(Deaths(kHost), Value(1));
  EXPECT_EQ(Count(obj::obj_player_death), 1);
  EXPECT_EQ(Var(shot, v::death_id), Value(1));
  // The shot goes into the frame's batch with its blood; the kill is also
  // sent at once, reliably.
  EXPECT_EQ(Count(obj::obj_fired_and_collision), 1);
  EXPECT_EQ(Count(obj::obj_collision_blood), 1);
  ASSERT_EQ(Pending(), 1);
  const std::vector<Value> pairs = QueuedPairs(0);
  ASSERT_GE(pairs.size(), 6u);
  EXPECT_EQ(pairs[0], Value(48));
  // Message 48 names the killer first and the victim second; the explosion's message 65 has them
  // the other way round.
  EXPECT_EQ(pairs[2], Value(kClient));
  EXPECT_EQ(pairs[4], Value(kHost));
}

TEST_F(WeaponsHitScan, ARemotePlayerIsNotPushedOnTheHostAndATeamMateKeepsItsHealth) {
  Register(kClient);
  CInstance* victim = AddPlayer(kClient, 100);
  GunTable(victim);
  Shoot(Shooter(kHost, kMuzzleX, kBodyY), kBodyY);
  EXPECT_EQ(Var(victim, v::life), Value(95));
  EXPECT_EQ(Var(victim, v::hit), Value(0));
  EXPECT_EQ(Var(victim, v::h_speed), Value(0));
  Reset();

  Set(controller, v::game_friendly, 1);
  Set(controller, v::game_type, 2);
  As(self, [] { Global(g::friendly_fire) = 1; });
  Register(kClient);
  victim = AddPlayer(kHost, 100);
  GunTable(victim);
  CInstance* shot = Shoot(Shooter(kClient, kMuzzleX, kBodyY), kBodyY);
  EXPECT_EQ(Var(victim, v::life), Value(100));
  EXPECT_EQ(Var(shot, v::player_col), Value(1));
  EXPECT_EQ(Var(victim, v::hit), Value(1)) << "still knocked back";
}

TEST_F(WeaponsHitScan, TheRayStopsAtTheNearestTileOrRunsItsFullLength) {
  // Nothing in the way: room width + height from the start.
  AddPlayer(kHost, 100);
  CInstance* shot = Shoot(Shooter(kClient, kMuzzleX, 300), 300);
  EXPECT_EQ(Var(shot, v::player_col), Value(0));
  // The test room is 640 by 480, so the ray is 1120 long and ends at x 1240, outside the room.
  EXPECT_NEAR(Var(shot, v::x2).Real(), kMuzzleX + 640 + 480, 1e-6);
  EXPECT_NEAR(Var(shot, v::y2).Real(), 300, 1e-6);
  Reset();

  // Facing left the ray turns half a circle.
  shot = Shoot(Shooter(kClient, 600, 300), 300, -1, 0);
  EXPECT_NEAR(Var(shot, v::x2).Real(), 600 - 1120, 1e-6);
  Reset();

  // A wall in front of the player shields it: the line ends on the wall.
  CInstance* victim = AddPlayer(kHost, 100);
  // The tile covers x 200 to 232 and y 90 to 130. The ray at y 110 meets its left side 85 pixels
  // before the player's body at 285.
  AddTile(bg::tile_ice1, 200, 90, 32, 40);
  shot = Shoot(Shooter(kClient, kMuzzleX, kBodyY), kBodyY);
  EXPECT_EQ(Var(shot, v::x2), Value(200));
  EXPECT_EQ(Var(shot, v::y2), Value(kBodyY));
  EXPECT_EQ(Var(victim, v::life), Value(100));
  Reset();

  // A rising ray through a ramp's box, above its rising diagonal, misses
  // the solid half and is not stopped; the same box as a full tile stops it.
  for (int32_t background : {bg::tile_angle1, bg::tile_ice1}) {
    // From (120, 200) at -45 degrees the ray enters the box at (200, 120) and leaves through its
    // top at (220, 100). The ramp's diagonal runs from (200, 140) to (240, 100), so this whole
    // stretch lies above it. A full tile stops the ray at the entry point.
    AddTile(background, 200, 100, 40, 40);
    shot = Shoot(Shooter(kClient, kMuzzleX, 200), 200, 1, -45);
    const double full = kMuzzleX + 1120 * std::cos(-45 * M_PI / 180);
    if (background == bg::tile_angle1) {
      EXPECT_NEAR(Var(shot, v::x2).Real(), full, 1e-6);
    } else {
      EXPECT_EQ(Var(shot, v::x2), Value(200));
      EXPECT_EQ(Var(shot, v::y2), Value(120));
    }
    Reset();
  }
}

TEST_F(WeaponsHitScan, TheTracerThickensAndFadesForTwentyFramesThenTheShotEnds) {
  CInstance* shooter = Shooter(kClient, kMuzzleX, 300);
  CInstance* shot = InstanceOf(InstanceCreate(kMuzzleX, 300, obj::obj_bullet_mp5));
  As(shot, [&] {
    // Must be cleared before the first Draw. With it at 0 the shot casts no ray of its own and
    // keeps the x2 and y2 given below.
    Self(v::iserver) = 0;  // a client's copy draws to the host's end point
    Self(v::who_fired) = kClient;
    Self(v::inst_fired) = shooter->id;
    Self(v::weapon) = 1;
    Self(v::pface) = 1;
    Self(v::angle) = 0;
    Self(v::x2) = kMuzzleX + 200;
    Self(v::y2) = 300;
  });
  const int32_t id = shot->id;
  for (int frame = 1; frame <= 20; ++frame) {
    ASSERT_TRUE(InstanceExists(id)) << frame;
    Drawn().clear();
    Draw(shot);
    ASSERT_FALSE(Drawn().empty()) << frame;
    // Runs from 11/30 in the first frame to 1 in the twentieth. The thickness is this share
    // itself, while the alpha falls from about 1.27 to 0, so the tracer is gone just as the shot
    // ends.
    const double perc = (10.0 + frame) / 30;
    EXPECT_NEAR(Drawn()[0].yscale, perc, 1e-6) << frame;
    EXPECT_NEAR(Drawn()[0].alpha, 2 - 2 * perc, 1e-6) << frame;
    EXPECT_NEAR(Drawn()[0].x, kMuzzleX, 1e-3) << frame;
    for (const Segment& s : Drawn()) EXPECT_TRUE(s.x >= kMuzzleX && s.x < kMuzzleX + 200) << frame;
  }
  EXPECT_FALSE(InstanceExists(id));
  EXPECT_EQ(Var(shooter, v::life), Value(100)) << "a client's shot harms nobody";
}

TEST_F(WeaponsHitScan, TheSegmentSpacingGrowsWithTheTracersSlant) {
  struct SlantCase {
    double dx, dy, offset;
  };
  // The spacing is 0 along either axis and 16 at 45 degrees, the same for both diagonals tried.
  for (const SlantCase& c : {SlantCase{100, 0, 0}, SlantCase{100, -100, 16}, SlantCase{0, 100, 0},
                             SlantCase{-100, -100, 16}, SlantCase{-100, 0, 0}}) {
    CInstance* shooter = Shooter(kClient, kMuzzleX, 300);
    CInstance* shot = InstanceOf(InstanceCreate(kMuzzleX, 300, obj::obj_bullet_mp5));
    As(shot, [&] {
      Self(v::iserver) = 0;
      Self(v::who_fired) = kClient;
      Self(v::inst_fired) = shooter->id;
      Self(v::weapon) = 1;
      Self(v::x2) = kMuzzleX + c.dx;
      Self(v::y2) = 300 + c.dy;
    });
    Draw(shot);
    EXPECT_NEAR(Var(shot, v::offset).Real(), c.offset, 1e-4) << c.dx << "," << c.dy;
    Reset();
  }
}

TEST_F(WeaponsHitScan, AShotWhoseShooterHasGoneEndsWithoutEffect) {
  CInstance* victim = AddPlayer(kHost, 100);
  GunTable(victim);
  CInstance* shooter = Shooter(kClient, kMuzzleX, kBodyY);
  CInstance* shot = InstanceOf(InstanceCreate(kMuzzleX, kBodyY, obj::obj_bullet_mp5));
  const int32_t id = shot->id;
  As(shot, [&] {
    Self(v::who_fired) = kClient;
    Self(v::inst_fired) = shooter->id;
    Self(v::weapon) = 1;
    Self(v::pface) = 1;
    Self(v::angle) = 0;
  });
  // The shooter goes after the shot is made but before its first Draw, so the shot finds out only
  // when it is about to fire. It ends there: no damage and no ejected shell.
  As(shooter, [] { InstanceDestroy(); });
  Draw(shot);
  EXPECT_FALSE(InstanceExists(id));
  EXPECT_EQ(Var(victim, v::life), Value(100));
  EXPECT_EQ(Count(obj::obj_mp5_shell), 0);
}

// ---- the electric bolt ----

TEST_F(WeaponsHitScan, TheBoltsDamageAndKindOfKillByZone) {
  struct BoltCase {
    const char* what;
    double y, life;
    bool gore;
    double health, willKill, killType, headType;
  };
  // The lives in the kill cases equal the zone's damage, so the bolt brings them to exactly 0.
  // Unlike the gun, a bolt kills a player whose life is already 0 as long as iamdead is not set.
  const BoltCase cases[] = {
      {"forehead", 60, 100, true, 96, 0, 0, 0},
      {"lower head", kLowerHeadY, 100, true, 97, 0, 0, 0},
      {"body", kBodyY, 100, true, 98, 0, 0, 0},
      {"legs", kLegsY, 100, true, 99, 0, 0, 0},
      {"a forehead kill bursts the head", 60, 4, true, 0, 1, 1, 0},
      {"a lower-head kill takes it off", kLowerHeadY, 3, true, 0, 1, 2, 1},
      {"a lower-head kill with gore off", kLowerHeadY, 3, false, 0, 1, 0, 0},
      {"a body kill", kBodyY, 2, true, 0, 1, 0, 0},
      {"a player at 0 not yet dead is killed", kBodyY, 0, true, 0, 1, 0, 0},
  };
  for (const BoltCase& c : cases) {
    Set(controller, v::game_gore, c.gore ? 1 : 0);
    Register(kClient);
    CInstance* victim = AddPlayer(kHost, c.life);
    GunTable(victim);
    CInstance* shot = Shoot(Shooter(kClient, kMuzzleX, c.y), c.y, 1, 0, obj::obj_electric);
    EXPECT_EQ(Var(shot, v::player_col), Value(1)) << c.what;
    EXPECT_EQ(Var(victim, v::life), Value(c.health)) << c.what;
    EXPECT_EQ(Var(shot, v::will_kill), Value(c.willKill)) << c.what;
    EXPECT_EQ(Var(shot, v::kill_type), Value(c.killType)) << c.what;
    EXPECT_EQ(Var(shot, v::head_type), Value(c.headType)) << c.what;
    EXPECT_EQ(Var(victim, v::iamdead), Value(c.willKill)) << c.what;
    EXPECT_EQ(Var(victim, v::hit_by_electric), Value(1)) << c.what;
    EXPECT_EQ(Var(victim, v::hit), Value(1)) << c.what;
    EXPECT_EQ(Run(Get_Kills_From_Comp_Name, {kClient}), Value(c.willKill)) << c.what;
    // Struck, the bolt leaves flames where it ended.
    EXPECT_EQ(Var(shot, v::do_flames), Value(1)) << c.what;
    // The flames are a separate object, so they can outlast the bolt that made them.
    EXPECT_EQ(Count(obj::obj_electro_flames), 1) << c.what;
    Reset();
  }
}

TEST_F(WeaponsHitScan, AnUnobstructedBoltReachesSixHundredPixelsWithoutFlames) {
  CInstance* shooter = Shooter(kClient, kMuzzleX, 300);
  CInstance* shot = Shoot(shooter, 300, 1, 0, obj::obj_electric);
  EXPECT_NEAR(Var(shot, v::x2).Real(), kMuzzleX + 600, 1e-6);
  EXPECT_EQ(Var(shot, v::do_flames), Value(0));
  EXPECT_EQ(Count(obj::obj_electro_flames), 0);
  // Drawn once, at full length from the muzzle.
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_EQ(Drawn()[0].x, kMuzzleX);
  EXPECT_NEAR(Drawn()[0].xscale, 1, 1e-6);
  // Left-facing, the ray and the image turn half a circle.
  Drawn().clear();
  // The same shooter fires again with facing -1: 600 pixels to the left of x 120 is x -480.
  shot = Shoot(shooter, 300, -1, 0, obj::obj_electric);
  EXPECT_NEAR(Var(shot, v::x2).Real(), kMuzzleX - 600, 1e-6);
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_NEAR(Drawn()[0].angle, 180, 1e-6);
}

TEST_F(WeaponsHitScan, EachBoltShowsTheShootersNextImageOnceAndLingersAHundredMilliseconds) {
  CInstance* shooter = Shooter(kClient, kMuzzleX, 300);
  std::vector<double> frames;
  // Each shot is a new instance but the shooter is the same, so the image number must be kept with
  // him. It counts from 1 to 9, goes on to 0 and starts over, which takes eleven shots to show.
  for (int k = 0; k < 11; ++k) {
    Drawn().clear();
    Shoot(shooter, 300, 1, 0, obj::obj_electric);
    ASSERT_EQ(Drawn().size(), 1u);
    frames.push_back(Drawn()[0].frame);
  }
  EXPECT_EQ(frames, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));

  CInstance* shot = Shoot(shooter, 300, 1, 0, obj::obj_electric);
  const int32_t id = shot->id;
  Drawn().clear();
  // The bolt was drawn in its first Draw. From then on it stays undrawn and is removed by the Draw
  // at 100 ms.
  ClockMs() += 99;
  Draw(shot);
  EXPECT_TRUE(InstanceExists(id));
  EXPECT_TRUE(Drawn().empty());
  ClockMs() += 1;
  Draw(shot);
  EXPECT_FALSE(InstanceExists(id));
}

}  // namespace
}  // namespace gametest
