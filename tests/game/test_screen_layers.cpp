// Every screen shows what it lists: the real program on the game's package,
// driven through its menus by window input, on the recording device that
// keeps each frame's draws. On each screen the texts, fields and buttons that
// the screen draws must be drawn, and no later opaque draw of something
// larger may cover them (a panel drawn over the widgets, a dialog drawn
// under the screen it belongs to).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assets/resource_ids.h"
#include "game/descriptor.h"
#include "platform/gfx/recording.h"
#include "runner/input/io.h"
#include "runner/world/commands.h"
#include "tests/support/program_run.h"

namespace {

namespace pg = platform::gfx;
namespace obj = velmorant::res::object;

// A thing the screen must show, by a box (room pixels) in which it is drawn.
struct Item {
  const char* name;
  float x, y, w, h;
};

// A triangle of the frame, in drawing order, as the device got it.
struct Triangle {
  size_t draw = 0;
  float x[3], y[3], u[3], v[3];
  uint8_t alpha[3];
  float left = 0, top = 0, right = 0, bottom = 0;
  float Area() const { return (right - left) * (bottom - top); }
  bool Touches(const Item& it) const {
    return right > it.x && left < it.x + it.w && bottom > it.y && top < it.y + it.h;
  }
  // Barycentric weights of (px, py); false outside.
  bool Weights(float px, float py, float* w) const {
    const float d = (y[1] - y[2]) * (x[0] - x[2]) + (x[2] - x[1]) * (y[0] - y[2]);
    if (std::fabs(d) < 1e-6f) return false;
    w[0] = ((y[1] - y[2]) * (px - x[2]) + (x[2] - x[1]) * (py - y[2])) / d;
    w[1] = ((y[2] - y[0]) * (px - x[2]) + (x[0] - x[2]) * (py - y[2])) / d;
    w[2] = 1 - w[0] - w[1];
    return w[0] >= -1e-4f && w[1] >= -1e-4f && w[2] >= -1e-4f;
  }
};

// The pixels of a texture (bytes blue, green, red, alpha), read once.
class Texels {
 public:
  uint8_t AlphaAt(pg::Texture* t, float u, float v) {
    auto it = m_pixels.find(t);
    if (it == m_pixels.end()) it = m_pixels.emplace(t, Read(t)).first;
    const std::vector<uint8_t>& p = it->second;
    const int w = static_cast<int>(t->Width()), h = static_cast<int>(t->Height());
    if (p.empty() || w <= 0 || h <= 0) return 0;
    const int x = std::clamp(static_cast<int>(u * w), 0, w - 1), y = std::clamp(static_cast<int>(v * h), 0, h - 1);
    return p[(static_cast<size_t>(y) * w + x) * 4 + 3];
  }

