// The storefront layer: start-up with and without the client library, every
// built-in family's answer while the client is off, and with a stand-in
// library the pump, callbacks and call results turning into asynchronous
// events, statistics stored once per frame and leaderboard requests.
#include <fstream>

#include "runner/data/buffer.h"
#include "runner/services/steam_client.h"
#include "runner/services/steam_library.h"
#include "runner/files/paths.h"
#include "tests/services/steam_fixture.h"

namespace {

// Binary mode keeps line ends as written, and a file that cannot be opened yields an empty string,
// so a missing file shows up as a failed comparison rather than an exception.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The debug text and the fake library's log keep growing during a test, so most checks look for a
// fragment in them. A needle that spans several lines also proves that those lines follow one
// another directly.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(SteamTest, AppIdZeroNeverLoadsTheLibrary) {
  Steam_InitWithAppId(0);
  Steam_RegisterFunctions();
  EXPECT_EQ(debug.text, "");
  EXPECT_FALSE(std::filesystem::exists(area.root / "bin" / "steam_appid.txt"));
  // The query is registered although nothing was started, and it answers 0.
  EXPECT_EQ(Real("steam_initialised"), 0);
}

TEST_F(SteamTest, WithoutTheLibraryStartUpFailsOnceAndIsLogged) {
  // This test installs no library, so a non-zero id gets as far as writing the id file and then
  // fails at the load.
  Steam_InitWithAppId(480);
  Steam_RegisterFunctions();
  const std::string path = (area.root / "bin" / "steam_appid.txt").string();
  EXPECT_EQ(ReadFile(path), "480");
  // Whatever follows "error " is left open, so the log is compared from its front here and from
  // its end below.
  EXPECT_TRUE(debug.text.starts_with("steamfile:" + path + "\nSteam_Init\nERROR: Failed to load steam_api.dll error "))
      << debug.text;
  EXPECT_TRUE(debug.text.ends_with("SteamInit failed: Error loading steam_api.dll\n")) << debug.text;
  EXPECT_STREQ(Steam_InitError(), "Error loading steam_api.dll");
  EXPECT_EQ(Real("steam_initialised"), 0);

  debug.text.clear();
  // An attempt counts, not a success: after the failed start the second call only logs that line.
  // The pump and the shutdown must then stay silent, which the unchanged text at the end proves.
  Steam_InitWithAppId(480);
  EXPECT_EQ(debug.text, "Steam already initialised\n");
  Steam_Update();
  Steam_Shutdown();
  EXPECT_EQ(debug.text, "Steam already initialised\n");
}

TEST_F(SteamTest, ALibraryMissingExportsNamesEachInTableOrder) {
  InstallLibrary(VELMORANT_FAKE_STEAM_PARTIAL);
  Steam_InitWithAppId(480);
  // Both messages form one needle, so they must be adjacent and in this order, and the search has
  // to go on after the first export that is not found.
  EXPECT_TRUE(Has(debug.text,
                  "ERROR: Failed to find function SteamScreenshots error 0\n"
                  "ERROR: Failed to find function SteamUGC error 0\n"))
      << debug.text;
  EXPECT_TRUE(Has(debug.text, "SteamInit failed: Failed to find steam api functions\n"));
  EXPECT_FALSE(Steam_IsInitialised());
  EXPECT_EQ(SteamApi().module, nullptr);  // freed after the failed start
}

