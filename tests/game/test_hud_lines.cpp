// The row stores (console, lobby chat, on-screen rows), the information feed
// lines and the composed lines about players.
#include <functional>

#include "hud_fixture.h"
#include "runner/core/console.h"
#include "tests/support/capture_console.h"
#include "game/common/resources.h"

namespace gametest {
namespace {

using RowTable = std::vector<std::vector<Value>>;

// The output console's text while it lives.
class OutputText : public CaptureConsole {
 public:
  // Takes over the console's output slot and keeps the former target, which the destructor puts
  // back. Two of these must therefore end in the reverse order of their making.
  OutputText() : saved_(g_Console.output) { g_Console.output = this; }
  ~OutputText() override { g_Console.output = saved_; }

 private:
  tagIConsole* saved_;
};

class HudLines : public HudTest {
 protected:
  // The last argument tells how the stores are laid out and must match the one given to Rows:
  // false for an array with one list per row, as in the console and the lobby, true for a list of
  // row lists, as in the screen text.
  CInstance* Console(int32_t rows = 4) { return Panel(obj::obj_console, rows, {v::line_on}, false); }
  CInstance* Lobby(int32_t rows = 4) {
    CInstance* lobby = Panel(obj::obj_lobby, rows, {v::line_on, v::col}, false);
    // Text that no code has coloured takes this value in the lobby, so the row of "plain" holds
    // 0xFFFFFF.
    As(lobby, [] { Self(v::default_col) = 0xFFFFFF; });
    return lobby;
  }
  CInstance* ScreenText(int32_t rows = 4) {
    CInstance* screen = Panel(obj::obj_screen_text, rows, {v::line_on, v::col, v::widths}, true);
    As(screen, [] {
      Self(v::default_font) = font::fnt_screen_text;
      // Starts away from 0 so that a test can see an added line set it back.
      Self(v::display_count) = 200;
    });
    return screen;
  }
  CInstance* Radar() {
    CInstance* radar = InstanceOf(InstanceCreate(0, 0, obj::obj_radar));
    As(radar, [] {
      // Three lists side by side: entry i of each belongs to the same feed line.
      for (v::Instance list : {v::info_list, v::info_img, v::info_img_x}) Self(list) = ListCreate();
    });
    return radar;
  }
  Value Var(CInstance* instance, v::Instance var) {
    Value out;
    As(instance, [&] { out = Self(var); });
    return out;
  }
  // Sounds of added lines played on the interface emitter.
  size_t TextSounds() const {
    size_t n = 0;
    // The whole record has to match, so the same sound played on another emitter or with other
    // settings is not counted.
    for (const auto& s : Recorded().sounds) n += s == std::vector<double>{7, snd::snd_text_add, 0, 1};
    return n;
  }
  static std::vector<Value> Row(std::initializer_list<Value> values) { return values; }
};

TEST_F(HudLines, ConsoleRowsKeepTheTextsAndScrollWhenFull) {
  CInstance* console = Console(4);
  // The fourth line fills the last row and the store scrolls at once: "one" drops out, row 3 is
  // empty again and the write position is 3, not 4. A code starts a new piece, so "th^1re^7e"
  // makes three.
  for (const char* line : {"one", "^2two", "th^1re^7e", "four"}) Run(Console_Add_Text, {line});
  EXPECT_EQ(Rows(console, v::line_on, false),
            (RowTable{Texts({"two"}), Texts({"th", "re", "e"}), Texts({"four"}), {}}));
  EXPECT_EQ(Var(console, v::line), Value(3));
  // An empty text still takes a row here, one without pieces, and so pushes "two" out.
  Run(Console_Add_Text, {""});
  // A caret counts as a code only with a digit after it: the first and the last stay as text,
  // while ^5 splits the line into "^" and "x^".
  Run(Console_Add_Text, {"^^5x^"});
  EXPECT_EQ(Rows(console, v::line_on, false), (RowTable{Texts({"four"}), {}, Texts({"^", "x^"}), {}}));
  EXPECT_EQ(Var(console, v::line), Value(3));
  EXPECT_EQ(TextSounds(), 0u);
}

TEST_F(HudLines, LobbyRowsKeepEachPiecesColourAndSoundOncePerRow) {
  OutputText output;
  Run(Lobby_Chat_Add_Text, {"lost"});  // no lobby: nothing, not even a sound
  EXPECT_EQ(TextSounds(), 0u);
  CInstance* lobby = Lobby(3);
  Run(Lobby_Chat_Add_Text, {"plain"});
  // The code at the start opens no empty piece before "blue", but the one at the end leaves an
  // empty piece that keeps its colour.
  Run(Lobby_Chat_Add_Text, {"^1blue^2red^9"});
  // Each row is logged in the order shown, without its colour codes.
  EXPECT_EQ(output.text, "lobby chat: plain\nlobby chat: bluered\n");
  EXPECT_EQ(Rows(lobby, v::line_on, false), (RowTable{Texts({"plain"}), Texts({"blue", "red", ""}), {}}));
  EXPECT_EQ(Rows(lobby, v::col, false), (RowTable{Row({0xFFFFFF}), Row({16711680, 219, 1648710}), {}}));
  // The third of three rows is now taken, so both stores scroll together; a piece and its colour
  // must stay at the same row and index.
  Run(Lobby_Chat_Add_Text, {""});
  EXPECT_EQ(Rows(lobby, v::line_on, false), (RowTable{Texts({"blue", "red", ""}), {}, {}}));
  EXPECT_EQ(Rows(lobby, v::col, false), (RowTable{Row({16711680, 219, 1648710}), {}, {}}));
  // One sound for each of the three rows, however many pieces it has, the empty one included.
  EXPECT_EQ(TextSounds(), 3u);
}

TEST_F(HudLines, ScreenRowsGoToEveryScreenTextWithWidthsAndScroll) {
  Run(Add_Screen_Text, {"nobody"});
  // With no screen text to write to, the call leaves str_save unset on the caller.
  As(self, [] { EXPECT_TRUE(Self(v::str_save).Get().IsUndefined()); });
  CInstance* a = ScreenText(3);
  CInstance* b = ScreenText(3);
  Run(Add_Screen_Text, {"^1a^7bb"});
  // One line, two sounds: the sound is played for each screen text that takes the line, and
  // "nobody" played none.
  EXPECT_EQ(TextSounds(), 2u);
  for (CInstance* screen : {a, b}) {
    EXPECT_EQ(Rows(screen, v::line_on, true), (RowTable{Texts({"a", "bb"}), {}, {}}));
    EXPECT_EQ(Rows(screen, v::col, true), (RowTable{Row({16711680, 16777215}), {}, {}}));
    As(self, [&] {
      // The expected widths come from the same string_width call, so the check does not rest on
      // the measures of a font.
      EXPECT_EQ(Rows(screen, v::widths, true)[0], Row({Call(bi::string_width, "a"), Call(bi::string_width, "bb")}));
    });
    EXPECT_EQ(Var(screen, v::display_count), Value(0));
    EXPECT_EQ(Var(screen, v::line), Value(1));
  }
  Run(Add_Screen_Text, {""});  // the empty text adds nothing
  EXPECT_EQ(TextSounds(), 2u);
  Run(Add_Screen_Text, {"two"});
  Run(Add_Screen_Text, {"three"});
  // Three lines in three rows scroll once: the coloured line leaves, and texts, colours and widths
  // all move up by one.
  EXPECT_EQ(Rows(a, v::line_on, true), (RowTable{Texts({"two"}), Texts({"three"}), {}}));
  // A piece before any code is stored as -1 here, where the lobby would store its default_col.
  EXPECT_EQ(Rows(a, v::col, true), (RowTable{Row({-1}), Row({-1}), {}}));
  EXPECT_EQ(Rows(a, v::widths, true)[2].size(), 0u);
  EXPECT_EQ(Var(a, v::line), Value(2));
}

TEST_F(HudLines, FeedLinesAreStrippedWithTheAvatarOffset) {
  Run(Add_Info_Text, {"^1Red ^7team", -1});  // no radar: nothing
  CInstance* radar = Radar();
  Run(Add_Info_Text, {"^1Red ^7team", -1});
  Run(Add_Info_Text, {"^1Red ^7team", 7});
  Run(Add_Info_Text_Frag, {"Frost", 202});
  Run(Add_Info_Text_Death, {"Tinsel", -1});
  EXPECT_EQ(ListValues(Var(radar, v::info_list)),
            Texts({"Red team", "Red team", "You killed Frost", "Killed by Tinsel"}));
  EXPECT_EQ(ListValues(Var(radar, v::info_img)), Row({-1, 7, 202, -1}));
  std::vector<Value> offsets = ListValues(Var(radar, v::info_img_x));
  ASSERT_EQ(offsets.size(), 4u);
  As(self, [&] {
    EXPECT_EQ(offsets[0], Value(0));
    // The offset is half the width of the stripped text, so the codes must be gone before it is
    // measured. Without an avatar, image -1, it is 0.
    EXPECT_EQ(offsets[1], Call(bi::string_width, "Red team") * 0.5);
    EXPECT_EQ(offsets[3], Value(0));
  });
  EXPECT_EQ(Recorded().font, font::fnt_player_info);
}

// Three registered players and one panel of each kind, with eight rows so that the lines of a test
// fit without scrolling. Sprout's name carries a code of its own, and 999 is left unregistered.
class HudMessages : public HudLines {
 protected:
  void SetUp() override {
    HudLines::SetUp();
    Run(Client_Lists);
    Register(101, "Tinsel");
    Register(202, "Frost");
    Register(303, "^3Sprout");
    console = Console(8);
    lobby = Lobby(8);
    screen = ScreenText(8);
  }
  // The texts of the first row of a store, joined again.
  std::string Joined(CInstance* panel, v::Instance store, bool listOfRows, int row = 0) {
    std::string text;
    RowTable rows = Rows(panel, store, listOfRows);
    for (const Value& piece : rows[static_cast<size_t>(row)]) text += piece.Text();
    return text;
  }
  CInstance* console = nullptr;
  CInstance* lobby = nullptr;
  CInstance* screen = nullptr;
};

TEST_F(HudMessages, LinesAboutPlayersReachTheirPanels) {
  CInstance* player = InstanceOf(InstanceCreate(0, 0, obj::obj_player));
  // Gives the words for four weapon numbers. 99 has none, so its line ends after "Frost's ".
  As(player, [] {
    const std::pair<int, const char*> bullets[] = {{0, "snowball"}, {1, "bullet"}, {2, "rocket"}, {20, "mine"}};
    for (const auto& [w, text] : bullets) Self(v::weapon_bullet_text).Set(w, text);
  });
  struct Case {
    std::function<void()> call;
    const char* line;   // screen and console, codes removed
    const char* lobby;  // codes removed; null: none
  } cases[] = {
      {[&] {
         // The arguments are the one killed, the killer and the weapon. The same player in both
         // places gives the "their own" wording.
         Run(Message_Player_Killed, {101, 202, 2});
       },
       "Tinsel was killed by Frost's rocket", nullptr},
      {[&] {
         Run(Message_Player_Killed, {101, 101, 20});
       },
       "Tinsel was killed by their own mine", nullptr},
      {[&] {
         Run(Message_Player_Goal, {202, 101, 0});
       },
       "Frost was killed by Tinsel's snowball", nullptr},
      {[&] {
         Run(Message_Player_Killed, {101, 202, 99});
       },
       "Tinsel was killed by Frost's ", nullptr},
      {[&] {
         Run(Message_Player_Message, {303, "hi ^5all"});
       },
       "Sprout says: hi all", "Sprout says: hi all"},
      {[&] {
         Run(Message_Data_Message, {202, "joined the lobby."});
       },
       "Frost joined the lobby.", "Frost joined the lobby."},
      {[&] {
         // An unregistered player has an empty name, and the space after the name stays.
         Run(Message_Data_Message, {999, "timed out"});
       },
       " timed out", " timed out"},
      {[&] { Run(Message_Data_Message_Text, {"Server restarting"}); }, "Server restarting", "Server restarting"},
  };
  for (const Case& c : cases) {
    // Puts each panel back to an empty first row, so that every case is read from row 0 and none
    // sees the text of the one before.
    for (CInstance* panel : {console, lobby, screen}) As(panel, [] { Self(v::line) = 0; });
    As(console, [] { ListClear(Self(v::line_on)[0]); });
    As(lobby, [] {
      ListClear(Self(v::line_on)[0]);
      ListClear(Self(v::col)[0]);
    });
    As(screen, [] { ListClear(ListGet(Self(v::line_on), 0)); });
    c.call();
    EXPECT_EQ(Joined(console, v::line_on, false), c.line);
    EXPECT_EQ(Joined(screen, v::line_on, true), c.line);
    // A null lobby text demands an empty row: lines about kills must not reach the chat. The
    // case's line is printed on failure, since an empty text would not tell which case it was.
    EXPECT_EQ(Joined(lobby, v::line_on, false), c.lobby ? c.lobby : "") << c.line;
  }
}

TEST_F(HudMessages, TextsFromOtherCopiesLoseControlCharactersAndLineBreaks) {
  // The # and | characters are dropped along with the carriage return and the tab, and nothing is
  // put in their place.
  Run(Message_Player_Message, {202, "a#b\rc\td|e"});
  Run(Message_Data_Message_Text, {"x\ry#"});
  EXPECT_EQ(Joined(console, v::line_on, false, 0), "Frost says: abcde");
  EXPECT_EQ(Joined(console, v::line_on, false, 1), "xy");
}

TEST_F(HudMessages, CodesOfTheComposedLinesAreThoseOfTheExamples) {
  // The exact lines, codes included, as the console receives them: a store
  // that keeps no colours still shows where each code started a piece.
  Run(Message_Player_Message, {303, "hi ^5all"});
  // The line's own opening code is followed directly by the ^3 of Sprout's name, and the empty
  // piece stands between the two.
  EXPECT_EQ(Rows(console, v::line_on, false)[0], Texts({"", "Sprout", " says: hi ", "all"}));
  // The lobby and the screen open the line with different colours; from the name on they agree.
  EXPECT_EQ(Rows(lobby, v::col, false)[0], Row({124836, 8388736, 16777215, 16776960}));
  EXPECT_EQ(Rows(screen, v::col, true)[0], Row({16777215, 8388736, 16777215, 16776960}));
  Run(Message_Player_Killed, {101, 202, 2});
  // The first piece has no code, hence -1. The other two share a colour yet stay apart, because
  // each code starts a piece even when the colour does not change.
  EXPECT_EQ(Rows(screen, v::col, true)[1], Row({-1, 219, 219}));
  Run(Message_Data_Message, {999, "timed out"});
  // Row 1, though this is the third message: the kill line went past the lobby.
  EXPECT_EQ(Rows(lobby, v::line_on, false)[1], Texts({"", " timed out"}));
}

TEST_F(HudMessages, AnnouncementsOfTeamNameMapAndColour) {
  CInstance* radar = Radar();
  Run(Add_Info_Text_Team, {"Tinsel", 1, 12345});
  EXPECT_EQ(ListValues(Var(radar, v::info_list)), Texts({"Tinsel joined the RED team"}));
  EXPECT_EQ(ListValues(Var(radar, v::info_img)), Row({12345}));
  EXPECT_EQ(Joined(console, v::line_on, false, 0), "Tinsel joined the RED team");
  EXPECT_EQ(Rows(screen, v::line_on, true)[0], Texts({"Tinsel", " joined the ", "RED ", "team"}));
  EXPECT_EQ(Rows(screen, v::col, true)[0], Row({16777215, 16777215, 219, 16777215}));
  As(self, [] { EXPECT_EQ(Self(v::tm_arr), Value(0)); });

  // A team number with no name is not announced.
  const Value consoleLine = Var(console, v::line), screenLine = Var(screen, v::line);
  for (int team : {2, 255, -1}) Run(Add_Info_Text_Team, {"Holly", team, 12345});
  EXPECT_EQ(ListSize(Var(radar, v::info_list)), 1);
  // Unmoved write positions show that not even an empty row was added.
  EXPECT_EQ(Var(console, v::line), consoleLine);
  EXPECT_EQ(Var(screen, v::line), screenLine);

  Run(Add_Info_Text_Name, {"^3Pudding", "Sprout"});
  EXPECT_EQ(Rows(console, v::line_on, false)[1], Texts({"", "Pudding", " changed their name by deed poll to Sprout"}));
  Run(Add_Info_Text_In_Map, {999});  // not registered: nothing
  Run(Add_Info_Text_In_Map, {202});
  // Row 2 follows directly on the name line, so the call for 999 took no row.
  EXPECT_EQ(Joined(console, v::line_on, false, 2), "Frost entered the map.");
  Run(Add_Info_Text_Colour, {999});
  // Unlike the map line, this one is written for an unregistered player too, with an empty name.
  // Each letter of "colour" is a piece of its own.
  EXPECT_EQ(Rows(console, v::line_on, false)[3],
            Texts({"", " changed their character's ", "c", "o", "l", "o", "u", "r", "."}));
  EXPECT_EQ(Joined(screen, v::line_on, true, 3), " changed their character's colour.");
  // Only the team line went to the feed; the name, map and colour lines stay out of it.
  EXPECT_EQ(ListSize(Var(radar, v::info_list)), 1);
}

}  // namespace
}  // namespace gametest
