// Taunt slots, clip titles, the date file of received clips and playing a
// taunt on a player's emitter.
#include <ctime>
#include <cstdlib>
#include <map>
#include <utility>
#include <fstream>
#include <sstream>

#include "game/taunts/scripts.h"
#include "game/player_registry/scripts.h"
#include "game_fixture.h"
#include "runner/core/dates.h"
#include "runner/core/function_table.h"

namespace gametest {
namespace {

struct PlayedSound {
  double emitter, sound, loop, priority;
};
std::vector<PlayedSound>& Played() {
  static std::vector<PlayedSound> played;
  return played;
}
void FakePlaySoundOn(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Played().push_back(
      {Value::Of(args[0]).Real(), Value::Of(args[1]).Real(), Value::Of(args[2]).Real(), Value::Of(args[3]).Real()});
  *result = MakeReal(900 + static_cast<double>(Played().size()));
}

class Taunts : public GameTest {
 protected:
  void WriteIni(const std::string& text) { std::ofstream(folder / "player_info.ini") << text; }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// A slot is filled only when its title is not exactly "[empty]" and its clip
// file exists; the title is read back only for a filled slot.
TEST_F(Taunts, SlotIsFilledOnlyWithATitleOtherThanEmptyAndAClipFile) {
  WriteIni(
      "[taunts]\n"
      "taunt1=[empty]\n"
      "taunt2=Ordinary words\n"
      "taunt4=[EMPTY]\n");
  As(self, [] {
    Call(bi::ini_open, "player_info.ini");
    Call(bi::ini_write_string, "taunts", "taunt3", "");
    Call(bi::ini_close);
  });
  Touch("taunt1.tnt");  // title "[empty]" with a clip
  Touch("taunt3.tnt");  // empty title with a clip
  Touch("taunt4.tnt");  // capitals with a clip (a hand-made slot number)
  Touch("taunt5.tnt");  // a clip without a title
  struct Case {
    int slot;
    bool exists;
    const char* title;
  } cases[] = {{1, false, ""}, {2, false, ""}, {3, true, ""}, {4, true, "[EMPTY]"}, {5, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(Run(Taunt_Get_Exists, {c.slot}), Value(c.exists ? 1 : 0));
    EXPECT_EQ(Run(Taunt_Get_Title, {c.slot}), Value(c.title));
  }
}

TEST_F(Taunts, WithoutPlayerInfoEverySlotIsEmpty) {
  Touch("taunt2.tnt");
  for (int slot = 1; slot <= 3; ++slot) {
    EXPECT_EQ(Run(Taunt_Get_Exists, {slot}), Value(0));
    EXPECT_EQ(Run(Taunt_Get_Title, {slot}), Value(""));
  }
}

TEST_F(Taunts, TitleOfAFilledSlotIsTheIniText) {
  WriteIni("[taunts]\ntaunt2=Say hello\n");
  Touch("taunt2.tnt");
  EXPECT_EQ(Run(Taunt_Get_Exists, {2}), Value(1));
  EXPECT_EQ(Run(Taunt_Get_Title, {2}), Value("Say hello"));
}

// The date file holds today's date as year:month:day without leading zeros
// and no line end, and replaces an older one.
TEST_F(Taunts, DateFileHoldsTodayWithoutLeadingZeros) {
  std::ofstream(folder / "41234_taunt_2.tm") << "2015:12:24 and more";
  std::time_t t = std::time(nullptr);
  Run(Taunt_Time_File_Create, {"41234_taunt_2"});
  std::tm local{};
  localtime_r(&t, &local);
  std::string expected = std::to_string(local.tm_year + 1900) + ":" + std::to_string(local.tm_mon + 1) + ":" +
                         std::to_string(local.tm_mday);
  EXPECT_EQ(ReadFile("41234_taunt_2.tm"), expected);
}

struct MadeSound {
  double buffer, format, rate, offset, length, channels;
};
std::vector<MadeSound>& MadeSounds() {
  static std::vector<MadeSound> made;
  return made;
}
void FakeCreateBufferSound(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  MadeSound m{};
  double* fields[] = {&m.buffer, &m.format, &m.rate, &m.offset, &m.length, &m.channels};
  for (int i = 0; i < 6; ++i) *fields[i] = Value::Of(args[i]).Real();
  MadeSounds().push_back(m);
  *result = MakeReal(500 + static_cast<double>(MadeSounds().size()));
}

class TauntLoad : public Taunts {
 protected:
  void SetUp() override {
    Taunts::SetUp();
    MadeSounds().clear();
    Function_Rebind("audio_create_buffer_sound", FakeCreateBufferSound);
    Run(Client_Lists);
    Run(Add_Client_To_List, {11111, "10.0.0.1", 6510, "other", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    Run(Add_Client_To_List, {12345, "10.0.0.2", 6510, "me", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    As(self, [] {
      Global(g::computer_name) = 12345;
      Global(g::taunts_allow) = 3;
      for (int i = 0; i < 3; ++i) Global(g::taunt_title).Set(i, "before");
    });
    WriteIni("[taunts]\ntaunt1=One\ntaunt2=[empty]\ntaunt3=Three\n");
    std::ofstream(folder / "taunt1.tnt", std::ios::binary) << std::string("\x01\x00\xFF\x7F", 4);
    Touch("taunt2.tnt");
    Touch("taunt3.tnt");
  }
  Value Row(g::Global array, int slot) { return ListGet(Global(array)[slot], 1); }
};

TEST_F(TauntLoad, TitledClipsBecomeMono16000HzSoundsInTheOwnRow) {
  Run(Taunts_Load_If_Exists);
  ASSERT_EQ(MadeSounds().size(), 2u);
  for (const MadeSound& m : MadeSounds()) {
    EXPECT_EQ(m.format, 4);
    EXPECT_EQ(m.rate, 16000);
    EXPECT_EQ(m.offset, 0);
    EXPECT_EQ(m.length, 0);
    EXPECT_EQ(m.channels, 0);
  }
  As(self, [this] {
    EXPECT_EQ(Row(g::cl_taunt_fn, 0), Value("taunt1.tnt"));
    EXPECT_EQ(Row(g::cl_taunt_fn, 1), Value(""));  // "[empty]" title
    EXPECT_EQ(Row(g::cl_taunt_fn, 2), Value("taunt3.tnt"));
    EXPECT_EQ(Row(g::cl_taunt_aud, 0), Value(501));
    EXPECT_EQ(Row(g::cl_taunt_aud, 2), Value(502));
    EXPECT_EQ(Call(bi::buffer_get_size, Row(g::cl_taunt_buf, 0)), Value(4));
    EXPECT_EQ(Call(bi::buffer_peek, Row(g::cl_taunt_buf, 0), 2, 4), Value(32767));  // s16 little-endian
    EXPECT_EQ(Global(g::taunt_title)[0], Value("One"));
    EXPECT_EQ(Global(g::taunt_title)[1], Value("before"));
    EXPECT_EQ(Row(g::cl_taunt_loaded, 0), Value(0));              // playable only once another step allows it
    EXPECT_EQ(ListGet(Global(g::cl_taunt_fn)[0], 0), Value(""));  // other rows untouched
  });
  // Loaded slots are not loaded again.
  Run(Taunts_Load_If_Exists);
  EXPECT_EQ(MadeSounds().size(), 2u);
}

// The player's own clips are held to the size of a clip a peer may send: a
// larger file (damaged, or not a clip at all) is not read, and its slot counts
// as empty. A clip of exactly the limit is loaded.
TEST_F(TauntLoad, AnOwnClipLargerThanAClipCanBeIsNotRead) {
  std::ofstream(folder / "taunt1.tnt", std::ios::binary) << std::string(128 * 1024 + 1, 'x');
  std::ofstream(folder / "taunt3.tnt", std::ios::binary) << std::string(128 * 1024, 'y');
  Run(Taunts_Load_If_Exists);
  ASSERT_EQ(MadeSounds().size(), 1u);
  As(self, [this] {
    EXPECT_EQ(Row(g::cl_taunt_fn, 0), Value(""));
    EXPECT_EQ(Row(g::cl_taunt_fn, 2), Value("taunt3.tnt"));
    EXPECT_EQ(Call(bi::buffer_get_size, Row(g::cl_taunt_buf, 2)), Value(128 * 1024));
  });
  EXPECT_EQ(Run(Taunt_Get_Exists, {1}), Value(0));
  EXPECT_EQ(Run(Taunt_Get_Exists, {3}), Value(1));
}

TEST_F(TauntLoad, OnlySlotsBelowTheMatchsCountAndOnlyForAListedPlayer) {
  As(self, [] { Global(g::taunts_allow) = 0; });
  Run(Taunts_Load_If_Exists);
  EXPECT_TRUE(MadeSounds().empty());
  As(self, [] { Global(g::taunts_allow) = 2; });
  Run(Taunts_Load_If_Exists);
  EXPECT_EQ(MadeSounds().size(), 1u);
  As(self, [] {
    Global(g::taunts_allow) = 3;
    Global(g::computer_name) = 99999;
  });
  Run(Taunts_Load_If_Exists);
  EXPECT_EQ(MadeSounds().size(), 1u);
}

// Clips another client delivered as text: each becomes a file for a moment,
// then a buffer in that client's row of cl_taunt and a 41000 Hz sound; the
// texts are cleared, so a second call loads nothing.
TEST_F(TauntLoad, ClipsDeliveredAsTextBecomeSoundsInTheirClientsRow) {
  MakeConsole();
  As(self, [] {
    Global(g::col_message) = "";
    Self(v::cl_tnt).Set(0, "\x01\x02");
    Self(v::cl_tnt).Set(1, "");
    Self(v::cl_tnt).Set(2, "abc");
    Self(v::slot) = 11111;
  });
  Run(Add_Taunts_From_Comp, {11111});
  ASSERT_EQ(MadeSounds().size(), 2u);
  for (const MadeSound& m : MadeSounds()) EXPECT_EQ(m.rate, 41000);
  // 11111 is the registry's row 0.
  auto rowOf = [](g::Global array, int slot) { return ListGet(Global(array)[slot], 0); };
  As(self, [&] {
    EXPECT_EQ(Call(bi::buffer_get_size, rowOf(g::cl_taunt, 0)), Value(2));
    EXPECT_EQ(rowOf(g::cl_taunt, 1), Value(-1));
    EXPECT_EQ(Call(bi::buffer_get_size, rowOf(g::cl_taunt, 2)), Value(3));
    EXPECT_EQ(rowOf(g::cl_taunt_aud, 0), Value(501));
    EXPECT_EQ(rowOf(g::cl_taunt_aud, 2), Value(502));
    EXPECT_EQ(rowOf(g::cl_taunt_buf, 0), Value(-1)) << "the own clips' buffers are another list";
    EXPECT_EQ(Row(g::cl_taunt, 0), Value(-1)) << "other rows untouched";
    EXPECT_EQ(Self(v::cl_tnt)[0], Value(0));
  });
  EXPECT_FALSE(Exists("taunt0_11111.tnt") || Exists("taunt2_11111.tnt")) << "the files do not outlive the call";
  // The notice goes through the message line, which drops the "|" a line
  // may not carry.
  ASSERT_FALSE(ConsoleLines().empty());
  EXPECT_EQ(ConsoleLines().back(), "other  taunt load status - [slot1: LOADED]  [slot2: NOT LOADED]  [slot3: LOADED].");
  Run(Add_Taunts_From_Comp, {11111});
  EXPECT_EQ(ConsoleLines().back(),
            "other  taunt load status - [slot1: NOT LOADED]  [slot2: NOT LOADED]  [slot3: NOT LOADED].");
  EXPECT_EQ(MadeSounds().size(), 2u);

  // An unlisted number does nothing, not even the notice, and keeps the texts.
  As(self, [] { Self(v::cl_tnt).Set(0, "x"); });
  const size_t lines = ConsoleLines().size();
  Run(Add_Taunts_From_Comp, {99999});
  EXPECT_EQ(ConsoleLines().size(), lines);
  As(self, [] { EXPECT_EQ(Self(v::cl_tnt)[0], Value("x")); });
}

class TauntPlay : public Taunts {
 protected:
  void SetUp() override {
    Taunts::SetUp();
    Played().clear();
    Function_Rebind("audio_play_sound_on", FakePlaySoundOn);
    MakeConsole();
    Run(Client_Lists);
    Run(Add_Client_To_List, {11111, "10.0.0.1", 6510, "other", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    Run(Add_Client_To_List, {12345, "10.0.0.2", 6510, "alice", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    As(self, [] { Self(v::s_emit) = 7; });
    As(self, [this] {
      ListSet(Global(g::cl_instance), 1, self->id);
      ListSet(Global(g::cl_taunt_loaded)[2], 1, 1);
      ListSet(Global(g::cl_taunt_aud)[2], 1, 33);
      ListSet(Global(g::cl_taunt_title)[2], 1, "Boo");
    });
  }
};

TEST_F(TauntPlay, LoadedSlotPlaysOnTheEmitterAndShowsTheLine) {
  // 2.5 is truncated to slot index 2.
  for (double s : {2.0, 2.5}) {
    Played().clear();
    EXPECT_EQ(Run(Taunt_Play, {s, 12345}), Value(901));
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_EQ(Played()[0].emitter, 7);
    EXPECT_EQ(Played()[0].sound, 33);
    EXPECT_EQ(Played()[0].loop, 0);
    EXPECT_EQ(Played()[0].priority, 1);
  }
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"alice taunted Boo", "alice taunted Boo"}));
}

TEST_F(TauntPlay, NothingHappensOutsideTheSlotsOrWithoutAPlayerOrLoadedClip) {
  As(self, [] { ListSet(Global(g::cl_taunt_loaded)[0], 1, 0); });
  struct Case {
    double slot, comp;
  } cases[] = {{3, 12345}, {-1, 12345}, {0, 12345}, {2, 11111}, {2, 99999}};
  for (const Case& c : cases) EXPECT_EQ(Run(Taunt_Play, {c.slot, c.comp}), Value(0));
  EXPECT_TRUE(Played().empty());
  EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(TauntPlay, LoadedSlotWithoutASoundShowsTheLineOnly) {
  As(self, [] {
    ListSet(Global(g::cl_taunt_aud)[2], 1, -1);
    ListSet(Global(g::cl_taunt_title)[2], 1, "");
  });
  EXPECT_EQ(Run(Taunt_Play, {2, 12345}), Value(0));
  EXPECT_TRUE(Played().empty());
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"alice taunted "}));
}

// The date and time the fake clock gives date_current_datetime.
std::tm& FakeNow() {
  static std::tm now{};
  return now;
}
void FakeDateNow(RValue* result, CInstance*, CInstance*, int, RValue*) {
  double date = 0;
  Date_Build(FakeNow(), date);
  *result = MakeReal(date);
}

struct Post {
  std::string url, method, body;
  std::map<std::string, std::string> headers;
};
std::vector<Post>& Posts() {
  static std::vector<Post> posts;
  return posts;
}
constexpr const char* kHeaderNames[] = {"Host",       "Connection",   "Content-Length",  "Authorization",  "Accept",
                                        "User-Agent", "Content-Type", "Accept-Encoding", "Accept-Language"};
void FakeHttpRequest(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Post post{Value::Of(args[0]).Text(), Value::Of(args[1]).Text(), Value::Of(args[3]).Text(), {}};
  Value map = Value::Of(args[2]);
  for (const char* name : kHeaderNames) {
    Value entry = Call(bi::ds_map_find_value, map, name);
    if (!entry.IsUndefined()) post.headers[name] = entry.Text();
  }
  Posts().push_back(post);
  *result = MakeReal(60 + static_cast<double>(Posts().size()));
}

TEST_F(Taunts, UrlEncodeBufferEscapesTheBase64Symbols) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* encoded;
  } cases[] = {{{0xFB, 0xFF}, "%2B%2F8%3D"}, {{'a', 'b', 'c'}, "YWJj"}, {{0}, "AA%3D%3D"}};
  for (const Case& c : cases) {
    Value buffer = Call(bi::buffer_create, static_cast<double>(c.bytes.size()), 0, 1);
    for (uint8_t b : c.bytes) Call(bi::buffer_write, buffer, 1, b);  // u8
    Call(bi::buffer_seek, buffer, 0, 1);
    EXPECT_EQ(Run(URL_Encode_Buffer, {buffer}), Value(c.encoded));
    EXPECT_EQ(Call(bi::buffer_tell, buffer), Value(1));  // position untouched
    Call(bi::buffer_delete, buffer);
  }
}

TEST_F(Taunts, UploadIdIsTheLocalDateAndTimeWithoutLeadingZeros) {
  Function_Rebind("date_current_datetime", FakeDateNow);
  struct Case {
    int y, mo, d, h, mi, s;
    const char* id;
  } cases[] = {{2015, 12, 15, 14, 5, 9, "2015_12_15_14_5_9"}, {2016, 1, 1, 0, 0, 0, "2016_1_1_0_0_0"}};
  for (const Case& c : cases) {
    FakeNow() = std::tm{};
    FakeNow().tm_year = c.y - 1900;
    FakeNow().tm_mon = c.mo - 1;
    FakeNow().tm_mday = c.d;
    FakeNow().tm_hour = c.h;
    FakeNow().tm_min = c.mi;
    FakeNow().tm_sec = c.s;
    FakeNow().tm_isdst = -1;
    EXPECT_EQ(Run(HTTP_Generate_File_ID), Value(c.id));
  }
}

class TauntUpload : public Taunts {
 protected:
  void SetUp() override {
    Taunts::SetUp();
    Posts().clear();
    Function_Rebind("http_request", FakeHttpRequest);
    setenv("VELMORANT_UPLOAD_USER", "tester", 1);
    setenv("VELMORANT_UPLOAD_PASSWORD", "secretwords", 1);
    setenv("VELMORANT_UPLOAD_TOKEN", "dGVzdGVyOnNlY3JldHdvcmRzCg==", 1);
    unsetenv("VELMORANT_UPLOAD_SCHEME");
    Run(Client_Lists);
    Run(Add_Client_To_List, {41230, "10.0.0.1", 6510, "host", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    As(self, [] {
      Global(g::http_file_id) = "2015_12_15_14_5_9";
      Global(g::website_stripped) = "127.0.0.1";
      Global(g::taunts_upload_path) = "user_uploads/tuploads.php";
      Global(g::avatar_upload_path) = "user_uploads/auploads.php";
      Self(v::icomputer) = 17502;
    });
  }
  void TearDown() override {
    for (const char* name :
         {"VELMORANT_UPLOAD_USER", "VELMORANT_UPLOAD_PASSWORD", "VELMORANT_UPLOAD_TOKEN", "VELMORANT_UPLOAD_SCHEME"})
      unsetenv(name);
    Taunts::TearDown();
  }
  void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
};

TEST_F(TauntUpload, TauntPostCarriesTheFormFieldsInOrderAndTheNineHeaders) {
  WriteBytes("taunt2.tnt", std::string("\xFB\xFF", 2));
  EXPECT_EQ(Run(HTTP_Upload_Taunt, {2}), Value(61));
  ASSERT_EQ(Posts().size(), 1u);
  const Post& post = Posts()[0];
  EXPECT_EQ(post.url, "https://127.0.0.1/user_uploads/tuploads.php");
  EXPECT_EQ(post.method, "POST");
  const std::string body =
      "usrname=tester&passwrd=secretwords&title=upload&name=41230_2015_12_15_14_5_9_17502_taunt2%2Etnt"
      "&taunt_no=2&sound=%2B%2F8%3D";
  EXPECT_EQ(post.body, body);
  std::map<std::string, std::string> headers = {
      {"Host", "127.0.0.1"},
      {"Connection", "keep-alive"},
      {"Content-Length", std::to_string(body.size())},
      {"Authorization", "Basic dGVzdGVyOnNlY3JldHdvcmRzCg=="},
      {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8"},
      {"User-Agent",
       "Mozilla/5.0 (Windows NT 6.3; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/31.0.1650.57 "
       "Safari/537.36"},
      {"Content-Type", "application/x-www-form-urlencoded"},
      {"Accept-Encoding", "gzip,deflate,sdch"},
      {"Accept-Language", "en-GB,en-US;q=0.8,en;q=0.6"}};
  EXPECT_EQ(post.headers, headers);
}

TEST_F(TauntUpload, AvatarPostHasNoSlotFieldAndTheImageName) {
  WriteBytes("image.avt", "abc");
  setenv("VELMORANT_UPLOAD_SCHEME", "https", 1);
  EXPECT_EQ(Run(HTTP_Upload_Avatar), Value(61));
  ASSERT_EQ(Posts().size(), 1u);
  EXPECT_EQ(Posts()[0].url, "https://127.0.0.1/user_uploads/auploads.php");
  EXPECT_EQ(
      Posts()[0].body,
      "usrname=tester&passwrd=secretwords&title=upload&name=41230_2015_12_15_14_5_9_17502_image%2Eavt&image=YWJj");
}

// A missing file, an upload id that could add form fields or path parts, and
// a clip too large for the request body start no request.
TEST_F(TauntUpload, RefusedUploadsStartNoRequest) {
  EXPECT_EQ(Run(HTTP_Upload_Taunt, {3}), Value(-1));
  EXPECT_EQ(Run(HTTP_Upload_Avatar), Value(-1));
  WriteBytes("taunt1.tnt", "abc");
  for (const char* id : {"a&b", "../x", "", "2015_12_15_14_5_9_2015_12_15_14_5_9"}) {
    As(self, [id] { Global(g::http_file_id) = id; });
    EXPECT_EQ(Run(HTTP_Upload_Taunt, {1}), Value(-1)) << id;
  }
  As(self, [] { Global(g::http_file_id) = "2015_12_15_14_5_9"; });
  WriteBytes("taunt1.tnt", std::string(100000, '\x7F'));
  EXPECT_EQ(Run(HTTP_Upload_Taunt, {1}), Value(-1));
  EXPECT_TRUE(Posts().empty());
}

std::vector<std::string>& Logged() {
  static std::vector<std::string> lines;
  return lines;
}
void FakeDebugMessage(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Logged().push_back(Value::Of(args[0]).Text());
  *result = MakeUndefined();
}

class TauntUploadPumps : public TauntUpload {
 protected:
  void SetUp() override {
    TauntUpload::SetUp();
    Logged().clear();
    Function_Rebind("show_debug_message", FakeDebugMessage);
    WriteIni("[taunts]\ntaunt1=One\ntaunt2=[empty]\ntaunt3=Three\n");
    WriteBytes("taunt1.tnt", "ab");
    WriteBytes("taunt3.tnt", "cd");
    As(self, [] {
      Self(v::game_taunts) = 1;
      Self(v::game_taunt_num) = 2;
    });
    Run(HTTP_Send_Taunts_Setup);
    Run(HTTP_Send_Avatar_Setup);
  }
  // One Step of the match controller, `ms` after the last.
  void Step(int64_t ms) {
    ClockMs() += ms;
    Run(HTTP_Send_Taunts);
    Run(HTTP_Send_Avatar);
  }
  std::vector<std::string> TakeLog() { return std::exchange(Logged(), {}); }
};

TEST_F(TauntUploadPumps, ConfirmedSlotsEndThePumpAtTheNextCycle) {
  Step(0);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Max taunts enabled is 3", "Sent taunt 1 to web-server.. (attempt 1)",
                                                 "Sent taunt 3 to web-server.. (attempt 1)", "Avatar does not exist"}));
  EXPECT_EQ(Posts().size(), 2u);
  // A reply naming slot 3 marks slot 3; the match controller writes it.
  As(self, [] {
    Self(v::taunt_send_success).Set(0, 1);
    Self(v::taunt_send_success).Set(2, 1);
  });
  Step(15000);  // not more than 15000 ms later: no cycle
  EXPECT_TRUE(TakeLog().empty());
  Step(1);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Max taunts enabled is 3", "All taunts sent successfully!"}));
  Step(20000);
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_EQ(Posts().size(), 2u);
}

TEST_F(TauntUploadPumps, UnconfirmedUploadsAreSentFiveTimesThenGivenUp) {
  As(self, [] { Self(v::game_taunt_num) = 0; });  // slot 1 only
  WriteBytes("image.avt", "img");
  Run(HTTP_Send_Avatar_Setup);
  for (int cycle = 1; cycle <= 5; ++cycle) {
    Step(15001);
    const std::string attempt = " to web-server.. (attempt " + std::to_string(cycle) + ")";
    const std::string verb = cycle == 1 ? "Sent " : "Re-sent ";
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Max taunts enabled is 1", verb + "taunt 1" + attempt,
                                                   verb + "avatar" + attempt}));
  }
  // A confirmation of the fifth cycle comes too late to be reported.
  As(self, [] { Self(v::avatar_send_success) = 1; });
  Step(15001);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Max tries reached. Could not send all taunts to web-server",
                                                 "Max tries reached. Could not send avatar to web-server"}));
  EXPECT_EQ(Posts().size(), 10u);
  Step(15001);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(TauntUploadPumps, MatchWithoutTauntsSendsNone) {
  As(self, [] { Self(v::game_taunts) = 0; });
  Step(0);
  Step(15001);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Taunts not enabled", "Avatar does not exist"}));
  EXPECT_TRUE(Posts().empty());
}