// Every family's answer while the client is off.
TEST_F(SteamTest, EveryFamilyGivesItsNotUpResult) {
  // Only the registration runs here and no start is attempted, so the built-ins have to cope
  // without any client behind them.
  Steam_RegisterFunctions();
  struct Case {
    const char* name;
    std::vector<RValue> args;
    std::string expected;
  };
  // Show marks 64-bit integers with "i64:", so the table tells a plain -1 from a 64-bit -1. The
  // refusal value differs between built-ins, even between related ones: creating an item answers
  // -1, creating a user query i64:-1.
  const std::vector<Case> cases = {
      {"steam_activate_overlay", {N(5)}, "-1"},
      {"steam_activate_overlay_browser", {S("http://x")}, "0"},
      {"steam_get_persona_name", {}, "<no text>"},
      {"steam_get_user_steam_id", {}, "i64:-1"},
      {"steam_get_user_persona_name", {I64(5)}, "0"},
      {"steam_current_game_language", {N(0)}, "<no text>"},
      {"steam_file_read", {S("a")}, "<no text>"},
      {"steam_file_write", {S("a"), S("abc"), N(3)}, "-1"},
      {"steam_send_screenshot", {S("a.png"), N(1), N(1)}, "-1"},
      {"steam_set_achievement", {S("A")}, "-1"},
      {"steam_stats_ready", {}, "-1"},
      {"steam_upload_score", {S("lb"), N(1)}, "-1"},
      {"steam_download_friends_scores", {S("lb")}, "-1"},
      {"steam_get_app_id", {}, "-1"},
      {"steam_ugc_create_item", {N(480), N(0)}, "-1"},
      {"steam_ugc_start_item_update", {N(480), I64(1)}, "kind:5"},
      {"steam_ugc_create_query_user_ex", {N(0), N(0), N(0), N(1), N(1), N(1), N(1)}, "i64:-1"},
      {"steam_ugc_get_subscribed_items", {N(-1)}, "-1"},
      {"steam_ugc_send_query", {I64(77)}, "-1"},
  };
  for (const Case& c : cases) {
    RValue r = Invoke(c.name, c.args);
    EXPECT_EQ(Show(r), c.expected) << c.name;
    // A result may own a text, so it is released once it has been compared, before the next call.
    RValue_Release(&r);
  }
  EXPECT_EQ(Async_NextId(), 0);  // no request id was taken
}

TEST_F(SteamTest, StartUpCreatesTheModulesAndShutdownUnregistersThem) {
  StartWithFake();
  EXPECT_TRUE(Has(debug.text, "Steam_Init\nFound 0 subscribed items\n")) << debug.text;
  // Equality rather than a search: start-up makes these three logged calls in this order and no
  // others.
  EXPECT_EQ(FakeLog(), "init\nrequest stats\nhook screenshots\n");
  EXPECT_EQ(Real("steam_initialised"), 1);
  EXPECT_GT(Fake<int32_t (*)()>("FakeSteam_Registered")(), 0);

  // The warning holds a percent sign and a "%s" with no argument behind it. It must reach the log
  // unchanged, because used as a format string it would read an argument that does not exist.
  Fake<void (*)(const char*)>("FakeSteam_Warn")("50% done %s\n");
  EXPECT_TRUE(debug.text.ends_with("50% done %s\n"));

  Steam_Shutdown();
  EXPECT_TRUE(debug.text.ends_with("Steam_Shutdown\n"));
  // The fake library can still be asked after the shutdown, and its count must be back at 0. A
  // callback left registered could be called with its receiver gone.
  EXPECT_EQ(Fake<int32_t (*)()>("FakeSteam_Registered")(), 0);
  EXPECT_FALSE(Steam_IsInitialised());
}

TEST_F(SteamTest, AFailedClientStartIsNotRetried) {
  InstallLibrary(VELMORANT_FAKE_STEAM);
  Fake<void (*)()>("FakeSteam_Reset")();
  // The refusal has to be in place before the start, so this test sets the library up by hand
  // instead of using StartWithFake, which leaves a running client.
  Fake<void (*)(bool)>("FakeSteam_SetInitResult")(false);
  Steam_InitWithAppId(480);
  EXPECT_FALSE(Steam_IsInitialised());
  EXPECT_TRUE(Has(debug.text, "SteamInit failed: ")) << debug.text;
  debug.text.clear();
  Steam_InitWithAppId(480);
  EXPECT_EQ(debug.text, "Steam already initialised\n");
}

