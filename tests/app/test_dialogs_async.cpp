#include <string>
#include <thread>
#include <vector>

#include "tests/shell/builtin_call.h"
#include "platform/devices.h"
#include "runner/data/ds.h"
#include "runner/net/net.h"
#include "runner/app/dialogs_async.h"
#include "runner/input/io.h"
#include "runner/app/interaction_group.h"
#include "runner/core/graphics_interface.h"

namespace {

// Answers in the order asked and records what was shown.
class ScriptedDialogs : public platform::Dialogs {
 public:
  std::vector<std::string> shown;
  bool yes = true;
  void Message(const std::string&, const std::string& text) override { shown.push_back("message:" + text); }
  bool Question(const std::string&, const std::string& text) override {
    shown.push_back("question:" + text);
    return yes;
  }
  bool Input(const std::string&, const std::string& prompt, const std::string&, std::string& out) override {
    shown.push_back("input:" + prompt);
    out = "42abc";
    return true;
  }
  bool Login(const std::string&, const std::string&, std::string& user, std::string& password) override {
    user = "abc";
    password = "pw";
    return true;
  }
  bool OpenFile(const std::string&, const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
  bool SaveFile(const std::string&, const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
};

struct Event {
  int32_t subtype;
  double id;
  std::string result;
  double status;
  std::string username;
};
std::vector<Event> g_events;

std::string MapText(CDS_Map* map, const char* key) {
  RValue k = MakeUndefined();
  RValue_SetString(&k, key);
  RValue* v = map->Find(&k);
  RValue_Release(&k);
  const char* t = v ? RValue_GetText(v) : nullptr;
  return t ? t : "";
}
double MapReal(CDS_Map* map, const char* key) {
  RValue k = MakeUndefined();
  RValue_SetString(&k, key);
  RValue* v = map->Find(&k);
  RValue_Release(&k);
  return v && v->Kind() == KIND_REAL ? v->real : -999;
}

void RecordEvent(int32_t subtype, bool) {
  CDS_Map* map = DsGetMap(Async_GetLoad());
  ASSERT_NE(map, nullptr);
  g_events.push_back(
      {subtype, MapReal(map, "id"), MapText(map, "result"), MapReal(map, "status"), MapText(map, "username")});
}

class AsyncDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Function_Count() == 0) Function_Interaction_Init();
    platform::SetDialogs(&dialogs);
    NetHooks hooks;
    hooks.runAsyncEvent = RecordEvent;
    Net_SetHooks(hooks);
    g_events.clear();
  }
  void TearDown() override {
    Dialogs_Shutdown();
    Async_Clear();
    Net_SetHooks(NetHooks{});
    platform::SetDialogs(nullptr);
  }
  // Runs asynchronous stages until `count` events have run (the answers come
  // from worker threads).
  void RunUntil(size_t count) {
    for (int i = 0; i < 500 && g_events.size() < count; ++i) {
      HandleAsyncEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ScriptedDialogs dialogs;
};

}  // namespace

TEST_F(AsyncDialogTest, QuestionsAreShownOneAtATimeInAskingOrder) {
  double first = Call("show_question_async", {S("one?")}).Real();
  double second = Call("show_question_async", {S("two?")}).Real();
  EXPECT_LT(first, second);
  // Dialog records carry the kind word 1 in the request list.
  int dialogRecords = 0;
  for (HTTP_REQ_CONTEXT* r = Async_Head(); r; r = r->next, ++dialogRecords) EXPECT_EQ(r->kind, 1) << r->id;
  EXPECT_EQ(dialogRecords, 2);
  RunUntil(1);
  ASSERT_GE(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].id, first);
  RunUntil(2);
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[1].id, second);
  EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"question:one?", "question:two?"}));
  EXPECT_EQ(g_events[0].subtype, kAsyncEventDialog);
  EXPECT_EQ(g_events[0].result, "1");
  EXPECT_EQ(g_events[0].status, 1);
}

TEST_F(AsyncDialogTest, InputAndLoginReplies) {
  static int prepared;
  prepared = 0;
  const GraphicsInterface saved = Graphics();
  GraphicsInterface graphics = saved;
  graphics.life.prepareForDialog = [] { ++prepared; };
  Graphics_Install(graphics);
  Call("get_integer_async", {S("How many?"), N(3)});
  Call("get_login_async", {S(""), S("")});
  Call("show_message_async", {S("a#b")});
  EXPECT_EQ(prepared, 3);  // each asks for the window before its request is made
  Graphics_Install(saved);
  RunUntil(3);
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events[0].result, "42abc");
  EXPECT_EQ(g_events[1].username, "abc");
  EXPECT_EQ(g_events[1].status, 4);  // the user name's length plus one
  EXPECT_EQ(g_events[2].status, 1);
  EXPECT_EQ(dialogs.shown.back(), "message:a\rb");
}
