// The countdown flare's 24 frames, the set-up screen's backdrop and the
// connection-end dialogs, read from the recorded draw calls under scripted
// mouse input.
#include <algorithm>
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/lobby/scripts.h"
#include "runner/world/object.h"
#include "game/net_core/scripts.h"
#include "lobby_fixture.h"
#include "ui_fixture.h"

namespace gametest {
namespace {

// Each test here runs the Draw event of one object by hand and then reads the draw calls recorded
// in that frame. Frame clears the earlier recordings, so a count taken after Draw covers that one
// frame only. The tests set mouse, keyboard and instance variables first and draw afterwards,
// because the dialogs take in their input while drawing.
class LobbyEffects : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Function_Rebind("draw_set_alpha", RecordCall);
    Function_Rebind("draw_background_stretched", RecordCall);
    CaptureLobbyOutside();
  }
  // Moves the mouse and, when asked, presses the left button in the next frame.
  void At(double x, double y, bool press = false) {
    // The cast drops any fraction, so a box edge at 287.5 puts the mouse at 287.
    MouseAt(static_cast<int>(x), static_cast<int>(y));
    if (press) {
      // The button is let go and a frame passes before it goes down, so that the press counts as a
      // new one even when the button was still down from an earlier click.
      Release();
      Frame();
      Press();
    }
    Frame();
  }
  // Where the dialogs' CONTINUE button is: the box is centred on the view.
  static double BoxLeft() {
    // The edge is the view's centre less half the sprite, moved 25 pixels right. With a view at 0
    // that is 1024 wide, a sprite 500 wide would give 512 - 250 + 25 = 287.
    return Builtin(bv::view_xview).Real() + Builtin(bv::view_wview).Real() / 2 -
           Call(bi::sprite_get_width, spr::spr_gift_tag).Real() / 2 + 25;
  }
  static double BoxTop() {
    return Builtin(bv::view_yview).Real() + Builtin(bv::view_hview).Real() / 2 -
           Call(bi::sprite_get_height, spr::spr_gift_tag).Real() / 2 - 50;
  }
  void ClickContinue(CInstance* dialog) {
    // The point is 83 pixels across and 382 - 45 + 10 = 347 down from the box's corner.
    At(BoxLeft() + 83, BoxTop() + 382 - 45 + 10, true);
    // The event is run directly and not through Draw, which would begin another frame first; the
    // press would then no longer be new when the dialog looks at it.
    PerformEventOnInstance(dialog, dialog, kEventDraw, 0);
  }
  // The box's second line, as drawn in the dialog's next frame.
  std::string ShownText(CInstance* dialog) {
    Draw(dialog);
    std::vector<DrawCall> texts = Calls("draw_text_colour");
    // The wanted line is the fifteenth draw_text_colour call, and its string is argument 2, after
    // x and y. With fewer calls the result is an empty string, so the caller's comparison fails
    // and nothing is read past the end.
    return texts.size() > 14 ? texts[14].Text(2) : "";
  }
  void Draw(CInstance* i) {
    Frame();
    PerformEventOnInstance(i, i, kEventDraw, 0);
  }
};

TEST_F(LobbyEffects, FlareGrowsAndFadesOverTwentyFourFramesThenGoes) {
  CInstance* flare = InstanceOf(InstanceCreate(892, 525, obj::obj_count_flare));
  std::vector<DrawCall> frames;
  // The limit of 30 lies above the expected 24, so a flare that stays too long gives a wrong count
  // and not an endless loop. Existence is tested before each draw, because the pointer must not be
  // used once the flare is gone.
  for (int f = 0; f < 30 && InstanceExists(obj::obj_count_flare); ++f) {
    Draw(flare);
    for (const DrawCall& c : Calls("draw_sprite_ext")) frames.push_back(c);
  }
  ASSERT_EQ(frames.size(), 24u);
  EXPECT_FALSE(InstanceExists(obj::obj_count_flare));
  EXPECT_EQ(frames[0].Num(0), velmorant::res::sprite::spr_ring);
  EXPECT_EQ(frames[0].Num(2), 892);
  EXPECT_EQ(frames[0].Num(3), 525);
  // Argument 4 is the horizontal scale and argument 8 the alpha. From the first to the last frame
  // there are 23 steps: the scale gains 0.46 (0.02 a step, 2.1 to 2.56) and the alpha loses 0.69
  // (0.03 a step, 0.7 to 0.01).
  EXPECT_DOUBLE_EQ(frames[0].Num(4), 2.1);
  EXPECT_DOUBLE_EQ(frames[0].Num(8), 0.7);
  EXPECT_NEAR(frames[23].Num(4), 2.56, 1e-9);
  EXPECT_NEAR(frames[23].Num(8), 0.01, 1e-9);
  EXPECT_EQ(frames[23].Num(7), 16777215);
}