TEST_F(SteamTest, StatisticsWaitForTheirArrivalAndAreStoredOncePerFrame) {
  StartWithFake();
  Fake<void (*)(const char*)>("FakeSteam_AddAchievement")("WIN");
  // With the client up but the statistics still absent the answer is 0, whereas the same call
  // gives -1 while the client is off. The achievement already exists in the library, so only the
  // missing arrival can cause the refusal.
  EXPECT_EQ(Real("steam_set_achievement", {S("WIN")}), 0);
  EXPECT_EQ(Real("steam_stats_ready"), 0);

  auto broadcast = Fake<void (*)(int32_t, const void*, int32_t)>("FakeSteam_Broadcast");
  // The first field names the game. A message for 481 must not mark the statistics of 480 as
  // ready.
  steam::UserStatsReceived other{481, steam::kResultOk, 0};
  broadcast(steam::UserStatsReceived::kId, &other, sizeof other);
  Steam_Update();
  EXPECT_EQ(Real("steam_stats_ready"), 0);  // another game's statistics
  steam::UserStatsReceived mine{480, steam::kResultOk, 0};
  broadcast(steam::UserStatsReceived::kId, &mine, sizeof mine);
  Steam_Update();
  EXPECT_TRUE(Has(debug.text, "Received stats and achievements from Steam\n"));
  EXPECT_EQ(Real("steam_stats_ready"), 1);

  EXPECT_EQ(Real("steam_set_achievement", {S("WIN")}), 1);
  EXPECT_EQ(Real("steam_set_achievement", {S("NOPE")}), 0);
  EXPECT_EQ(Real("steam_get_achievement", {S("WIN")}), 1);
  // The integer statistic drops the fraction: 3.9 is stored as 3, where rounding would give 4. The
  // 2.5 used for the float one is exact in binary, so it survives a narrower type and can be
  // compared with equality.
  EXPECT_EQ(Real("steam_set_stat_int", {S("kills"), N(3.9)}), 1);
  EXPECT_EQ(Real("steam_get_stat_int", {S("kills")}), 3);
  EXPECT_EQ(Real("steam_set_stat_float", {S("ratio"), N(2.5)}), 1);
  EXPECT_EQ(Real("steam_get_stat_float", {S("ratio")}), 2.5);
  // The first update stores the changes made above, and the second has nothing left to store.
  Steam_Update();
  Steam_Update();
  const std::string log = FakeLog();
  // Searching from the front and from the back lands on the same position; a second store in the
  // log would pull the two apart.
  EXPECT_EQ(log.find("StoreStats"), log.rfind("StoreStats")) << "one store for several changes";

  // A refused store is repeated every frame until accepted.
  Fake<void (*)(bool)>("FakeSteam_SetStoreStatsResult")(false);
  EXPECT_EQ(Real("steam_clear_achievement", {S("WIN")}), 1);
  // Clearing the text lets the exact comparison count attempts: two frames with a refused store
  // give two lines.
  debug.text.clear();
  Steam_Update();
  Steam_Update();
  EXPECT_EQ(debug.text, "StoreStats called\nStoreStats called\n");
}

TEST_F(SteamTest, CallResultsBecomeEventsCarryingTheirRequestIds) {
  StartWithFake();
  // Each call returns its request id at once, before any answer exists. Creating and subscribing
  // draw from the same counter, so calls made in a row get adjacent ids.
  const double create = Real("steam_ugc_create_item", {N(480), N(0)});
  const double sub1 = Real("steam_ugc_subscribe_item", {I64(7)});
  const double sub2 = Real("steam_ugc_subscribe_item", {I64(8)});
  EXPECT_EQ(sub1, create + 1);
  EXPECT_EQ(sub2, sub1 + 1);
  EXPECT_TRUE(Events().empty());  // answers come in the next pump
  Steam_Update();
  // The answers keep the order of the requests: index 0 is the creation and index 2 the second
  // subscription, recognised by its file id 8.
  const auto events = Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].at("event_type"), "ugc_create_item");
  EXPECT_EQ(events[0].at("id"), std::to_string(static_cast<int>(create)));
  EXPECT_EQ(events[0].at("published_file_id"), "i64:4242");
  EXPECT_EQ(events[0].at("legal_agreement_required"), "1");
  // Events adds the event's subtype under this key, next to the pairs of the map itself, so it
  // counts when a whole event is compared or its size is checked.
  EXPECT_EQ(events[0].at("<subtype>"), "69");
  EXPECT_EQ(events[2].at("event_type"), "ugc_subscribe_item");
  EXPECT_EQ(events[2].at("published_file_id"), "i64:8");
  EXPECT_EQ(events[2].at("id"), std::to_string(static_cast<int>(sub2)));

  // An I/O failure reports result 0.
  Fake<void (*)()>("FakeSteam_FailNextCall")();
  // The armed failure hits this request. An event is still sent, so a script waiting for the
  // answer is not left hanging.
  Real("steam_ugc_unsubscribe_item", {I64(9)});
  Steam_Update();
  EXPECT_EQ(Events().back().at("result"), "0");
}