std::vector<std::pair<std::string, std::string>>& Gets() {
  static std::vector<std::pair<std::string, std::string>> gets;
  return gets;
}
void FakeHttpGet(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Gets().emplace_back(Value::Of(args[0]).Text(), "");
  *result = MakeReal(70);
}
void FakeHttpGetFile(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Gets().emplace_back(Value::Of(args[0]).Text(), Value::Of(args[1]).Text());
  *result = MakeReal(71);
}

class TauntDownload : public Taunts {
 protected:
  void SetUp() override {
    Taunts::SetUp();
    Gets().clear();
    Function_Rebind("http_get", FakeHttpGet);
    Function_Rebind("http_get_file", FakeHttpGetFile);
    Run(Client_Lists);
    Run(Add_Client_To_List, {40001, "10.0.0.1", 6510, "host", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    As(self, [] {
      Global(g::http_file_id) = "2015_12_15_14_5_9";
      Global(g::website) = "http://127.0.0.1/";
      Global(g::taunts_path) = "user_uploads/sounds/";
      Global(g::avatar_path) = "user_uploads/avatars/";
      Global(g::web_file_check) = "user_uploads/file_exists.php";
    });
  }
};

TEST_F(TauntDownload, RequestsNameTheSiteFileAndANumberedLocalFile) {
  EXPECT_EQ(Run(HTTP_Get_Taunt, {12345, 2}), Value(71));
  EXPECT_EQ(Run(HTTP_Get_Avatar, {12345}), Value(71));
  EXPECT_EQ(Run(HTTP_File_Exists, {"40001_2015_12_15_14_5_9_12345_taunt3.tnt", 0}), Value(70));
  EXPECT_EQ(Run(HTTP_File_Exists, {"40001_2015_12_15_14_5_9_12345_image.avt", 1}), Value(70));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"http://127.0.0.1/user_uploads/sounds/40001_2015_12_15_14_5_9_12345_taunt3%2Etnt", "12345_taunt_3.tnt"},
      {"http://127.0.0.1/user_uploads/avatars/40001_2015_12_15_14_5_9_12345_image%2Eavt", "12345_image.avt"},
      {"http://127.0.0.1/user_uploads/file_exists.php?filename=40001_2015_12_15_14_5_9_12345_taunt3.tnt&type=0", ""},
      {"http://127.0.0.1/user_uploads/file_exists.php?filename=40001_2015_12_15_14_5_9_12345_image.avt&type=1", ""}};
  EXPECT_EQ(Gets(), expected);
}

