// The in-game taunt menu: its rows, where the box goes, and which taunt its
// closing sends (at most one every five seconds).
#include "tests/support/core_tables.h"
#include "game/net_core/scripts.h"
#include "game/taunts/scripts.h"
#include "hud_fixture.h"
#include "runner/core/builtin_vars.h"

namespace gametest {
namespace {

// Drives the taunt menu's Draw event and the transfer panel frame by frame with a scripted mouse,
// clock and player lists, then checks the recorded texts, the variables and the host's message
// queue. The menu tests go through one helper that opens a box, points at a row and lets it close.
// The panel tests fill the download and upload tables first and then draw. Both fixtures build the
// client lists before they register players, and mouse hooks put in for a test are taken out
// before it ends.
constexpr int kMe = 11111;

// The position is static because the mouse hooks capture nothing and so can read only statics. It
// outlives a test, so each use sets it first.
struct Mouse {
  static inline double x = 0, y = 0;
};

class TauntMenu : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseX = [] { return Mouse::x; }; });
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseY = [] { return Mouse::y; }; });
    Run(Client_Lists);
    // Registered first, so this player takes position 0 in the per-slot lists, the index the
    // ListSet calls below write to.
    Register(kMe, "Holly");
    Register(22222, "Ivy");
    As(self, [] {
      Global(g::computer_name) = kMe;
      Global(g::iamserver) = 1;
      Global(g::taunts_allow) = 3;
      for (int slot = 0; slot < 3; ++slot) {
        ListSet(Global(g::cl_taunt_title)[slot], 0, "title " + std::to_string(slot + 1));
        // Slot 1 stays unloaded to leave a gap between two loaded slots.
        ListSet(Global(g::cl_taunt_loaded)[slot], 0, slot == 1 ? 0 : 1);  // slots 0 and 2 loaded
      }
    });
    level = InstanceOf(BareController());
    As(level, [] {
      // Must come before any menu closes: it prepares the queue on this instance that Pending
      // counts.
      Important_Init({});
      Self(v::game_taunts) = 1;
      Self(v::play_last_taunt_time) = 0;
      Self(v::play_last_taunt_time_max) = 5000;
    });
  }
  void TearDown() override {
    // The hooks go before the base fixture is torn down, so no later test reads this mouse.
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseX = nullptr; });
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseY = nullptr; });
    HudTest::TearDown();
  }
  // Opens a menu at (x, y) and draws it until it closes, with the mouse on
  // row `row` (-1: outside the box) in the last frame.
  void OpenAndChoose(double x, double y, int row) {
    menu = InstanceOf(InstanceCreate(x, y, obj::obj_taunt));
    // Far off the box, so that the first frame cannot hover over a row.
    Mouse::x = Mouse::y = -1000;
    As(menu, [&] { ksc_Object_obj_taunt_Draw_0(menu, menu); });  // renewed: stays open
    As(menu, [&] {
      // Read only after a Draw, because drawing may have moved the box from (x, y) to keep it
      // inside the view.
      box = {Builtin(bv::x).Real(), Builtin(bv::y).Real()};
      Self(v::stay_alive) = 0;
    });
    Mouse::x = box.first + 100;
    // Rows are taken to start 35 below the top and to be 40 high, with 20 more to hit the middle:
    // row 1 gives 35 + 40 + 20 = 95.
    Mouse::y = box.second + 35 + 40 * row + 20;
    if (row < 0) Mouse::x = box.first - 50;
    As(menu, [&] { ksc_Object_obj_taunt_Draw_0(menu, menu); });
    // Drops the texts of the first two frames, so that tests see those of the closing frame alone.
    Recorded().texts.clear();
    As(menu, [&] { ksc_Object_obj_taunt_Draw_0(menu, menu); });  // not renewed: closes
  }
  int32_t Pending() { return ListSize(Of(level, v::imp_message_id)); }

  CInstance* level = nullptr;
  CInstance* menu = nullptr;
  std::pair<double, double> box;
};

TEST_F(TauntMenu, RowsListTheSlotsUpToTheHighestLoadedAndTheChosenOneIsSent) {
  // Row 1 is the slot that is not loaded; it can be chosen and is sent all the same.
  OpenAndChoose(100, 100, 1);
  EXPECT_FALSE(menu->Live());
  // The closed menu is no longer live, but its variables can still be read here.
  As(menu, [] {
    EXPECT_EQ(Self(v::num_taunts), Value(3));  // a gap counts
    EXPECT_EQ(Self(v::height), Value(150));
    EXPECT_EQ(Self(v::hover), Value(1));
  });
  std::vector<std::string> texts;
  for (const DrawnText& t : Recorded().texts) texts.push_back(t.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"TAUNTS AVAILABLE", "title 1", "title 2", "title 3"}));
  // The host queues 115 for the other player and starts the five seconds.
  EXPECT_EQ(Pending(), 1);
  As(level, [] { EXPECT_EQ(Self(v::play_last_taunt_time), Value(ClockMs() + 5000)); });
}