TEST_F(SteamTest, KnownPersonaNamesAnswerAtOnceWithTheirOwnIds) {
  StartWithFake();
  Fake<void (*)(uint64_t, const char*)>("FakeSteam_SetPersona")(77, "Ann");
  // No update is needed here: a name the library already knows produces its event inside the call.
  // Two requests for the same user still get separate ids and separate events.
  const double a = Real("steam_get_user_persona_name", {I64(77)});
  const double b = Real("steam_get_user_persona_name", {I64(77)});
  EXPECT_NE(a, b);
  const auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].at("id"), std::to_string(static_cast<int>(a)));
  EXPECT_EQ(events[0].at("persona_name"), "Ann");
  EXPECT_EQ(events[0].at("steamid"), "i64:77");
  EXPECT_EQ(events[1].at("id"), std::to_string(static_cast<int>(b)));
  // The counter has moved past both ids, so a later request cannot be given one of them again.
  EXPECT_GT(Async_NextId(), b);

  Fake<void (*)(bool)>("FakeSteam_SetPersonaKnown")(false);
  // For an unknown name nothing is queued at once, so the count stays at the two earlier events.
  Real("steam_get_user_persona_name", {I64(78)});
  EXPECT_EQ(Events().size(), 2u);
}

TEST_F(SteamTest, OverlayScreenshotsAndCloudFiles) {
  StartWithFake();
  // 6 and -1 lie just outside the accepted range and 5 is its upper end. A bad index gives 0 with
  // the client running, unlike the -1 given while it is off.
  EXPECT_EQ(Real("steam_activate_overlay", {N(6)}), 0);
  EXPECT_EQ(Real("steam_activate_overlay", {N(-1)}), 0);
  EXPECT_EQ(Real("steam_activate_overlay", {N(5)}), 1);
  EXPECT_TRUE(Has(FakeLog(), "overlay Achievements\n"));

  auto broadcast = Fake<void (*)(int32_t, const void*, int32_t)>("FakeSteam_Broadcast");
  steam::GameOverlayActivated on{1};
  broadcast(steam::GameOverlayActivated::kId, &on, sizeof on);
  steam::ScreenshotRequested shot{0};
  broadcast(steam::ScreenshotRequested::kId, &shot, sizeof shot);
  // Two requests before one update leave a single flag, not a count. The first read below returns
  // 1 and clears it, so the second returns 0.
  broadcast(steam::ScreenshotRequested::kId, &shot, sizeof shot);
  Steam_Update();
  EXPECT_TRUE(Has(debug.text, "Steam overlay now active\n"));
  EXPECT_EQ(Real("steam_is_overlay_activated"), 1);
  EXPECT_EQ(Real("steam_is_screenshot_requested"), 1);
  EXPECT_EQ(Real("steam_is_screenshot_requested"), 0);
  // A missing image gives -1, the same value as a client that is off; the log line is what tells
  // them apart.
  EXPECT_EQ(Real("steam_send_screenshot", {S("none.png"), N(2), N(2)}), -1);
  EXPECT_TRUE(Has(debug.text, "steam_send_screenshot: failed to find file none.png\n"));

  EXPECT_EQ(Real("steam_file_write", {S("save.txt"), S("abc"), N(3)}), 1);
  // One write makes three library calls in a fixed order: the old file is forgotten, the text
  // written and the sync setting applied last.
  EXPECT_TRUE(Has(FakeLog(), "forget save.txt\nwrite save.txt\nsync save.txt 4294967295\n"));
  RValue read = Invoke("steam_file_read", {S("save.txt")});
  EXPECT_EQ(Show(read), "abc");
  RValue_Release(&read);
  // A size beyond the text never reads past it.
  EXPECT_EQ(Real("steam_file_write", {S("short.txt"), S("ab"), N(4096)}), 1);
  // The requested 4096 was cut to the length of "ab", so 2 bytes are stored.
  EXPECT_EQ(Real("steam_file_size", {S("short.txt")}), 2);

  // The result looks the same as with the client off, so the reason is found only in the log.
  RValue missing = Invoke("steam_file_read", {S("gone.txt")});
  EXPECT_EQ(Show(missing), "<no text>");
  RValue_Release(&missing);
  EXPECT_TRUE(Has(debug.text, "File read failed: file does not exist\n"));
  EXPECT_EQ(Real("steam_file_share", {S("gone.txt")}), 0);
  EXPECT_TRUE(Has(debug.text, "File share failed: \"gone.txt\" does not exist, must write first\n"));
  EXPECT_EQ(Real("steam_get_quota_free"), 600);
}