 private:
  static std::vector<uint8_t> Read(pg::Texture* t) {
    pg::LockedRect lr;
    std::vector<uint8_t> out;
    if (t->Format() != pg::FMT_A8R8G8B8 || t->LockRect(&lr, nullptr, pg::LOCK_READONLY) != pg::kOk) return out;
    const size_t row = static_cast<size_t>(t->Width()) * 4;
    out.resize(row * t->Height());
    for (uint32_t y = 0; y < t->Height(); ++y)
      std::memcpy(&out[y * row], static_cast<const uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch, row);
    t->UnlockRect();
    return out;
  }
  std::map<pg::Texture*, std::vector<uint8_t>> m_pixels;
};

// The frame's triangles in order; the window's copy of the application
// surface (a draw of a render target) is not one of the screen's own draws.
std::vector<Triangle> FrameTriangles(const std::vector<pg::DrawRecord>& draws) {
  std::vector<Triangle> out;
  for (size_t i = 0; i < draws.size(); ++i) {
    const pg::DrawRecord& d = draws[i];
    if (d.type != pg::PT_TRIANGLELIST || d.stride != 24) continue;
    if (d.textures[0] && (d.textures[0]->Usage() & pg::USAGE_RENDERTARGET)) continue;
    const std::vector<uint8_t> bytes = pg::DrawnVertices(d);
    for (size_t at = 0; at + 3 * 24 <= bytes.size(); at += 3 * 24) {
      Triangle t;
      t.draw = i;
      for (int k = 0; k < 3; ++k) {
        const uint8_t* v = &bytes[at + k * 24];
        uint32_t colour = 0;
        std::memcpy(&t.x[k], v, 4);
        std::memcpy(&t.y[k], v + 4, 4);
        std::memcpy(&colour, v + 12, 4);
        std::memcpy(&t.u[k], v + 16, 4);
        std::memcpy(&t.v[k], v + 20, 4);
        t.alpha[k] = static_cast<uint8_t>(colour >> 24);
      }
      t.left = std::min({t.x[0], t.x[1], t.x[2]});
      t.right = std::max({t.x[0], t.x[1], t.x[2]});
      t.top = std::min({t.y[0], t.y[1], t.y[2]});
      t.bottom = std::max({t.y[0], t.y[1], t.y[2]});
      out.push_back(t);
    }
  }
  return out;
}

// What a screen check found wrong about its items; empty when all is well.
class LayerCheck {
 public:
  explicit LayerCheck(const std::vector<pg::DrawRecord>& draws) : m_draws(draws), m_triangles(FrameTriangles(draws)) {}

  std::string Problems(const std::vector<Item>& items) {
    std::ostringstream out;
    for (const Item& it : items) {
      const float area = it.w * it.h;
      // The item's own triangles: things of its size where it is drawn.
      int last = -1;
      for (size_t i = 0; i < m_triangles.size(); ++i) {
        if (m_triangles[i].Touches(it) && m_triangles[i].Area() < 4 * area) last = static_cast<int>(i);
      }
      if (last < 0) {
        out << "  " << it.name << ": nothing is drawn at (" << it.x << ", " << it.y << ")\n";
        continue;
      }
      // Larger things drawn after it that hide it.
      int samples = 0, hidden = 0;
      std::string by;
      for (float py = it.y + 1; py < it.y + it.h; py += 2) {
        for (float px = it.x + 1; px < it.x + it.w; px += 2) {
          ++samples;
          for (size_t i = static_cast<size_t>(last) + 1; i < m_triangles.size(); ++i) {
            const Triangle& t = m_triangles[i];
            if (t.Area() < 4 * area || !OpaqueAt(t, px, py)) continue;
            ++hidden;
            if (by.empty()) by = Describe(t);
            break;
          }
        }
      }
      if (hidden * 2 > samples)
        out << "  " << it.name << ": " << (100 * hidden / samples) << "% drawn over by a later " << by << "\n";
    }
    return out.str();
  }

 private:
  bool OpaqueAt(const Triangle& t, float px, float py) {
    float w[3];
    if (!t.Weights(px, py, w)) return false;
    const pg::DrawRecord& d = m_draws[t.draw];
    const bool blending = d.renderStates[pg::RS_ALPHABLENDENABLE] != 0;
    if (!blending) return true;
    if (d.renderStates[pg::RS_SRCBLEND] != pg::BLEND_SRCALPHA ||
        d.renderStates[pg::RS_DESTBLEND] != pg::BLEND_INVSRCALPHA)
      return false;
    float alpha = (w[0] * t.alpha[0] + w[1] * t.alpha[1] + w[2] * t.alpha[2]) / 255.0f;
    if (pg::Texture* texture = d.textures[0]) {
      const float u = w[0] * t.u[0] + w[1] * t.u[1] + w[2] * t.u[2];
      const float v = w[0] * t.v[0] + w[1] * t.v[1] + w[2] * t.v[2];
      alpha *= m_texels.AlphaAt(texture, u, v) / 255.0f;
    }
    return alpha >= 0.95f;
  }
  static std::string Describe(const Triangle& t) {
    std::ostringstream s;
    s << "draw " << t.draw << " spanning (" << t.left << ", " << t.top << ")-(" << t.right << ", " << t.bottom << ")";
    return s.str();
  }