TEST_F(LobbyEffects, BackdropDarkensTheLobbyOrVeilsTheMenuAndOutlivesItsParentByOneDraw) {
  const int32_t parent = InstanceCreate(0, 0, obj::obj_specify);
  CInstance* backdrop = InstanceOf(InstanceCreate(0, 0, obj::obj_backdrop));
  // The parent is set by hand before the first draw, since the backdrop's life depends on it.
  Of(backdrop, v::parent) = parent;
  Draw(backdrop);
  ASSERT_EQ(Calls("draw_background_stretched").size(), 1u);
  EXPECT_EQ(Calls("draw_background_stretched")[0].Num(0), bg::bg_menu);
  ASSERT_EQ(Calls("draw_set_alpha").size(), 2u);
  // The expected value is 0.7 rounded to single precision, about 0.69999999. A plain double 0.7
  // differs by far more than EXPECT_DOUBLE_EQ allows. Only the first of the two alpha calls has
  // its value checked.
  EXPECT_DOUBLE_EQ(Calls("draw_set_alpha")[0].Num(0), static_cast<float>(0.7));
  EXPECT_EQ(Calls("draw_rectangle").size(), 1u);

  // A host's lobby: the emitters and the socket's send buffer exist by then.
  Global(g::global_emitter) = Call(bi::audio_emitter_create);
  Global(g::global_emitter_music) = Call(bi::audio_emitter_create);
  Global(g::iamserver) = 1;
  Global(g::computer_name) = 500;
  const int32_t lobby = InstanceCreate(0, 0, obj::obj_lobby);
  // Nothing on the backdrop itself has changed since the last draw; the lobby's existence alone
  // makes it leave out the menu picture and use the darker 0.92.
  Draw(backdrop);
  EXPECT_TRUE(Calls("draw_background_stretched").empty());
  EXPECT_DOUBLE_EQ(Calls("draw_set_alpha")[0].Num(0), static_cast<float>(0.92));
  (void)lobby;

  With(parent, [] { Call(bi::instance_destroy); });
  // With its parent gone the backdrop still paints in this draw and removes itself in the same
  // event, so its pointer must not be used afterwards.
  Draw(backdrop);
  EXPECT_EQ(Calls("draw_rectangle").size(), 1u);  // painted once more
  EXPECT_FALSE(InstanceExists(obj::obj_backdrop));
}

// The set-up form's panel frames both of its columns with room to spare: the
// captions start at x 30 and the selectors' right arrows end 28 pixels past
// x 960; the frame (3 pixels inside the panel's edge) keeps 12 pixels clear
// of each.
TEST_F(LobbyEffects, SetUpPanelLeavesAMarginRoundTheFormsColumns) {
  const int32_t parent = InstanceCreate(0, 0, obj::obj_specify);
  CInstance* backdrop = InstanceOf(InstanceCreate(0, 0, obj::obj_backdrop));
  Of(backdrop, v::parent) = parent;
  Draw(backdrop);
  std::vector<DrawCall> panel;
  // The backdrop may paint other pictures with the same call, so only those showing the set-up
  // panel are kept.
  for (const DrawCall& c : Calls("draw_background"))
    if (c.Num(0) == bg::bg_server_setup) panel.push_back(c);
  ASSERT_EQ(panel.size(), 1u);
  constexpr double kFrameInset = 3, kMargin = 12, kCaptions = 30;
  // 590 + 370 is the 960 named above; with an arrow 28 pixels wide the selectors end at 988.
  const double arrowsEnd = 590 + 370 + Call(bi::sprite_get_width, spr::spr_nav).Real();
  const double left = panel[0].Num(1) + kFrameInset;
  const double right = panel[0].Num(1) + Call(bi::background_get_width, bg::bg_server_setup).Real() - kFrameInset;
  // Worked through, the panel's left edge may be at most 30 - 12 - 3 = 15.
  EXPECT_LE(left + kMargin, kCaptions);
  // The panel's right edge must reach at least 988 + 12 + 3 = 1003, while the last check keeps it
  // within 1024.
  EXPECT_GE(right - kMargin, arrowsEnd);
  constexpr double kScreenWidth = 1024;
  EXPECT_LE(panel[0].Num(1) + Call(bi::background_get_width, bg::bg_server_setup).Real(), kScreenWidth);
}

