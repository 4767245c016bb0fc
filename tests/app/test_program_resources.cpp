// Resources made while the game runs, in the program: every kind appends new
// resources at the end of its list and a deleted resource's index names
// nothing for good; an image asked for by web address (sprite_add,
// background_add) comes in asynchronously, from a small HTTP server on
// 127.0.0.1: the new index is the result at once, the resource stays empty
// until the data arrives, and the Image Loaded event (Other 60) then tells the
// game the address, the index, the HTTP status and whether data came.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runner/app/resource_group.h"
#include "runner/data/ds.h"
#include "runner/draw/sprite.h"
#include "runner/gfx/image_decode.h"
#include "tests/support/capture_console.h"
#include "tests/support/program_test.h"

namespace {

// Serves one fixed body to every GET on 127.0.0.1 until it goes.
class OneFileServer {
 public:
  explicit OneFileServer(std::string body) : body_(std::move(body)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1";
      return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~OneFileServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void Serve() {
    while (!stop_) {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char chunk[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        request.append(chunk, static_cast<size_t>(n));
      }
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                "\r\nConnection: close\r\n\r\n" + body_;
      for (size_t sent = 0; sent < reply.size();) {
        const ssize_t n = ::send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(c);
    }
  }
  std::string body_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A strip of three 8 x 8 frames as PNG data.
std::string StripPng() {
  std::vector<uint8_t> pixels(24 * 8 * 4, 0xFF), png;
  EXPECT_TRUE(PNG_Encode(pixels.data(), 24, 8, png));
  return std::string(png.begin(), png.end());
}

// What the Image Loaded events told the game, in the order they came.
struct ImageLoaded {
  std::string filename;
  double id = -1, httpStatus = -1, status = -2;
};
std::vector<ImageLoaded> g_loaded;

const RValue* MapValue(CDS_Map* map, const char* key) {
  RValue k = MakeUndefined();
  RValue_SetString(&k, key);
  const RValue* v = map->Find(&k);
  RValue_Release(&k);
  return v;
}
double MapReal(CDS_Map* map, const char* key) {
  const RValue* v = MapValue(map, key);
  return v && v->Kind() == KIND_REAL ? v->real : -12345;
}

void ImageLoadedEvent(CInstance* self, CInstance*) {
  CDS_Map* map = DsGetMap(static_cast<int32_t>(ReadBuiltin("async_load", self)));
  ASSERT_NE(map, nullptr) << "async_load names no map";
  ImageLoaded e;
  const RValue* filename = MapValue(map, "filename");
  e.filename = filename && RValue_GetText(filename) ? RValue_GetText(filename) : "";
  e.id = MapReal(map, "id");
  e.httpStatus = MapReal(map, "http_status");
  e.status = MapReal(map, "status");
  g_loaded.push_back(e);
}
ScriptLink g_scripts[] = {{"ksc_Object_obj_loader_Other_60", nullptr, ImageLoadedEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

package::Game LoaderGame() {
  package::Game game = programrun::NamedGame("resources");
  programrun::AddSquareSprite(game, "spr_square", 8);
  package::Object object;
  object.name = "obj_loader";
  object.events[package::kEvOther] = {package::Event{60, 0}};
  game.objects = {object};
  package::Room room;
  room.name = "rm_resources";
  room.instances = {package::InstanceDef{0, 0, 0, kFirstInstanceId + 1}};
  game.rooms = {room};
  return game;
}

using ProgramResources = ProgramTest;

TEST_F(ProgramResources, NewResourcesGoAtTheEndAndADeletedIndexStaysEmpty) {
  StartProgram(LoaderGame(), &g_descriptor);
  CInstance* self = Instance_Find(kFirstInstanceId + 1);
  ASSERT_NE(self, nullptr);
  struct Kind {
    const char* make;
    std::vector<double> arguments;
    const char* remove;
    const char* exists;
  } kinds[] = {
      {"background_create_colour", {8, 8, 0}, "background_delete", "background_exists"},
      {"sprite_duplicate", {0}, "sprite_delete", "sprite_exists"},
      {"font_add_sprite", {0, 65, 0, 0}, "font_delete", "font_exists"},
      {"path_add", {}, "path_delete", "path_exists"},
      {"timeline_add", {}, "timeline_delete", "timeline_exists"},
      {"object_add", {}, "object_delete", "object_exists"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.make);
    const double a = CallBuiltinWith(k.make, k.arguments, self);
    const double b = CallBuiltinWith(k.make, k.arguments, self);
    const double c = CallBuiltinWith(k.make, k.arguments, self);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    EXPECT_EQ(CallBuiltin(k.remove, {b}, self), 1);
    EXPECT_EQ(CallBuiltinWith(k.make, k.arguments, self), c + 1) << "the deleted index is not given again";
    EXPECT_EQ(CallBuiltin(k.exists, {b}, self), 0);
  }
  // Rooms are added and duplicated at the end too (no built-in deletes one).
  const double r = CallBuiltin("room_add", {}, self);
  EXPECT_EQ(CallBuiltin("room_duplicate", {0}, self), r + 1);
  EXPECT_EQ(CallBuiltin("room_add", {}, self), r + 2);
}

// Ticks the program until `done` holds; false when a minute of real time
// passes first (the request then never ended).
template <class Done>
bool TickUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    programrun::Tick();
  }
  return true;
}

// Ticks the program until the first Image Loaded event, with the debug
// console captured into `log` meanwhile.
bool TickUntilAnImageLoads(CaptureConsole* log) {
  tagIConsole* const debug = g_Console.debug;
  g_Console.debug = log;
  const bool ended = TickUntil([] { return !g_loaded.empty(); });
  g_Console.debug = debug;
  return ended;
}

// One argument of a built-in call: a number, or a text.
struct Arg {
  Arg(double n) : number(n) {}  // NOLINT(google-explicit-constructor): a list of mixed arguments reads as a call
  Arg(std::string t) : text(std::move(t)), isText(true) {}  // NOLINT(google-explicit-constructor): as above
  double number = 0;
  std::string text;
  bool isText = false;
};

// Calls built-in `name` as `self` would, through the call bridge; its real
// result (-1 when it gave none).
double CallThroughBridge(CInstance* self, const char* name, const std::vector<Arg>& given) {
  std::vector<RValue> args(given.size());
  std::vector<RValue*> pointers;
  for (size_t i = 0; i < given.size(); ++i) {
    if (given[i].isText) RValue_InitString(&args[i], given[i].text.c_str());
    else args[i] = MakeReal(given[i].number);
    pointers.push_back(&args[i]);
  }
  int32_t id = -1;
  EXPECT_TRUE(Function_Find(name, &id)) << name;
  RValue result = MakeUndefined();
  if (id >= 0) VXCallBuiltin(self, self, &result, static_cast<int>(args.size()), id, pointers.data());
  EXPECT_EQ(result.Kind(), KIND_REAL) << name;
  const double real = result.Kind() == KIND_REAL ? result.real : -1;
  RValue_Release(&result);
  for (RValue& a : args) RValue_Release(&a);
  return real;
}

TEST_F(ProgramResources, AnImageByAddressComesInAsynchronouslyWithItsEvent) {
  g_loaded.clear();
  OneFileServer server(StripPng());
  StartProgram(LoaderGame(), &g_descriptor);
  CInstance* self = Instance_Find(kFirstInstanceId + 1);
  ASSERT_NE(self, nullptr);
  const std::string url = server.Url("/strip.png");
  const double sprite = CallThroughBridge(self, "sprite_add", {url, 3, 0, 0, 1, 2});
  EXPECT_EQ(sprite, 1) << "the new index, at the end of the list, at once";
  EXPECT_EQ(CallBuiltin("sprite_exists", {sprite}, self), 1);
  EXPECT_EQ(CallBuiltin("sprite_get_number", {sprite}, self), 0) << "no image until the data arrives";

  ASSERT_TRUE(TickUntil([] { return !g_loaded.empty(); })) << "no Image Loaded event";
  ASSERT_EQ(g_loaded.size(), 1u);
  EXPECT_EQ(g_loaded[0].filename, url);
  EXPECT_EQ(g_loaded[0].id, sprite);
  EXPECT_EQ(g_loaded[0].httpStatus, 200);
  EXPECT_EQ(g_loaded[0].status, 0);
  EXPECT_EQ(CallBuiltin("sprite_get_number", {sprite}, self), 3);
  EXPECT_EQ(CallBuiltin("sprite_get_width", {sprite}, self), 8);
  EXPECT_EQ(CallBuiltin("sprite_get_xoffset", {sprite}, self), 1);
  EXPECT_EQ(CallBuiltin("sprite_get_yoffset", {sprite}, self), 2);
  const CSprite* added = Sprite_Data(static_cast<int32_t>(sprite));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->name, "__newsprite1") << "the data fills the sprite, which keeps its name";
  EXPECT_EQ(added->index, 1);

  // A package sprite replaced by address: 0 at once, and the sprite keeps
  // the name it is found by when the data arrives.
  EXPECT_EQ(CallThroughBridge(self, "sprite_replace", {0, url, 3, 0, 0, 0, 0}), 0) << "an address loads later";
  ASSERT_TRUE(TickUntil([] { return g_loaded.size() >= 2; })) << "no Image Loaded event for the replace";
  EXPECT_EQ(g_loaded[1].id, 0);
  EXPECT_EQ(CallBuiltin("sprite_get_number", {0}, self), 3);
  const CSprite* square = Sprite_Data(0);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->name, "spr_square");
  EXPECT_EQ(square->index, 0);
  EXPECT_EQ(Asset_GetIndex("spr_square"), 0);
}

TEST_F(ProgramResources, DataThatIsNoImageLeavesTheResourceEmptyAndStillEndsInTheEvent) {
  g_loaded.clear();
  OneFileServer server("this is no image");
  StartProgram(LoaderGame(), &g_descriptor);
  CInstance* self = Instance_Find(kFirstInstanceId + 1);
  ASSERT_NE(self, nullptr);
  const std::string url = server.Url("/junk");
  const double background = CallThroughBridge(self, "background_add", {url, 0, 0});
  EXPECT_EQ(CallBuiltin("background_exists", {background}, self), 1);

  CaptureConsole log;
  ASSERT_TRUE(TickUntilAnImageLoads(&log)) << "no Image Loaded event";
  EXPECT_EQ(g_loaded[0].id, background);
  EXPECT_EQ(g_loaded[0].httpStatus, 200);
  EXPECT_EQ(g_loaded[0].status, 0) << "data came";
  EXPECT_EQ(CallBuiltin("background_get_width", {background}, self), 0) << "the background stays empty";
  EXPECT_TRUE(log.Has("Failed to decode data in Sprite_Add " + url + "\n")) << log.text;
}

// A reply without data: nothing to decode, the event's status is -1 and the
// sprite stays empty.
TEST_F(ProgramResources, AReplyWithoutDataEndsInTheEventWithStatusMinusOne) {
  g_loaded.clear();
  OneFileServer server("");
  StartProgram(LoaderGame(), &g_descriptor);
  CInstance* self = Instance_Find(kFirstInstanceId + 1);
  ASSERT_NE(self, nullptr);
  const std::string url = server.Url("/empty.png");
  const double sprite = CallThroughBridge(self, "sprite_add", {url, 1, 0, 0, 0, 0});

  CaptureConsole log;
  ASSERT_TRUE(TickUntilAnImageLoads(&log)) << "no Image Loaded event";
  EXPECT_EQ(g_loaded[0].id, sprite);
  EXPECT_EQ(g_loaded[0].httpStatus, 200);
  EXPECT_EQ(g_loaded[0].status, -1) << "no data came";
  EXPECT_EQ(CallBuiltin("sprite_exists", {sprite}, self), 1);
  EXPECT_EQ(CallBuiltin("sprite_get_number", {sprite}, self), 0) << "the sprite stays empty";
  EXPECT_TRUE(log.Has("Failed to decode data in Sprite_Add " + url + "\n")) << log.text;
}

// A reported error is what error_last reads, and error_occurred turns 1.
TEST_F(ProgramResources, AReportedErrorIsReadByErrorLastAndErrorOccurred) {
  StartProgram(LoaderGame(), &g_descriptor);
  CInstance* self = Instance_Find(kFirstInstanceId + 1);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(ReadBuiltin("error_occurred", self), 0);
  EXPECT_EQ(CallBuiltin("background_delete", {99}, self), 0);
  EXPECT_EQ(ReadBuiltin("error_occurred", self), 1);
  RValue last = MakeUndefined();
  ASSERT_TRUE(Variable_GetValue_Direct(self, Variable_BuiltIn_Find("error_last"), ARRAY_INDEX_NONE, &last));
  ASSERT_EQ(last.Kind(), KIND_STRING);
  EXPECT_NE(std::string(RValue_GetText(&last)).find("Trying to delete non-existing background."), std::string::npos);
  RValue_Release(&last);
}

}  // namespace