TEST_F(SteamTest, WorkshopPublishSharesThenPublishesOnce) {
  StartWithFake();
  // Publishing works on files already in remote storage, so the level is written there first. The
  // last call of this test shows the refusal for a name that was never written.
  Real("steam_file_write", {S("level.dat"), S("x"), N(1)});
  EXPECT_EQ(Real("steam_publish_workshop_file", {S("level.dat"), S(""), S("T"), S("D")}), 1);
  // The first publish is still waiting for its share, and a second one is turned away until that
  // has ended.
  EXPECT_EQ(Real("steam_publish_workshop_file", {S("level.dat"), S(""), S("T"), S("D")}), 0);
  EXPECT_TRUE(Has(debug.text, "Workshop publish already in progress...\n"));
  Steam_Update();  // the share answers, the publish starts
  EXPECT_TRUE(Has(FakeLog(), "publish level.dat []\n"));
  // The share's answer started the publish in the previous update, so the publish's own answer
  // needs this further one.
  Steam_Update();
  EXPECT_TRUE(Has(debug.text, "File share success\nworkshop publish success\n")) << debug.text;
  EXPECT_EQ(Real("steam_publish_workshop_file", {S("missing"), S(""), S("T"), S("D")}), 0);
  EXPECT_TRUE(Has(debug.text, "Write file \"missing\" to remote storage first\n"));
}

TEST_F(SteamTest, QueuedUploadIsSentWhenItsBoardIsFound) {
  StartWithFake();
  Fake<void (*)(const char*, int32_t)>("FakeSteam_AddBoard")("hiscores", 3);
  // The board has not been looked up yet, so the score waits in a queue while the post id is
  // returned immediately. Ids count up from 1, and the event repeats the id so that a script can
  // match the two.
  const double post = Real("steam_upload_score", {S("hiscores"), N(50)});
  EXPECT_EQ(post, 1);
  EXPECT_EQ(Real("steam_upload_score", {S("hiscores"), N(60)}), 2);
  Steam_Update();  // the board is found; both queued posts go out
  EXPECT_TRUE(Has(debug.text, "found leaderboard: hiscores\n"));
  EXPECT_TRUE(Has(debug.text, "Sending queued LB post: hiscores, 50 \n"));
  // The uploads went out during the previous update, and their answers arrive in this one.
  Steam_Update();
  const auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  // The order of the two answers is not relied on: the score of 50 picks out the event that
  // belongs to post 1.
  const EventPairs& first = events[0].at("score") == "50" ? events[0] : events[1];
  EXPECT_EQ(first.at("event_type"), "leaderboard_upload");
  EXPECT_EQ(first.at("post_id"), "1");
  EXPECT_EQ(first.at("lb_name"), "hiscores");
  EXPECT_EQ(first.at("success"), "1");
  EXPECT_EQ(first.at("updated"), "1");
}

TEST_F(SteamTest, UploadWithABufferSendsItsBytesAsDetails) {
  StartWithFake();
  Fake<void (*)(const char*, int32_t)>("FakeSteam_AddBoard")("b", 0);
  // Creating the board and pumping once makes it known beforehand, so the uploads below leave
  // inside their own calls and can be checked without another update.
  Real("steam_create_leaderboard", {S("b"), N(2), N(1)});
  Steam_Update();
  const int32_t buffer = Buffer_Create(300, BUFFER_GROW, 1);
  // The 300 bytes exceed the limit of 256 on purpose. The mask keeps each value within a byte, so
  // index 256 writes 0 again.
  for (int i = 0; i < 300; ++i) Buffer_Lookup(buffer)->Write(BUFFER_U8, static_cast<double>(i & 0xFF));
  ASSERT_EQ(Buffer_Lookup(buffer)->GetUsedSize(), 300);
  Real("steam_upload_score_buffer", {S("b"), N(5), N(buffer)});
  EXPECT_TRUE(Has(debug.text, "requested upload of 300 bytes was truncated to max of 256 bytes\n"));
  // Details are sent as 32-bit integers: 300 bytes are cut to 256, and 256 / 4 gives 64.
  EXPECT_TRUE(Has(FakeLog(), "upload 5 details 64\n"));
  // An unknown buffer does not stop the upload; the score goes out with no details.
  Real("steam_upload_score_buffer", {S("b"), N(6), N(999)});
  EXPECT_TRUE(Has(debug.text, "buffer index 999 does not exist - no data will be uploaded\n"));
  EXPECT_TRUE(Has(FakeLog(), "upload 6 details 0\n"));
  Buffer_Delete(buffer);
}