TEST_F(LobbyEffects, KickedDialogWorksOutItsReasonOnce) {
  struct Case {
    int reason;
    const char* text;
  };
  const Case cases[] = {{1, "Your connection timed out."}, {2, "The host kicked you."}, {0, "No reason given."}};
  for (const Case& c : cases) {
    CInstance* dialog = InstanceOf(InstanceCreate(0, 0, obj::obj_kicked));
    Of(dialog, v::reason) = c.reason;
    EXPECT_EQ(ShownText(dialog), c.text);
    // The reason is swapped for one with a different text (1 becomes 2, while 2 and 0 become 1).
    // If the dialog worked its text out again on each draw, the second check would see the new
    // sentence.
    Of(dialog, v::reason) = c.reason == 1 ? 2 : 1;
    EXPECT_EQ(ShownText(dialog), c.text);
    // The dialog is removed so that the next case starts with one that has not yet fixed its text.
    With(obj::obj_kicked, [] { Call(bi::instance_destroy); });
  }
}

TEST_F(LobbyEffects, ContinueHandsControlBackToTheOpener) {
  CInstance* opener = InstanceOf(InstanceCreate(0, 0, obj::obj_specify));
  Of(opener, v::kill) = 0;
  for (int32_t object :
       {obj::obj_host_left, obj::obj_banned, obj::obj_kicked, obj::obj_map_unavailable, obj::obj_type_unavailable}) {
    // Cleared for each dialog, so that the 1 read below can only come from the dialog now being
    // closed.
    Of(opener, v::kill) = 0;
    CInstance* dialog = InstanceOf(InstanceCreate(0, 0, object));
    Of(dialog, v::parent) = opener->id;
    // One draw without a new click comes first, to show that the dialog does not close by itself.
    Draw(dialog);
    EXPECT_TRUE(InstanceExists(object));
    ClickContinue(dialog);
    EXPECT_FALSE(InstanceExists(object)) << object;
    EXPECT_EQ(Of(opener, v::kill).Get(), 1) << object;
  }
  // An opener that is gone: the dialog still closes.
  CInstance* dialog = InstanceOf(InstanceCreate(0, 0, obj::obj_banned));
  Of(dialog, v::parent) = 999999;
  ClickContinue(dialog);
  EXPECT_FALSE(InstanceExists(obj::obj_banned));
}

TEST_F(LobbyEffects, MissingMapAndTypeNameTheirItemAndLinkToTheUpgradePage) {
  Global(g::website) = "http://127.0.0.1/";
  Global(g::web_upgrade_page) = "upgrade.php";
  CInstance* map = InstanceOf(InstanceCreate(0, 0, obj::obj_map_unavailable));
  // No map_string has been set yet, so this also pins the wording used until a name arrives.
  EXPECT_EQ(ShownText(map), "The host changed to a map that you\rdo not currently have.\rMap name: not available");
  Of(map, v::map_string) = "Beach 9";
  // Unlike the kicked dialog's reason, the name is read again on each draw: setting it after the
  // first draw changes the text.
  EXPECT_EQ(ShownText(map), "The host changed to a map that you\rdo not currently have.\rMap name: Beach 9");
  CInstance* type = InstanceOf(InstanceCreate(0, 0, obj::obj_type_unavailable));
  Of(type, v::type_string) = "Capture";
  EXPECT_EQ(ShownText(type), "The host changed to a game type that you\rdo not currently have.\rGame type: Capture");

  // The link starts at 432, 440 in the view; 4 pixels are added each way so that the mouse is
  // inside its edge.
  const double linkX = Builtin(bv::view_xview).Real() + 432 + 4, linkY = Builtin(bv::view_yview).Real() + 440 + 4;
  At(linkX, linkY, true);
  PerformEventOnInstance(map, map, kEventDraw, 0);
  // The address is the two globals joined as they are, so the slash between them has to come from
  // the end of the website string. The type dialog is open as well but its event is not run, so
  // exactly one page is expected.
  EXPECT_EQ(Captured().pages, (std::vector<std::string>{"http://127.0.0.1/upgrade.php"}));
  EXPECT_TRUE(InstanceExists(obj::obj_map_unavailable));
}