// Unsafe upload ids, odd computer numbers or slots and names that could add
// query fields or path parts make no request.
TEST_F(TauntDownload, UnsafeRequestsAreNotMade) {
  EXPECT_EQ(Run(HTTP_Get_Taunt, {12345, 3}), Value(-1));
  EXPECT_EQ(Run(HTTP_Get_Taunt, {"../x", 0}), Value(-1));
  EXPECT_EQ(Run(HTTP_Get_Avatar, {12.5}), Value(-1));
  for (const char* name : {"a&type=1", "../secret.tnt", "x/y.tnt", ""})
    EXPECT_EQ(Run(HTTP_File_Exists, {name, 0}), Value(-1)) << name;
  As(self, [] { Global(g::http_file_id) = "x&name=y"; });
  EXPECT_EQ(Run(HTTP_Get_Taunt, {12345, 0}), Value(-1));
  EXPECT_EQ(Run(HTTP_Get_Avatar, {12345}), Value(-1));
  EXPECT_TRUE(Gets().empty());
}

TEST_F(TauntDownload, OwnAvatarExistsOnlyWithItsFile) {
  EXPECT_EQ(Run(Avatar_Get_Exists), Value(0));
  Touch("image.avt");
  EXPECT_EQ(Run(Avatar_Get_Exists), Value(1));
}