TEST_F(SteamTest, DownloadsBuildTheirEventInTheAsynchronousStage) {
  StartWithFake();
  Fake<void (*)(const char*, int32_t)>("FakeSteam_AddBoard")("big", 150);
  // The name contains a quote and a backslash to exercise the escaping in the entries text.
  Fake<void (*)(uint64_t, const char*)>("FakeSteam_SetPersona")(1000, "A\"b\\c");
  const double missing = Real("steam_download_scores", {S("nowhere"), N(1), N(10)});
  // The board has 150 entries and all are asked for, yet the expected count is 100, the most that
  // one download delivers here.
  const double big = Real("steam_download_scores", {S("big"), N(1), N(150)});
  EXPECT_EQ(big, missing + 1);
  Steam_Update();  // boards answered: one missing, one found and asked
  Steam_Update();  // the entries arrive
  EXPECT_TRUE(Has(debug.text, "Failed to find leaderboard \"nowhere\"\n"));
  EXPECT_TRUE(Has(debug.text, "got scores for lb:big 100 entries\n"));
  const auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  for (const EventPairs& e : events) {
    EXPECT_EQ(e.at("event_type"), "leaderboard_download");
    // Events are matched by request id instead of position. A board that was not found still
    // answers its request, with status -1, no entries and neither an entries text nor a board
    // name.
    if (e.at("id") == std::to_string(static_cast<int>(missing))) {
      EXPECT_EQ(e.at("status"), "-1");
      EXPECT_EQ(e.at("num_entries"), "0");
      EXPECT_EQ(e.at("entries"), "<no text>");
      EXPECT_EQ(e.at("lb_name"), "<no text>");
    } else {
      EXPECT_EQ(e.at("id"), std::to_string(static_cast<int>(big)));
      EXPECT_EQ(e.at("status"), "0");
      EXPECT_EQ(e.at("num_entries"), "100");
      const std::string& json = e.at("entries");
      // Quote and backslash are escaped in the JSON and once more in this literal. An entry with
      // details gets a "data" key, and one without leaves the key out entirely.
      EXPECT_TRUE(
          json.starts_with("{\n\"entries\": [\n"
                           "{ \"name\":\"A\\\"b\\\\c\" , \"score\":100 , \"rank\":1, \"data\":\"AQAAAAIAAAA=\" },\n"
                           "{ \"name\":\"\" , \"score\":99 , \"rank\":2 },\n"))
          << json.substr(0, 200);
      // Entries are separated by a comma and a line break, and the last one has no comma, which
      // JSON would reject.
      EXPECT_TRUE(json.ends_with("\"rank\":100 }\n]}"));
    }
  }
}

TEST_F(SteamTest, AnEmptyDownloadStillWritesTheOpeningLines) {
  StartWithFake();
  Fake<void (*)(const char*, int32_t)>("FakeSteam_AddBoard")("empty", 0);
  Real("steam_download_friends_scores", {S("empty")});
  Steam_Update();
  Steam_Update();
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].at("entries"), "{\n\"entries\": [\n]}");
  // This built-in takes no range from the script, and the library receives zeros for it.
  EXPECT_TRUE(Has(FakeLog(), "download 2 0 0\n"));
}

TEST_F(SteamTest, NotLoggedOnRefusesLeaderboardRequests) {
  StartWithFake();
  Fake<void (*)(bool)>("FakeSteam_SetLoggedOn")(false);
  // Creation reports its refusal as 0, while upload and download, which otherwise return ids, use
  // -1.
  EXPECT_EQ(Real("steam_create_leaderboard", {S("b"), N(0), N(0)}), 0);
  EXPECT_EQ(Real("steam_upload_score", {S("b"), N(1)}), -1);
  EXPECT_EQ(Real("steam_download_scores", {S("b"), N(1), N(2)}), -1);
  EXPECT_TRUE(Has(debug.text,
                  "Create leaderboard failed: must be logged on\n"
                  "Upload score failed: must be logged on\n"
                  "Download scores failed: must be logged on\n"));
  // Refused requests queue nothing, so a script must go by the return value and not wait for an
  // event.
  EXPECT_EQ(Async_Head(), nullptr);
}