  const std::vector<pg::DrawRecord>& m_draws;
  std::vector<Triangle> m_triangles;
  Texels m_texels;
};

// ---- the program, driven as a player drives it ----

class ScreenLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        programrun::Start("velmorant", VELMORANT_GAME_PACKAGE, Game_CodeDescriptor(), programrun::KeepingRecorder));
    // The boot chain and the dialogs wait in real time: frames at the room's
    // speed, as the program runs them.
    Pacing_SetSleepEnabled(true);
  }
  void TearDown() override { programrun::Stop(); }

  static bool Exists(int32_t object) { return Instance_Exists(nullptr, nullptr, object); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) programrun::Tick();
  }
  // Runs frames until the condition holds (or fails the test after `limit`).
  bool Until(const std::function<bool()>& done, int limit, const char* what) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      programrun::Tick();
    }
    ADD_FAILURE() << "never came: " << what;
    return false;
  }
  void Click(int x, int y) {
    IO_OnMouseMove(x, y);
    Frames(1);
    IO_OnMouseButtonDown(1, x, y);
    Frames(1);
    IO_OnMouseButtonUp(1, x, y);
    Frames(2);
  }
  void Key(int key) {
    IO_OnKeyDown(key, false);
    Frames(1);
    IO_OnKeyUp(key);
    Frames(1);
  }
  // The last frame's draws checked against the screen's items.
  void Check(const char* screen, const std::vector<Item>& items) {
    const pg::RecordingDevice* device = programrun::Recording();
    ASSERT_NE(device, nullptr);
    LayerCheck check(device->Draws());
    const std::string problems = check.Problems(items);
    EXPECT_TRUE(problems.empty()) << screen << ":\n" << problems;
  }
};

// The centred message box of the toolkit: panel (298, 165), 480 x 382;
// line 1 at (338, 280), buttons' tops at 502, centres 381, 529 and 678.
constexpr float kBoxX = 298, kBoxY = 165;

