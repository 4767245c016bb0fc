// The host making a player's waiting shot: the shot part of the state
// packet, the projectile row or hit-scan instance, the crossbow's loaded
// state, and the recoil and round that only the host's own player pays.
#include <cmath>
#include <vector>

#include "combat_fixture.h"
#include "game/combat/scripts.h"
#include "game/weapons/scripts.h"
#include "game/net_core/send.h"
#include "game/common/lists.h"
#include "game/common/resources.h"

namespace gametest {
namespace {

// Gives a player a waiting shot, lets HostMakeShot carry it out in that player's scope, and checks
// the packet bytes, the table row or shot object, and the player's own variables. Player fills the
// weapon arrays and pending shot from a Waiting, while Make collects the shot part in an open
// record, appends it to a buffer and reads it back byte by byte. HostMakeShot gets kHost as the
// host's id, so whether a shot's owner equals it decides who pays recoil and a round.
constexpr double kHost = 4321, kClient = 7777;
// Every weapon kicks equally, so the recoil test expects a vector of length 4 whichever weapon
// fires.
constexpr double kKick = 4;

// The tests fill this by position, as in {4, owner, 1, 0, ammo}, so reordering the fields would
// silently change their meaning.
struct Waiting {
  double weapon;
  double owner = kHost;
  double facing = 1;
  double angle = 30;
  double ammo = 5;
  bool unlimited = false;
};

class ShotMaking : public CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    TrackEmitters();
    As(self, [&] {
      ammo = InstanceOf(InstanceCreate(0, 0, obj::obj_global_ammo));
      // A growing buffer with byte alignment: the part is packed without padding, and Make can
      // compare it byte for byte.
      buffer = Call(bi::buffer_create, 16, 1, 1);
    });
    As(ammo, [] {
      for (v::Instance list : {v::am_id, v::am_weapon, v::am_facing, v::am_temp_id, v::am_who_fired}) {
        // Creates a list only where the slot holds no handle of 0 or more, so one the ammunition
        // object already has stays in use.
        if (!(Self(list) >= 0)) Self(list) = Call(bi::ds_list_create);
      }
    });
  }

  CInstance* Player(const Waiting& w) {
    CInstance* p = InstanceOf(InstanceCreate(100, 200, obj::obj_player));
    As(p, [&] {
      for (int32_t k = 0; k < 6; ++k) {
        // A different speed for each weapon shows which entry was read: weapon 2 must come out as
        // 102 and weapon 1 as 101.
        Self(v::weapon_bullet_speed).Set(k, 100 + k);
        Self(v::weapon_kickback).Set(k, kKick);
        Self(v::weapon_unlimited).Set(k, w.unlimited ? 1 : 0);
        Self(v::weapon_available_rounds).Set(k, 10);
        Self(v::weapon_bullet_gravity).Set(k, 0.5);
        Self(v::weapon_bullet_gravity_max).Set(k, 7);
        Self(v::weapon_image_on).Set(k, 0);
        Self(v::weapon_reload).Set(k, 1);
      }
      Self(v::weapon_bullet_object).Set(1, obj::obj_bullet_mp5);
      Self(v::weapon_bullet_object).Set(5, obj::obj_electric);
      Self(v::my_id) = w.owner;
      Self(v::h_speed) = 0;
      Self(v::v_speed) = 0;
      Self(v::do_fire) = 1;
      // The shot starts out as being handled. HostMakeShot has to clear this, because Fired_Set
      // drops new shots while it is set.
      Self(v::fire_handling) = 1;
      Self(v::do_fire_weapon) = w.weapon;
      Self(v::do_fire_ammo) = w.ammo;
      Self(v::do_fire_temp_id) = 12;
      Self(v::ammo_id) = 77;
      // The shot starts at (140, 180), apart from the player at (100, 200), so a mix-up of the two
      // positions shows in the packet.
      Self(v::fx) = 140;
      Self(v::fy) = 180;
      Self(v::pface) = w.facing;
      Self(v::fangle) = w.angle;
      Self(v::fang1) = std::trunc(w.angle);
      // Fixed at 25 although the angles used are whole numbers, so a shot object carrying 25 must
      // have copied it rather than worked it out from the angle.
      Self(v::fang2) = 25;
    });
    return p;
  }