TEST_F(TauntMenu, ATauntWithinFiveSecondsOrOutsideTheRowsSendsNothing) {
  OpenAndChoose(100, 100, 0);
  ASSERT_EQ(Pending(), 1);
  // If the first taunt goes out at T, the next may follow from T + 5000: the try at T + 4000 is
  // refused, while those after the next step run at T + 5100.
  ClockMs() += 4000;
  OpenAndChoose(100, 100, 0);
  EXPECT_EQ(Pending(), 1);
  ClockMs() += 1100;
  OpenAndChoose(100, 100, -1);
  EXPECT_EQ(Pending(), 1);
  // The clock has not moved since the miss, so this also shows that a choice outside the rows does
  // not start a new wait.
  OpenAndChoose(100, 100, 2);
  EXPECT_EQ(Pending(), 2);
}

TEST_F(TauntMenu, DisabledOrEmptyMenusSayWhyAndSendNothing) {
  const struct {
    double gameTaunts;
    double loaded;
    const char* line;
  } cases[] = {{0, 1, "Taunts not enabled on this server."}, {1, 0, "You don't appear to have any taunts."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case sets both the switch and the slots, as the level and the lists keep their values
    // from the case before.
    As(level, [&] { Self(v::game_taunts) = c.gameTaunts; });
    As(self, [&] {
      for (int slot = 0; slot < 3; ++slot) ListSet(Global(g::cl_taunt_loaded)[slot], 0, c.loaded);
    });
    OpenAndChoose(100, 100, 0);
    ASSERT_EQ(Recorded().texts.size(), 2u);
    EXPECT_EQ(Recorded().texts[1].text, c.line);
    // The first case loads all three slots and keeps the full 150; with none loaded the box is 80
    // lower, which is two rows of 40.
    As(menu, [&] { EXPECT_EQ(Self(v::height), Value(c.loaded > 0.5 ? 150 : 70)); });
    EXPECT_EQ(Pending(), 0);
  }
}

// Its far corner on the view's last column and row, so its frame shows.
TEST_F(TauntMenu, ABoxOpenedAtTheCornerIsMovedInsideTheView) {
  double w = 0, h = 0;
  As(self, [&] {
    w = BuiltinAt(bv::view_wview, 0).Real();
    h = BuiltinAt(bv::view_hview, 0).Real();
  });
  // In a view 1000 wide the box is asked for at 995 and must land at 1000 - 1 - 240 = 759, so that
  // it ends on column 999.
  OpenAndChoose(w - 5, h - 5, -1);
  As(menu, [&] {
    EXPECT_EQ(Self(v::rel_x), Value(w - 1 - 240));
    EXPECT_EQ(Self(v::rel_y), Value(h - 1 - 162));
  });
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// The transfer panel: download rows first, upload rows in what is left of
// three, and upload speeds measured once a second.
class TransferPanel : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    Function_Rebind("draw_background", [](RValue*, CInstance*, CInstance*, int, RValue*) {});
    Run(Client_Lists);
    Register(11111, "Holly");
    // The leading ^1 must not be drawn: the tests look for plain "Ivy".
    Register(22222, "^1Ivy");
    Run(Taunt_Upload_Clear);  // makes the transfer's lists
    As(self, [] {             // as the game starts: tucked away
      // The x values are offsets from the view's right edge: -20 leaves a strip of 20 showing,
      // -160 is fully open.
      Global(g::transfer_dir) = 1;
      Global(g::transfer_min) = -20;
      Global(g::transfer_max) = -160;
      Global(g::transfer_stopped) = 1;
      Global(g::transfer_x) = -20;
    });
  }
  // Adds one upload as a row across parallel lists: values[i] goes to lists[i], so the two arrays
  // must keep the same order and length. The panel names the row after the requester and the taunt
  // after the owner.
  void Upload(double requester, double owner, double slot, double chunk, double packets, double second) {
    As(self, [&] {
      const Value values[] = {slot, requester, owner, CurrentTime(), chunk, 4, packets, "0 KB/s", second};
      const g::Global lists[] = {g::taunt_upload,
                                 g::taunt_upload_calling_client,
                                 g::taunt_upload_client,
                                 g::taunt_upload_last_packet,
                                 g::taunt_upload_chunk,
                                 g::taunt_upload_chunks_max,
                                 g::taunt_upload_num_packets_per_second,
                                 g::taunt_upload_speed,
                                 g::taunt_upload_second};
      for (size_t i = 0; i < std::size(lists); ++i) ListAdd(Global(lists[i]), values[i]);
    });
  }
  std::vector<DrawnText> Draw() {
    Recorded().texts.clear();
    Run(Taunt_Download_Display);
    return Recorded().texts;
  }
  // Gives the first match or null. The pointer leads into the caller's vector, which must
  // therefore outlive it.
  static const DrawnText* Find(const std::vector<DrawnText>& texts, const std::string& text) {
    for (const DrawnText& t : texts)
      if (t.text == text) return &t;
    return nullptr;
  }
};

