// The control object's view of its player and of the input flags, shared by
// the stages of its Step (movement, firing, knock-back, overlay keys).
#pragma once

#include "game/common/game.h"
#include "game/common/numeric.h"

namespace game::player {

// Control indices of obj_init_level.contrl_active.
enum Control : int32_t {
  kWalkLeft = 0,
  kWalkRight = 1,
  kJump = 2,
  kFire = 3,
  kNextWeapon = 4,
  kPreviousWeapon = 5,
  kTauntMenu = 6,
  kScoreBoard = 8,
  kOptionsMenu = 9,
  kSelectWeapon0 = 11,
  kSelectWeapon5 = 16,
  kLayMine = 17,
};

// The control object's player: its variables, and its x and y through the
// built-in variables (so writes move the instance as a script's would).
class Player {
 public:
  explicit Player(CInstance* instance) : instance_(instance) {}
  CInstance* instance() const { return instance_; }
  Var operator()(v::Instance var) const { return Of(instance_, var); }
  double Real(v::Instance var) const { return Of(instance_, var).Real(); }
  double X() const { return Position(bv::x); }
  double Y() const { return Position(bv::y); }
  void SetX(double x) const { SetPosition(bv::x, x); }
  void SetY(double y) const { SetPosition(bv::y, y); }
  bool Dead() const { return IsSet(Of(instance_, v::iamdead).Get()); }

 private:
  double Position(bv::BuiltinVar var) const;
  void SetPosition(bv::BuiltinVar var, double value) const;
  CInstance* instance_;
};

// x and y of an instance, or of the first instance of an object; (0, 0)
// when there is none.
struct Position {
  double x = 0, y = 0;
  bool found = false;
};
Position PositionOf(int32_t target);

// Whether control `index` is active in this step (the raw flag).
bool ControlActive(int32_t index);
// A key test of the Step: the control is active and input is not blocked.
bool Key(int32_t index);
// Point tests against the map grid, for the running instance.
bool Solid(double x, double y);
inline bool Empty(double x, double y) { return !Solid(x, y); }

// Stages of the control object's Step, each run with the control object as self.
void TauntMenuKey();
void OptionsAndScoreBoardKeys();
void MineKey(const Player& p);
void WeaponKeys(const Player& p);
void NextAndPreviousWeapon(const Player& p);
void Fire(const Player& p);
void KnockBack(const Player& p);

}  // namespace game::player