TEST_F(SteamTest, InstalledItemsJoinTheWhitelistForThisAppOnly) {
  const std::string folder = (area.root / "workshop" / "11").string();
  const std::string legacyFile = (area.root / "workshop" / "12" / "item.bin").string();
  InstallLibrary(VELMORANT_FAKE_STEAM);
  Fake<void (*)()>("FakeSteam_Reset")();
  // The items have to exist before the start, because start-up itself scans them. StartWithFake
  // would be too late for that.
  auto add = Fake<void (*)(uint64_t, const char*, uint32_t, bool)>("FakeSteam_AddInstalledItem");
  add(11, folder.c_str(), 0, true);
  // A legacy item names a file instead of a folder, so the folder around it, workshop/12, is what
  // gets whitelisted. Item 13 is added with false and is not counted, hence 2 below and not 3.
  add(12, legacyFile.c_str(), steam::kItemLegacy, true);
  add(13, (folder + "/sub").c_str(), 0, false);
  Steam_InitWithAppId(480);
  Steam_RegisterFunctions();
  EXPECT_TRUE(Has(debug.text, "Found 2 subscribed items\n"));
  // The added slash matters for a prefix match: without it the folder of item 11 would also cover
  // one named 110.
  EXPECT_TRUE(Has(debug.text, "Adding Workshop Item to whitelist: " + folder + "/\n"));
  EXPECT_TRUE(
      Has(debug.text, "Adding Workshop Item to whitelist: " + (area.root / "workshop" / "12").string() + "/\n"));
  EXPECT_TRUE(LoadSave_WhitelistFindPrefix(Whitelist::Save, folder + "/x.dat"));

  auto broadcast = Fake<void (*)(int32_t, const void*, int32_t)>("FakeSteam_Broadcast");
  // The app id comes first in this structure and the item second, the reverse of ItemSubscribed
  // and ItemUnsubscribed. Swapping them would still compile.
  steam::ItemInstalled other{999, 13};
  broadcast(steam::ItemInstalled::kId, &other, sizeof other);
  Steam_Update();
  EXPECT_TRUE(Events().empty());
  debug.text.clear();
  steam::ItemInstalled mine{480, 13};
  broadcast(steam::ItemInstalled::kId, &mine, sizeof mine);
  Steam_Update();
  EXPECT_EQ(debug.text, "SteamUGC - an item was installed (d)\n");  // already under a whitelisted folder
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].at("event_type"), "ugc_item_installed");
  EXPECT_EQ(Events()[0].at("published_file_id"), "i64:13");
  // The whitelist outlives the test, so it is emptied to keep these folders out of later ones.
  LoadSave_WhitelistClear();
}

TEST_F(SteamTest, WorkshopQueriesDetailsProgressAndDownloads) {
  StartWithFake();
  Fake<void (*)(uint32_t)>("FakeSteam_SetQueryResults")(3);
  RValue query = Invoke("steam_ugc_create_query_all", {N(0), N(0), N(1)});
  ASSERT_EQ(Show(query), "i64:77");
  Real("steam_ugc_send_query", {query});
  Real("steam_ugc_request_item_details", {I64(31), N(0)});
  Steam_Update();
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].at("num_results"), "3");
  EXPECT_EQ(events[0].at("total_matching"), "13");
  // The query handle is given back to the library once its results have been turned into the
  // event.
  EXPECT_TRUE(Has(FakeLog(), "release 77\n"));
  // The event carries the index of a list, and each list element is in turn the index of a map
  // describing one item. The assertions stop the test before a missing list could be dereferenced.
  const int32_t list = std::stoi(events[0].at("results_list"));
  CDS_List* results = DsLists().Get(list);
  ASSERT_NE(results, nullptr);
  ASSERT_EQ(results->Size(), 3);
  const EventPairs item = PairsOf(static_cast<int32_t>(results->GetValue(2)->real));
  EXPECT_EQ(item.size(), 27u);
  EXPECT_EQ(item.at("title"), "item 2");
  // 2147483648 is one more than a signed 32-bit integer can hold, so the vote count must stay
  // unsigned all the way into the map.
  EXPECT_EQ(item.at("votes_up"), "2147483648");
  EXPECT_EQ(item.at("account_id_owner"), "66");
  EXPECT_EQ(events[1].at("event_type"), "ugc_item_details");
  EXPECT_EQ(events[1].size(), 30u + 1);  // 30 keys and the subtype

  const int32_t map = DsMapCreate();
  // A status outside the known names must become "unknown" rather than index past their table.
  Fake<void (*)(int32_t)>("FakeSteam_SetUpdateStatus")(7);
  EXPECT_EQ(Real("steam_ugc_get_item_update_progress", {I64(1), N(map)}), 1);
  EXPECT_EQ(PairsOf(map).at("status_string"), "unknown");
  // Without a usable map the call still succeeds; there is simply nowhere to put the details.
  EXPECT_EQ(Real("steam_ugc_get_item_update_progress", {I64(1), N(-1)}), 1);

  Real("steam_ugc_download", {I64(66), S("mods/level.dat")});
  Steam_Update();
  // The library is given the full path inside the save area, while the event repeats the relative
  // path the script passed.
  EXPECT_TRUE(Has(FakeLog(), "download to " + (area.root / "save").string() + "/mods/level.dat\n"));
  EXPECT_EQ(Events().back().at("dest_filename"), "mods/level.dat");
  EXPECT_EQ(Events().back().at("ugc_handle"), "i64:66");
  // A destination that leaves the save area is refused and never answered.
  const size_t before = Events().size();
  Real("steam_ugc_download", {I64(67), S("../../outside.dat")});
  Steam_Update();
  EXPECT_EQ(Events().size(), before);
  EXPECT_FALSE(Has(FakeLog(), "outside.dat"));
}