// ---- password dialog ----

class PasswordDialog : public LobbyEffects {
 protected:
  // The dialog is pointed at a local UDP sink that plays the game host, so whatever it sends can
  // be read back. The socket, the send buffer and computer_name are in place before the dialog is
  // created.
  void SetUp() override {
    LobbyEffects::SetUp();
    Global(g::computer_name) = 12345;
    Global(g::buffer) = Call(bi::buffer_create, 32, 1, 1);
    Global(g::udp_socket) = Call(bi::network_create_socket, 1);
    browser = InstanceCreate(0, 0, obj::obj_specify);  // stands for the browser's request_join
    dialog = InstanceOf(InstanceCreate(0, 0, obj::obj_enter_password));
    Of(dialog, v::sip) = "127.0.0.1";
    Of(dialog, v::sport) = host.port();
  }
  void TearDown() override {
    // The socket and the buffer made in SetUp are released here, before the base fixture takes
    // down the rest.
    Net_Shutdown();
    Buffer_DeleteAll();
    LobbyEffects::TearDown();
  }
  void Tick() {
    Frame();
    PerformEventOnInstance(dialog, dialog, kEventDraw, 0);
  }
  void EnterPassword(const char* text) {
    // The text is put straight into the field instead of being typed; Enter, key 13, is then held
    // for one drawn frame to confirm it.
    Of(dialog, v::tttmyText) = text;
    KeyDown(13);
    Tick();
    KeyUp(13);
    Frame();  // the key is seen let go before it can go down again
  }
  // The box's first line: drawn plain, or squeezed when it is wider than the
  // panel.
  std::string Heading() {
    // Two kinds of text call can carry the heading, so the whole recording is walked in drawing
    // order. The caption MESSAGE and empty strings are skipped, and the first text left over is
    // the heading.
    for (const DrawCall& c : Recorded()) {
      if (c.name != "draw_text_colour" && c.name != "draw_text_transformed_colour") continue;
      if (c.Text(2) != "MESSAGE" && !c.Text(2).empty()) return c.Text(2);
    }
    return "";
  }
  UdpSink host;
  int32_t browser = -1;
  CInstance* dialog = nullptr;
};

TEST_F(PasswordDialog, SendsThePasswordWithARequestIdAndJoinsOnAcceptance) {
  Tick();
  EXPECT_EQ(Heading(), "Game server requires password.");
  // An empty password is not accepted: the dialog stays in its entry state and no datagram leaves.
  EnterPassword("");
  EXPECT_EQ(Of(dialog, v::password_entered).Get(), 0);
  EXPECT_FALSE(host.Receive(50));
  EnterPassword("abc");
  auto sent = host.Receive();
  ASSERT_TRUE(sent);
  // The id is read from the dialog because the test cannot predict it. Its range of 0 to 127 lets
  // it travel in one byte, so the cast below loses nothing.
  const int id = Of(dialog, v::reply_id).Get().Int();
  EXPECT_GE(id, 0);
  EXPECT_LT(id, 128);
  // The first two bytes are computer_name, low byte first: 12345 is 0x3039, sent as 0x39, 0x30.
  // Then come the 102, the request id, the password's characters and a closing zero.
  EXPECT_EQ(*sent, (Bytes{0x39, 0x30, 102, static_cast<uint8_t>(id), 'a', 'b', 'c', 0}));
  Tick();
  EXPECT_EQ(Heading(), "Game password.");
  // The verdict is written directly into the dialog and no reply packet is sent, so only the
  // dialog's own reaction is tested.
  Of(dialog, v::got_reply) = 1;
  Of(dialog, v::join_allowed) = 1;
  Tick();
  EXPECT_FALSE(InstanceExists(obj::obj_enter_password));
}