TEST_F(TransferPanel, OneDownloadLeavesRoomForTwoUploadsWithTheirSpeeds) {
  Run(Taunt_Queue_For_Download, {22222, 1});
  const double now = static_cast<double>(ClockMs());
  // Five uploads compete for the two rows left. Their second began 1250 ms ago, so this frame
  // measures the speed: 20 * 38 / 1.25 = 608.
  for (int j = 0; j < 5; ++j) Upload(22222, 11111, 0, j == 0 ? 2 : 0, 20, now - 1250);
  const std::vector<DrawnText> texts = Draw();
  const DrawnText* download = Find(texts, "Ivy (DL) <--");
  ASSERT_NE(download, nullptr);
  EXPECT_NE(Find(texts, "queued"), nullptr);
  int uploads = 0;
  for (const DrawnText& t : texts) uploads += t.text == "Ivy (UL) -->";
  EXPECT_EQ(uploads, 2);
  const DrawnText* first = Find(texts, "Ivy (UL) -->");
  // One row is 105 high, so the first upload sits directly below the only download.
  EXPECT_EQ(first->y, download->y + 105);
  EXPECT_NE(Find(texts, "Holly's taunt"), nullptr);
  EXPECT_NE(Find(texts, "speed: 608 B/s"), nullptr);  // 20 packets of 38 bytes in 1.25 s
}

TEST_F(TransferPanel, FourDownloadsShowThreeRowsAndAClickSlidesThePanelOut) {
  for (int slot = 0; slot < 3; ++slot) Run(Taunt_Queue_For_Download, {22222, slot});
  Run(Taunt_Queue_For_Download, {11111, 0});
  // This upload must find no room; the count below takes in both kinds, so a fourth row would show
  // up.
  Upload(22222, 11111, 0, 1, 0, 0);
  std::vector<DrawnText> texts = Draw();
  int rows = 0;
  for (const DrawnText& t : texts)
    rows += t.text.find("(DL)") != std::string::npos || t.text.find("(UL)") != std::string::npos;
  EXPECT_EQ(rows, 3);
  // A click on the tucked-away strip: 7 frames to open, resting on the 8th.
  double anchor = 0, top = 0;
  As(self, [&] {
    anchor = BuiltinAt(bv::view_xview, 0).Real() + BuiltinAt(bv::view_wview, 0).Real();
    top = BuiltinAt(bv::view_yview, 0).Real() + BuiltinAt(bv::view_hview, 0).Real() * 0.5 - 150;
  });
  // 10 inside the right edge falls within the strip of 20 that is still visible.
  Mouse::x = anchor - 10;
  Mouse::y = top + 5;
  EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseX = [] { return Mouse::x; }; });
  EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseY = [] { return Mouse::y; }; });
  Recorded().click = true;
  Draw();
  Recorded().click = false;
  // The clicked frame was the first of seven, each moving the panel by 20: from -20 to -160 is
  // 140.
  for (int frame = 2; frame <= 7; ++frame) Draw();
  As(self, [] {
    EXPECT_EQ(Global(g::transfer_x), Value(-160));
    EXPECT_EQ(Global(g::transfer_stopped), Value(0));
  });
  Draw();
  As(self, [] { EXPECT_EQ(Global(g::transfer_stopped), Value(1)); });
  // The checks above are all EXPECTs, which do not leave the test when they fail, so the hooks are
  // still removed.
  EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseX = nullptr; });
  EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseY = nullptr; });
}

}  // namespace
}  // namespace gametest
