/*
 * Reads up to four SDL game controllers into the pad layout and drives their rumble, behind a
 * backend that can be swapped at run time. State, subtype and rumble calls all go through one
 * lookup that opens a controller on first use and keeps its handle in a per-user slot. Load must
 * have succeeded first, since without SDL's controller subsystem that lookup finds nothing.
 */
#include "platform/gamepads.h"

#include <SDL2/SDL.h>

#include <array>

namespace platform {
namespace {

class SdlGamepads : public GamepadBackend {
 public:
  bool Load() override {
    // SDL counts subsystem initialisations, so this check keeps repeated calls from raising the
    // count.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return true;
    return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  }

  bool GetState(int user, PadState& out) override {
    SDL_GameController* c = Open(user);
    if (!c) return false;
    SDL_GameControllerUpdate();
    // The index is the bit number in the button word. The two INVALID entries hold bits 10 and 11
    // clear, so that A lands on bit 12 (0x1000).
    static constexpr SDL_GameControllerButton kButtons[16] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP,
        SDL_CONTROLLER_BUTTON_DPAD_DOWN,
        SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
        SDL_CONTROLLER_BUTTON_START,
        SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,
        SDL_CONTROLLER_BUTTON_RIGHTSTICK,
        SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_INVALID,
        SDL_CONTROLLER_BUTTON_INVALID,
        SDL_CONTROLLER_BUTTON_A,
        SDL_CONTROLLER_BUTTON_B,
        SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,
    };
    out.buttons = 0;
    for (int n = 0; n < 16; ++n)
      if (kButtons[n] != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, kButtons[n]))
        out.buttons |= static_cast<uint16_t>(1u << n);
    // Scales 0..32767 to 0..255, rounding down: 16384 gives 127. The product is computed as int,
    // so it cannot overflow.
    auto trigger = [c](SDL_GameControllerAxis a) {
      return static_cast<uint8_t>(SDL_GameControllerGetAxis(c, a) * 255 / 32767);
    };
    out.leftTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    out.rightTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    // The classic form reports sticks with up positive; SDL reports down positive.
    auto flip = [](int16_t v) { return static_cast<int16_t>(v == -32768 ? 32767 : -v); };
    out.leftX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    // Plain negation of -32768 would not fit in 16 bits, hence the clamp to 32767.
    out.leftY = flip(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    out.rightX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    out.rightY = flip(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
  }

  bool GetSubtype(int user, int& subtype) override {
    if (!Open(user)) return false;
    subtype = 1;  // every controller SDL maps is offered as a standard gamepad
    return true;
  }

  // The rumble lasts 100 ms per call, so a longer one needs repeated calls.
  void SetVibration(int user, uint16_t left, uint16_t right) override {
    if (SDL_GameController* c = Open(user)) SDL_GameControllerRumble(c, left, right, 100);
  }

 private:
  SDL_GameController* Open(int user) {
    if (user < 0 || user > 3 || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return nullptr;
    // A reference, so closing and opening below update the slot itself. A slot left null is
    // searched again on the next call, which picks up a pad plugged in later.
    SDL_GameController*& c = m_pads[user];
    if (c && !SDL_GameControllerGetAttached(c)) {
      SDL_GameControllerClose(c);
      c = nullptr;
    }
    if (!c) {
      // The user-th attached device that is a game controller.
      int seen = 0;
      for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        // Counts controllers only: if device 0 is a plain joystick and 1 and 2 are controllers,
        // user 1 gets device 2.
        if (seen++ == user) {
          c = SDL_GameControllerOpen(i);
          break;
        }
      }
    }
    return c;
  }
  std::array<SDL_GameController*, 4> m_pads{};
};

SdlGamepads g_default;
GamepadBackend* g_backend = &g_default;

}  // namespace

GamepadBackend& GetGamepadBackend() { return *g_backend; }
// Only the pointer is kept, so the backend must outlive its use here.
void SetGamepadBackend(GamepadBackend* backend) { g_backend = backend ? backend : &g_default; }

}  // namespace platform