TEST_F(ScreenLayers, EveryScreenShowsWhatItLists) {
  // The boot chain to the main menu; its update check fails (nothing answers
  // on this machine) and says so in a box that CONTINUE closes.
  ASSERT_TRUE(Until(
      [&] {
        Key(32);
        return Exists(obj::obj_main_menu);
      },
      1500, "the main menu"));
  ASSERT_TRUE(Until([&] { return !Exists(obj::obj_check_updates) || (Click(381, 535), false); }, 600,
                    "the update check's end"));
  Frames(5);
  // The entries are frames of the label sprite, 413 x 54, centred on 512.
  Check("main menu", {{"PLAY", 306, 262, 413, 50},
                      {"PLAYER", 306, 322, 413, 50},
                      {"SOUNDS", 306, 382, 413, 50},
                      {"GRAPHICS", 306, 442, 413, 50},
                      {"EXTRA", 306, 502, 413, 50},
                      {"QUIT", 306, 562, 413, 50}});

  // PLAY: the server browser opens under its master-server check.
  Click(512, 283);
  ASSERT_TRUE(Until([&] { return Exists(obj::obj_make_master_connection); }, 100, "the master-server check"));
  Frames(3);
  Check("server browser with its master-server check",
        {{"the check's heading", kBoxX + 40, kBoxY + 117, 80, 18}, {"CANCEL", 650, 512, 56, 30}});

  // CANCEL, then CONTINUE in the failure box.
  Click(678, 535);
  Frames(3);
  Check(
      "the master-server check's failure box",
      {{"its heading", kBoxX + 40, kBoxY + 117, 80, 18}, {"CONTINUE", 352, 512, 58, 30}, {"RETRY", 500, 512, 58, 30}});
  ASSERT_TRUE(Until([&] { return !Exists(obj::obj_make_master_connection) || (Click(381, 535), false); }, 200,
                    "the check's end"));
  Frames(3);
  Check("server browser", {{"connection type", 95, 36, 46, 16},
                           {"REFRESH", 570, 35, 80, 30},
                           {"CREATE", 720, 35, 80, 30},
                           {"JOIN", 880, 35, 60, 30},
                           {"BACK", 45, 590, 70, 30}});

  // The Specify tab: the address, port and password fields.
  Click(194, 44);
  Click(194, 44);
  ASSERT_TRUE(Until([&] { return Exists(obj::obj_specify); }, 50, "the direct-join fields"));
  Frames(2);
  Check("Specify tab", {{"IP ADDRESS caption", 300, 37, 60, 14},
                        {"address field", 440, 37, 60, 20},
                        {"PORT caption", 630, 37, 32, 14},
                        {"port field", 700, 37, 40, 20},
                        {"PASSWORD caption", 304, 71, 60, 14},
                        {"password field", 420, 71, 150, 22}});

  // Back to the list tabs; CREATE opens the host set-up form.
  Click(40, 44);
  Click(40, 44);
  Frames(2);
  Click(760, 50);
  ASSERT_TRUE(Until([&] { return Exists(obj::obj_create_game); }, 50, "the set-up form"));
  Frames(3);
  Check("host set-up form", {{"Game name caption", 30, 119, 60, 14},
                             {"game name field", 200, 116, 100, 24},
                             {"Server message caption", 30, 159, 60, 14},
                             {"server message field", 200, 156, 300, 24},
                             {"Map sequence caption", 30, 199, 60, 14},
                             {"Edit map sequence", 231, 201, 80, 14},
                             {"Game time caption", 30, 239, 60, 14},
                             {"game time arrow", 191, 241, 22, 22},
                             {"game time value", 260, 242, 40, 16},
                             {"Max victories caption", 30, 279, 60, 14},
                             {"victories value", 260, 282, 40, 16},
                             {"Max players caption", 30, 319, 60, 14},
                             {"Warmup time caption", 30, 359, 60, 14},
                             {"Password caption", 30, 399, 60, 14},
                             {"password field", 200, 396, 100, 24},
                             {"Weather caption", 590, 199, 60, 14},
                             {"weather value", 820, 202, 60, 16},
                             {"Friendly fire caption", 590, 252, 60, 14},
                             {"friendly fire box", 752, 250, 28, 28},
                             {"Taunts active box", 752, 410, 28, 28},
                             {"Gore ON box", 752, 530, 28, 28},
                             {"address line", 30, 479, 60, 16},
                             {"MAKE IT", 870, 585, 110, 36},
                             {"BACK", 45, 590, 70, 30}});

  // MAKE IT: the address check (continued when it asks) and the lobby.
  Click(925, 600);
  ASSERT_TRUE(Until([&] { return Exists(obj::obj_lobby) || (Click(381, 535), false); }, 300, "the lobby"));
  Frames(30);
  // A line typed into the chat entry, not sent yet.
  Click(500, 595);
  for (char c : std::string("hi")) {
    IO_OnKeyDown(std::toupper(c), false);
    IO_OnChar(static_cast<uint16_t>(c));
    IO_OnKeyUp(std::toupper(c));
  }
  Frames(6);
  Check("lobby", {{"You are HOST.", 342, 75, 60, 14},
                  {"player name", 81, 184, 40, 11},
                  {"ping", 219, 184, 30, 11},
                  {"map name", 342, 251, 50, 16},
                  {"game type", 342, 281, 60, 14},
                  {"Friendly fire", 367, 366, 50, 12},
                  {"first chat line", 341, 449, 60, 12},
                  {"typed chat line", 341, 586, 14, 14},
                  {"Send", 726, 583, 30, 17},
                  {"READY UP", 840, 110, 90, 40},
                  {"LEAVE", 840, 185, 90, 40},
                  {"SETUP", 840, 35, 90, 40},
                  {"countdown", 878, 522, 30, 44}});
}

}  // namespace