// The download pumps: every 10 s a pass asks the site whether an upload
// exists, downloads it once confirmed and loads it the pass after; the own
// files are loaded from disk.
class TauntDownloadPumps : public TauntDownload {
 protected:
  void SetUp() override {
    TauntDownload::SetUp();
    Logged().clear();
    Function_Rebind("show_debug_message", FakeDebugMessage);
    Function_Rebind("audio_create_buffer_sound",
                    [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(555); });
    Run(Add_Client_To_List, {17502, "10.0.0.2", 6510, "me", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    Run(Add_Client_To_List, {12345, "10.0.0.3", 6510, "other", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    As(self, [] {
      Self(v::icomputer) = 17502;
      Self(v::game_taunts) = 1;
      Self(v::game_taunt_num) = 0;
      HTTP_Get_Taunts_Setup({});
      HTTP_Get_Avatars_Setup({});
    });
    WriteIni("[taunts]\ntaunt1=Mine\n");
    std::ofstream(folder / "taunt1.tnt", std::ios::binary) << "own clip";
    // The host's row is served already: the pass looks after this copy and 12345.
    As(self, [] { Call(bi::ds_list_delete, Global(g::cl_taunts_discover), 0); });
  }
  void Pass() {
    ClockMs() += 10001;
    As(self, [] { HTTP_Get_Taunts({}); });
  }
  bool Reply(double id, double status, const char* result) {
    bool taken = false;
    As(self, [&] { taken = HttpDownloadsReply(id, status, result); });
    return taken;
  }
  std::vector<std::string> Discover() {
    std::vector<std::string> left;
    As(self, [&] {
      for (const Value& c : ListValues(Global(g::cl_taunts_discover))) left.push_back(c.Text());
    });
    return left;
  }
};

TEST_F(TauntDownloadPumps, ARemoteClipTakesAQueryADownloadAndALoad) {
  Pass();
  // The own clip is loaded from disk at once; the other player is asked for.
  EXPECT_EQ(Discover(), std::vector<std::string>{"12345"});
  As(self, [] { EXPECT_EQ(ListGet(Global(g::cl_taunt_loaded)[0], 1), Value(1)); });
  ASSERT_FALSE(Gets().empty());
  EXPECT_EQ(Gets().back().first,
            "http://127.0.0.1/user_uploads/file_exists.php?filename=40001_2015_12_15_14_5_9_12345_taunt1.tnt&type=0");
  EXPECT_TRUE(Reply(70, 0, "1"));
  Gets().clear();
  Pass();
  EXPECT_EQ(Gets().back().second, "12345_taunt_1.tnt");  // the download
  EXPECT_TRUE(Reply(71, 0, ""));
  std::ofstream(folder / "12345_taunt_1.tnt", std::ios::binary) << "their clip";
  Pass();
  As(self, [] {
    EXPECT_EQ(ListGet(Global(g::cl_taunt_loaded)[0], 2), Value(1));
    EXPECT_EQ(ListGet(Global(g::cl_taunt_aud)[0], 2), Value(555));
  });
  EXPECT_TRUE(Discover().empty());
  EXPECT_FALSE(Reply(99, 0, "1"));  // not a request of the pumps
}

TEST_F(TauntDownloadPumps, AnOversizedDownloadIsRemovedAndASilentSiteRunsOutOfPasses) {
  As(self, [] {
    ListSet(Global(g::cl_taunt_downloaded)[0], 2, 1);
    ListSet(Global(g::cl_taunt_exists)[0], 2, -2);
  });
  std::ofstream(folder / "12345_taunt_1.tnt", std::ios::binary) << std::string(131073, 'x');
  Pass();
  EXPECT_FALSE(Exists("12345_taunt_1.tnt"));
  As(self, [] { EXPECT_EQ(ListGet(Global(g::cl_taunt_loaded)[0], 2), Value(0)); });
  for (int i = 0; i < 5; ++i) Pass();
  EXPECT_TRUE(Discover().empty());
  EXPECT_NE(std::find(Logged().begin(), Logged().end(), "taunts download: max tries reached on client 12345"),
            Logged().end());
}

// An avatar's existence query is open until the site answers: an answer
// without the file, or a failed query, leaves the entry at -1 (nothing
// open), which tells the players' look-ups that the site has answered; the
// next pass asks again, and a confirmation still leads to the download.
TEST_F(TauntDownloadPumps, AnAvatarQueryAnsweredWithoutTheFileIsNoLongerOpen) {
  As(self, [] { Call(bi::ds_list_delete, Global(g::cl_avatars_discover), 0); });  // the host's row
  const auto exists = [&] {
    Value entry;
    As(self, [&] { entry = ListGet(Global(g::cl_avatar_exists), 2); });
    return entry;
  };
  const auto pass = [&] {
    ClockMs() += 10001;
    As(self, [] { HTTP_Get_Avatars({}); });
  };
  struct Answer {
    double status;
    const char* result;
    double after;
  } answers[] = {{0, "0", -1}, {-1, "", -1}, {0, "1", -2}};
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.result);
    pass();
    EXPECT_EQ(exists(), Value(70));  // the query's id while it is open
    EXPECT_TRUE(Reply(70, a.status, a.result));
    EXPECT_EQ(exists(), Value(a.after));
  }
  Gets().clear();
  pass();
  ASSERT_FALSE(Gets().empty());
  EXPECT_EQ(Gets().back().second, "12345_image.avt");  // the download
}

}  // namespace
}  // namespace gametest