TEST_F(PasswordDialog, NoReplyThenALateRefusalAndRetryBackToEntry) {
  EnterPassword("abc");
  ASSERT_TRUE(host.Receive());
  // The test moves the clock itself, so more than six seconds pass without waiting.
  ClockMs() += 6001;
  Tick();
  EXPECT_EQ(Heading(), "The game host didn't reply.");
  // The refusal arrives after the dialog has already reported no reply; it must still be taken and
  // must replace that message.
  Of(dialog, v::got_reply) = 1;
  Of(dialog, v::join_allowed) = 0;
  Tick();  // the verdict is read after that frame's box
  Tick();
  EXPECT_EQ(Heading(), "Incorrect password.");
  EXPECT_TRUE(InstanceExists(obj::obj_enter_password));
  // RETRY is the middle button.
  At(BoxLeft() + 231 - Builtin(bv::view_xview).Real() + Builtin(bv::room_width).Real() / 2 -
         Builtin(bv::view_wview).Real() / 2,
     BoxTop() + 382 - 45 + 10 - Builtin(bv::view_yview).Real() + Builtin(bv::room_height).Real() / 2 -
         Builtin(bv::view_hview).Real() / 2,
     true);
  // In the position above, the view's terms cancel against those inside BoxLeft and BoxTop,
  // leaving one measured from the room's centre: room_width / 2 less half the sprite, plus 25 +
  // 231 = 256 across, and room_height / 2 less half the sprite, plus 347 - 50 = 297 down.
  PerformEventOnInstance(dialog, dialog, kEventDraw, 0);
  EXPECT_EQ(Of(dialog, v::password_entered).Get(), 0);
  EXPECT_EQ(Of(dialog, v::got_reply).Get(), 0);
  // The typed text survives the retry, so the player can correct it instead of starting again.
  EXPECT_EQ(Of(dialog, v::tttmyText).Get(), "abc");
  // RETRY only reopens the entry box: nothing goes to the host until the
  // player confirms the box again.
  Tick();
  EXPECT_EQ(Heading(), "Game server requires password.");
  EXPECT_FALSE(host.Receive(50));
}

TEST_F(PasswordDialog, EscapeClosesWithoutJoining) {
  // Key 27 is Escape. No password was entered, so the host must hear nothing.
  KeyDown(27);
  Tick();
  EXPECT_FALSE(InstanceExists(obj::obj_enter_password));
  EXPECT_FALSE(host.Receive(50));
}

// ---- direct-join fields ----

TEST_F(LobbyEffects, SpecifyFieldStartsWithItsTextAndIsLockedByItsParent) {
  CInstance* owner = InstanceOf(InstanceCreate(0, 0, obj::obj_specify));
  // This flag on the parent is what locks the field; without it the backspace below would shorten
  // the text.
  Of(owner, v::false_flag) = 1;
  CInstance* port = InstanceOf(InstanceCreate(630, 36, obj::obj_specify));
  Of(port, v::title) = "PORT: ";
  Of(port, v::my_id) = 1;
  Of(port, v::length) = 5;
  Of(port, v::width) = 80;
  Of(port, v::text) = "27920";
  Of(port, v::parent) = owner->id;
  // The field is selected, so that the lock, and not a missing focus, is what keeps the backspace
  // out.
  Of(port, v::tttiAmSelected) = 1;
  Draw(port);
  EXPECT_EQ(Of(port, v::tttmyText).Get(), "27920");
  // The cursor starts behind the last of the five characters of 27920.
  EXPECT_EQ(Of(port, v::tttcursorPosition).Get(), 5);
  EXPECT_GT(Of(port, v::xx).Get().Real(), 640);
  std::vector<std::string> texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "PORT: "), texts.end());
  KeyDown(8);  // backspace, ignored while the parent is busy
  // Backspace is given both as a key and as a character, so the field must ignore it whichever way
  // it reads its input.
  Char(8);
  Draw(port);
  KeyUp(8);
  EXPECT_EQ(Of(port, v::tttmyText).Get(), "27920");
}

}  // namespace
}  // namespace gametest