  // Makes the shot as the host does and returns the bytes of its shot part.
  std::vector<double> Make(CInstance* p) {
    // The record stays open while the shot is made and is appended only afterwards, since its
    // length depends on the kind of shot.
    game::net::Outgoing<game::net::from_host::FrameStateFull::Open> record;
    As(p, [&] { HostMakeShot(&record, kHost); });
    As(self, [&] {
      game::net::Seek(buffer);
      game::net::AppendPart(buffer, record);
    });
    std::vector<double> out;
    As(self, [&] {
      // The write position after appending serves as the byte count, so the part has to begin at
      // offset 0. Peeking as unsigned bytes leaves that position where it is.
      const int32_t end = Call(bi::buffer_tell, buffer).Int();
      for (int32_t k = 0; k < end; ++k) out.push_back(Call(bi::buffer_peek, buffer, k, 1).Real());
    });
    return out;
  }

  std::vector<Value> Column(v::Instance list) {
    std::vector<Value> out;
    As(ammo, [&] { out = ListValues(Self(list)); });
    return out;
  }

  CInstance* ammo = nullptr;
  Value buffer;
};

TEST_F(ShotMaking, AProjectileShotWritesItsPartAndStartsARow) {
  CInstance* p = Player({2, kClient, 0});
  // hit-scan 0, id 77, x 140 and y 180 (u16 little-endian), ammo 5, temporary id 12
  EXPECT_EQ(Make(p), (std::vector<double>{0, 77, 140, 0, 180, 0, 5, 12}));
  EXPECT_EQ(Column(v::am_id), (std::vector<Value>{77}));
  EXPECT_EQ(Column(v::am_weapon), (std::vector<Value>{2}));
  // A left-facing shot starts facing -1 at the negated speed.
  EXPECT_EQ(Column(v::am_facing), (std::vector<Value>{-1}));
  EXPECT_EQ(Var(p, v::spd), Value(-102));
  EXPECT_EQ(Var(p, v::do_fire), Value(0));
  EXPECT_EQ(Var(p, v::fire_handling), Value(0));
  EXPECT_EQ(Var(p, v::backfire), Value(1));
  EXPECT_EQ(Var(p, v::backfire_back), Value(1));
}

TEST_F(ShotMaking, AHitScanShotWritesOnlyItsFlagAndCreatesTheShotObject) {
  CInstance* p = Player({1, kClient, 1, 30});
  // The single byte 1 is the hit-scan flag. Id, position and ammo are left out, unlike in the
  // eight bytes of a projectile shot.
  EXPECT_EQ(Make(p), (std::vector<double>{1}));
  EXPECT_TRUE(Column(v::am_id).empty());
  const Value shot = Var(p, v::fire);
  ASSERT_TRUE(InstanceExists(shot));
  CInstance* s = InstanceOf(shot.Int());
  EXPECT_EQ(s->object_index, obj::obj_bullet_mp5);
  EXPECT_EQ(Var(s, v::angle), Value(30));
  EXPECT_EQ(Var(s, v::pang1), Value(30));
  EXPECT_EQ(Var(s, v::pang2), Value(25));
  EXPECT_EQ(Var(s, v::pface), Value(1));
  EXPECT_EQ(Var(s, v::weapon), Value(1));
  EXPECT_EQ(Var(s, v::who_fired), Value(kClient));
  // Two different identities: who_fired is the owner's network id, inst_fired the player's
  // instance.
  EXPECT_EQ(Var(s, v::inst_fired), Value(p->id));
  EXPECT_EQ(Var(s, v::ammo_id), Value(77));
  EXPECT_EQ(Var(s, v::spd), Value(101));
  EXPECT_EQ(Var(s, v::grav), Value(0.5));
  EXPECT_EQ(Var(s, v::grav_max), Value(7));
}