// An array value whose first row holds the given elements.
RValue Row(std::vector<RValue> elements) {
  RValue v;
  v.kind = KIND_ARRAY;
  v.flags = 0;
  v.arr = RefArray_Create(&v);
  for (size_t i = 0; i < elements.size(); ++i) {
    RefArray_SetElement(&v, &elements[i], static_cast<int32_t>(i));
    // Row releases every element it was handed, so callers pass freshly made values and must not
    // use them afterwards.
    RValue_Release(&elements[i]);
  }
  return v;
}

TEST_F(SteamTest, ItemTagsTakeOnlyTheTextsOfTheFirstRow) {
  StartWithFake();
  EXPECT_EQ(Real("steam_ugc_set_item_tags", {I64(1), Row({N(1), N(2)})}), 0);
  EXPECT_EQ(Real("steam_ugc_set_item_tags", {I64(1), N(3)}), 0);
  // This has to be checked before the valid call below, since the log is never cleared and would
  // then contain a tags line.
  EXPECT_FALSE(Has(FakeLog(), "tags"));
  // The number between the two texts is skipped without failing the call, so "a" and "b" are sent.
  // A row with no text at all, or a value that is no array, is refused with 0.
  EXPECT_EQ(Real("steam_ugc_set_item_tags", {I64(1), Row({S("a"), N(3), S("b")})}), 1);
  EXPECT_TRUE(Has(FakeLog(), "tags a b\n"));
}

TEST_F(SteamTest, SubscriptionBroadcastsForThisAppBecomeEvents) {
  StartWithFake();
  auto broadcast = Fake<void (*)(int32_t, const void*, int32_t)>("FakeSteam_Broadcast");
  // The id needs 33 bits: 0x1FFFFFFFF is 8589934591. Its low 32 bits are all ones, which the log
  // prints as -1, while the event must keep the full value.
  steam::ItemSubscribed sub{0x1FFFFFFFFull, 480};
  steam::ItemUnsubscribed other{5, 481};
  broadcast(steam::ItemSubscribed::kId, &sub, sizeof sub);
  broadcast(steam::ItemUnsubscribed::kId, &other, sizeof other);
  Steam_Update();
  EXPECT_TRUE(Has(debug.text, "Steam UGC - an item was subscribed (-1)\n"));
  EXPECT_FALSE(Has(debug.text, "unsubscribed"));
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  // Comparing the whole set of pairs also proves that the event has no further keys.
  EXPECT_EQ(events[0],
            (EventPairs{
                {"event_type", "ugc_item_subscribed"}, {"published_file_id", "i64:8589934591"}, {"<subtype>", "69"}}));
}

TEST_F(SteamTest, AFailedShareCancelsThePublish) {
  StartWithFake();
  Real("steam_file_write", {S("level.dat"), S("x"), N(1)});
  Real("steam_file_write", {S("shot.png"), S("y"), N(1)});
  // Only the first share fails, the one for level.dat; the preview's share then succeeds. Both
  // outcomes are logged in that order, and one failure is enough to keep the publish from being
  // sent.
  Fake<void (*)()>("FakeSteam_FailNextCall")();
  EXPECT_EQ(Real("steam_publish_workshop_file", {S("level.dat"), S("shot.png"), S("T"), S("D")}), 1);
  Steam_Update();
  EXPECT_TRUE(Has(debug.text, "File share failed: IO Failure\nFile share success\n")) << debug.text;
  EXPECT_FALSE(Has(FakeLog(), "publish "));
  // The publish is over: a new one may start.
  EXPECT_EQ(Real("steam_publish_workshop_file", {S("level.dat"), S(""), S("T"), S("D")}), 1);
}

}  // namespace