TEST_F(ShotMaking, TheCrossbowCountsDownItsLoadedRounds) {
  struct Case {
    double owner, ammo;
    double left, preload, rounds;
  };
  // A count of 5 is reported as it is, lower counts go down by one, and preload becomes 0 once
  // nothing is left. For a remote shooter the rounds are overwritten with that count; for the
  // host's player they drop from 10 to 9 even though the packet says 2.
  const Case cases[] = {
      {kClient, 5, 5, 1, 5},  // a full crossbow reports 5 and keeps it
      {kClient, 3, 2, 1, 2},  // a remote shooter's count is mirrored
      {kClient, 1, 0, 0, 0},
      {kHost, 3, 2, 1, 9},  // the host's own player spends its round instead
  };
  for (const Case& c : cases) {
    CInstance* p = Player({4, c.owner, 1, 0, c.ammo});
    const std::vector<double> part = Make(p);
    ASSERT_EQ(part.size(), 8u);
    // Byte 6 is the ammo: it follows the flag, the id and two 16-bit coordinates.
    EXPECT_EQ(part[6], c.left) << c.ammo;
    EXPECT_EQ(Var(p, v::preload), Value(c.preload)) << c.ammo;
    EXPECT_EQ(Var(p, v::weapon_reload).At(0, 4), Value(c.preload)) << c.ammo;
    EXPECT_EQ(Var(p, v::weapon_image_on).At(0, 4), Value(1)) << c.ammo;
    EXPECT_EQ(Var(p, v::weapon_available_rounds).At(0, 4), Value(c.rounds)) << c.ammo;
    As(self, [&] { Call(bi::buffer_seek, buffer, 0, 0); });
    As(p, [] { InstanceDestroy(); });
  }
}

TEST_F(ShotMaking, OnlyTheHostsOwnPlayerRecoilsAndSpendsARound) {
  struct Case {
    const char* what;
    Waiting shot;
    double recoil;  // direction, NaN for none
    double rounds;
  };
  // A right-facing shot recoils at its angle minus 180, so 30 gives -150 and a push of about
  // (-3.46, -2). The left-facing case at 150 recoils at 150 itself, about (-3.46, 2).
  const Case cases[] = {
      {"right-facing at 30 recoils at -150", {0, kHost, 1, 30}, -150, 9},
      {"left-facing at 150 recoils at 150", {2, kHost, 0, 150}, 150, 9},
      {"an unlimited weapon recoils but spends nothing", {0, kHost, 1, 30, 5, true}, -150, 10},
      {"a client's shot does neither", {0, kClient, 1, 30}, NAN, 10},
  };
  for (const Case& c : cases) {
    CInstance* p = Player(c.shot);
    Make(p);
    // NaN stands for no recoil and needs isnan, because it compares unequal even to itself. Those
    // cases expect the speeds to stay at the 0 Player set.
    const double h = std::isnan(c.recoil) ? 0 : kKick * std::cos(c.recoil * M_PI / 180);
    const double v = std::isnan(c.recoil) ? 0 : kKick * std::sin(c.recoil * M_PI / 180);
    EXPECT_NEAR(Var(p, v::h_speed).Real(), h, 1e-6) << c.what;
    EXPECT_NEAR(Var(p, v::v_speed).Real(), v, 1e-6) << c.what;
    EXPECT_EQ(Var(p, v::weapon_available_rounds).At(0, static_cast<int32_t>(c.shot.weapon)), Value(c.rounds)) << c.what;
    // The firing time is stored for the client's shot too, unlike recoil and the spent round.
    EXPECT_EQ(Var(p, v::weapon_last_fired).At(0, static_cast<int32_t>(c.shot.weapon)), Value(ClockMs())) << c.what;
    As(p, [] { InstanceDestroy(); });
  }
}

TEST_F(ShotMaking, WithoutRoomInThePacketTheShotIsStillMadeAndAnUnknownWeaponMakesNone) {
  CInstance* p = Player({2, kClient});
  // A null record means there is no room in the packet: the bytes are skipped, but the row is
  // still added and the waiting shot cleared.
  As(p, [&] { HostMakeShot(nullptr, kHost); });
  EXPECT_EQ(Column(v::am_id), (std::vector<Value>{77}));
  EXPECT_EQ(Var(p, v::do_fire), Value(0));

  // Weapon 9 lies beyond the six set up. The part shrinks to a single 0, no row joins the first
  // player's 77, and the host's player does not recoil. do_fire is cleared all the same, so the
  // shot is not tried again.
  CInstance* q = Player({9, kHost});
  EXPECT_EQ(Make(q), (std::vector<double>{0}));
  EXPECT_EQ(Column(v::am_id), (std::vector<Value>{77}));
  EXPECT_EQ(Var(q, v::do_fire), Value(0));
  EXPECT_EQ(Var(q, v::h_speed), Value(0));
}

}  // namespace
}  // namespace gametest
