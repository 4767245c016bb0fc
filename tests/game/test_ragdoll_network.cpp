// What the death and scenery code says over the network. The ragdoll
// copies' pose: the owner client reads its ragdoll and sends it to the host
// (118), the host sends every copy's pose to the clients (144), each over a
// real loopback socket and through the real receive handlers, one copy of
// the game after the other. The signpost's message from the web site.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "game/client_messages/scripts.h"
#include "game/common/resources.h"
#include "game/death/scripts.h"
#include "game/host_messages/scripts.h"
#include "game/match/scripts.h"
#include "game/net_core/scripts.h"
#include "game/ragdoll_effects/scripts.h"
#include "game/scenery/scripts.h"
#include "game/player_registry/scripts.h"
#include "net_fixture.h"
#include "runner/net/async_requests.h"
#include "runner/net/http.h"
#include "runner/net/net_hooks.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

constexpr int kHost = 54321;
constexpr int kA = 11111;
constexpr int kB = 22222;
constexpr int kDeath = 9;

class RagdollCopies : public NetTest {
 protected:
  // Hands a datagram to the receive handler of `controller` as the
  // networking event does: the host's or a client's.
  void Deliver(CInstance* controller, bool host, const Bytes& bytes, uint16_t port) {
    const Value socket = Of(controller, v::iudp).Get();
    if (host) {
      DeliverDatagram(controller, Server_Messages, bytes, socket, port);
    } else {
      DeliverDatagram(controller, Client_Messages, bytes, socket, port);
    }
  }
  // This copy of the game: its number, its role and the registry rows.
  void Become(int computer, bool host, std::initializer_list<std::pair<int, uint16_t>> rows) {
    Global(g::computer_name) = computer;
    Global(g::iamserver) = host ? 1 : 0;
    Global(g::host_ip) = "127.0.0.1";
    Global(g::host_port) = hostSink.port();
    Global(g::connected) = 1;
    Run(Client_Lists);
    for (const auto& [number, port] : rows) {
      Run(Add_Client_To_List, {number, "127.0.0.1", port, "p", 40, 0, 0, 0, 0, 0, 0, 3, 0});
    }
  }
  // Removes every instance of the objects (the previous copy's world). The
  // map controller goes without its Destroy event, which would end the
  // previous copy's whole match.
  void Clear(std::initializer_list<int32_t> objects) {
    As(self, [&] {
      for (int32_t o : objects) {
        if (o == obj::obj_init_level) continue;
        With(o, [] { InstanceDestroy(); });
      }
    });
    g_WorldGame.room->RemoveDestroyed();
    if (std::find(objects.begin(), objects.end(), obj::obj_init_level) != objects.end()) {
      while (CInstance* controller = First(obj::obj_init_level)) g_WorldGame.room->DeleteInstance(controller);
    }
  }
  CInstance* First(int32_t object) {
    CInstance* found = nullptr;
    As(self, [&] {
      With(object, [&] {
        if (!found) found = SelfInstance();
      });
    });
    return found;
  }
  // A free copy of the owner's death, drawn once so that its rest pose is
  // set up (a first Draw starts from the rest pose).
  CInstance* RemoteCopy() {
    Run(Mimic_Character, {-1, 1, kDeath, 0, kA, 100, 100, 0, 255});
    CInstance* copy = First(obj::obj_physics_mimic);
    ksc_Object_obj_physics_mimic_Draw_0(copy, copy);
    return copy;
  }
  CInstance* Controller(int computer) {
    CInstance* c = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
    As(c, [computer] {
      Important_Init({});
      Self(v::position_buff) = Call(bi::buffer_create, 16, 1, 1);
      Self(v::fire_buff) = Call(bi::buffer_create, 16, 1, 1);
      Send_Pings_To_All_Setup({});
      Self(v::iudp) = Global(g::udp_socket);
      Self(v::icomputer) = computer;
      Self(v::ihost) = kHost;
      Self(v::kill) = 0;
      Self(v::last_server_contact) = 0;
    });
    return c;
  }

  // The host's step sends its batches; the ragdoll batch (144) among them.
  std::optional<Bytes> RagdollBatch(CInstance* host, UdpSink& sink) {
    As(host, [] { HostStepPackets(); });
    for (Bytes& datagram : sink.Drain()) {
      if (datagram.size() > 6 && datagram[6] == 144) return datagram;
    }
    return std::nullopt;
  }

  UdpSink hostSink, aSink, bSink;
};

// Angles (degrees) of the owner's parts, in the order the pose travels.
constexpr double kAngles[] = {37, -20, 100, 44, -179, 3, 91, -1, 12, 180, 20};
constexpr v::Instance kPoseVars[] = {v::body_angle, v::head_angle, v::arm1_angle, v::arm2_angle,
                                     v::arm3_angle, v::arm4_angle, v::leg1_angle, v::leg2_angle,
                                     v::leg3_angle, v::leg4_angle, v::hat_angle};

TEST_F(RagdollCopies, PoseTravelsFromTheOwnerThroughTheHostToAnotherClient) {
  // Client A: its player dies; the death scene builds the ragdoll and the
  // linked copy, whose Draw reads the parts and sends the pose.
  Become(kA, false, {{kHost, hostSink.port()}, {kA, aSink.port()}});
  CInstance* death = nullptr;
  As(self, [&] { death = InstanceOf(InstanceCreate(300, 260, obj::obj_player_death)); });
  As(death, [] {
    Self(v::my_id) = kA;
    Self(v::facing) = 1;
    Self(v::head) = 0;
    Self(v::col) = 255;
    Self(v::body_x) = 300;
    Self(v::body_y) = 260;
    Self(v::death_id) = kDeath;
    Self(v::player) = -4;
  });
  ksc_Object_obj_player_death_Step_0(death, death);
  const v::Instance parts[] = {v::body,  v::head1, v::arm1,   v::arm2,  v::arm3, v::arm4,
                               v::legs1, v::legs2, v::legs1b, v::legs3, v::hat};
  for (size_t i = 0; i < std::size(parts); ++i) {
    CInstance* part = InstanceOf(Of(death, parts[i]).Get());
    ASSERT_NE(part, nullptr) << i;
    As(part, [&] { SetBuiltin(bv::image_angle, kAngles[i]); });
  }
  As(InstanceOf(Of(death, v::body).Get()), [] {
    SetBuiltin(bv::x, 300.4);
    SetBuiltin(bv::y, 200.6);
  });
  CInstance* owner = First(obj::obj_physics_mimic);
  ASSERT_NE(owner, nullptr);
  ksc_Object_obj_physics_mimic_Draw_0(owner, owner);
  auto pose = hostSink.Receive();
  ASSERT_TRUE(pose.has_value()) << "the owner client sends its pose";
  EXPECT_EQ(pose->size(), 20u) << "header, death, flag, x, y, ten angles and the hat";
  EXPECT_EQ((*pose)[2], 118);

  // The host: its copy of A's death takes the pose, and the host sends the
  // pose of every copy to the clients.
  Clear({obj::obj_player_death, obj::obj_physics_mimic, obj::obj_physics_mimic_bg, obj::obj_body, obj::obj_head,
         obj::obj_hat, obj::obj_arm1, obj::obj_arm2, obj::obj_legs1, obj::obj_legs1b, obj::obj_legs2, obj::obj_legs3});
  Become(kHost, true, {{kHost, hostSink.port()}, {kA, aSink.port()}, {kB, bSink.port()}});
  CInstance* host = Controller(kHost);
  CInstance* hostCopy = RemoteCopy();
  Deliver(host, true, *pose, aSink.port());
  EXPECT_EQ(Of(hostCopy, v::body_x).Get(), Value(300));
  EXPECT_EQ(Of(hostCopy, v::body_y).Get(), Value(201));
  auto batch = RagdollBatch(host, bSink);
  ASSERT_TRUE(batch.has_value()) << "the host sends the poses to client B";
  EXPECT_EQ(batch->size(), 8u + 19u) << "header and count, one record";

  // Client B: its copy of A's death shows the owner's pose, each angle in
  // steps of two degrees (halves of a step round to even: 37 arrives as 36).
  Clear({obj::obj_physics_mimic, obj::obj_physics_mimic_bg, obj::obj_init_level});
  Become(kB, false, {{kHost, hostSink.port()}, {kB, bSink.port()}});
  CInstance* client = Controller(kB);
  CInstance* copy = RemoteCopy();
  Deliver(client, false, *batch, hostSink.port());
  EXPECT_EQ(Of(copy, v::body_x).Get(), Value(300));
  EXPECT_EQ(Of(copy, v::body_y).Get(), Value(201));
  for (size_t i = 0; i < std::size(kPoseVars); ++i) {
    EXPECT_EQ(Of(copy, kPoseVars[i]).Get().Real(), 2 * std::nearbyint(kAngles[i] * 0.5)) << i;
  }

  // A batch cut inside its record changes nothing.
  Bytes cut(batch->begin(), batch->end() - 1);
  cut[5] = 1;  // a new packet number
  Of(copy, v::body_x) = 5;
  Deliver(client, false, cut, hostSink.port());
  EXPECT_EQ(Of(copy, v::body_x).Get(), Value(5));
}

// A blown-apart body travels as a short record and ends the copy with a
// burst of bones on the receiving client.
TEST_F(RagdollCopies, BlownApartCopyEndsOnTheClients) {
  Become(kHost, true, {{kHost, hostSink.port()}, {kB, bSink.port()}});
  CInstance* host = Controller(kHost);
  CInstance* hostCopy = RemoteCopy();
  Of(hostCopy, v::obliterate) = 1;
  auto batch = RagdollBatch(host, bSink);
  ASSERT_TRUE(batch.has_value());
  EXPECT_EQ(batch->size(), 8u + 8u);
  EXPECT_EQ(Of(hostCopy, v::done_obliterate).Get(), Value(1));

  Clear({obj::obj_physics_mimic, obj::obj_physics_mimic_bg, obj::obj_init_level});
  Become(kB, false, {{kHost, hostSink.port()}, {kB, bSink.port()}});
  CInstance* client = Controller(kB);
  CInstance* bones = nullptr;
  As(self, [&] { bones = InstanceOf(InstanceCreate(0, 0, obj::obj_bones_fly)); });
  CInstance* copy = RemoteCopy();
  Deliver(client, false, *batch, hostSink.port());
  EXPECT_EQ(Of(copy, v::done_obliterate).Get(), Value(1));
  ksc_Object_obj_physics_mimic_Draw_0(copy, copy);
  EXPECT_EQ(First(obj::obj_physics_mimic), nullptr);
  EXPECT_EQ(ListSize(Of(bones, v::list_limb_sprite)), 11);
}

// ---- the signpost ----

// The signs made by the test, which the runner's HTTP events reach as a
// room's instances would.
std::vector<CInstance*> g_signs;

void SignsTakeTheEvent(int32_t subtype, bool) {
  if (subtype != 62) return;
  for (CInstance* sign : std::vector<CInstance*>(g_signs)) ksc_Object_obj_signpost_Other_62(sign, sign);
}

class Signpost : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    g_signs.clear();
    saved_ = Net_Hooks();
    NetHooks hooks = saved_;
    hooks.runAsyncEvent = SignsTakeTheEvent;
    Net_SetHooks(hooks);
  }
  void TearDown() override {
    HTTP_Shutdown();
    Net_SetHooks(saved_);
    g_signs.clear();
    NetTest::TearDown();
  }
  CInstance* NewSign() {
    CInstance* sign = nullptr;
    As(self, [&] { sign = InstanceOf(InstanceCreate(100, 200, obj::obj_signpost)); });
    g_signs.push_back(sign);
    return sign;
  }
  NetHooks saved_;
  // Lets the runner finish its requests and hand their results to the game
  // until `done`, for at most five seconds.
  template <typename F>
  bool PollUntil(F done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      HTTP_Poll();
      HandleAsyncEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
};

TEST_F(Signpost, AsksTheSiteAndShowsOnlyAWellFormedAnswer) {
  HttpStandIn site("111-");
  Global(g::website) = site.base();
  Global(g::web_signpost) = "/signpost/request_signpost_text.php";
  CInstance* sign = NewSign();
  auto target = site.Request(0);
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(*target, "TLS") << "the site is asked over https first";
  EXPECT_EQ(Of(sign, v::new_text).Get(), Value("Velmorant!"));
  const Value request = Of(sign, v::text_request).Get();
  struct Reply {
    Value id, status;
    const char* body;
    const char* shown;
  };
  const Reply replies[] = {
      {request, 0, "111-", "Velmorant!"},                       // the prefix alone
      {request, 0, "0", "Velmorant!"},                          // the site's "nothing"
      {request, 0, "222-Hello", "Velmorant!"},                  // another form
      {request, -1, "111-Failed", "Velmorant!"},                // the request failed
      {request + 1, 0, "111-Other", "Velmorant!"},              // another sign's answer
      {request, 0, " \n111-Snow 111-ball!", "Snow 111-ball!"},  // leading blanks go, the rest stays
  };
  for (const Reply& r : replies) {
    SCOPED_TRACE(r.body);
    HttpEvent(r.id, r.status, r.body);
    ksc_Object_obj_signpost_Other_62(sign, sign);
    Async_SetLoad(-1);
    EXPECT_EQ(Of(sign, v::new_text).Get(), Value(r.shown));
  }
}

// A site given with an http address that answers nothing over https (the
// stand-in speaks plain http and hangs up on a TLS greeting) is asked over
// http once, and its message shows; a site given with an https address is
// never asked the plain way.
TEST_F(Signpost, AsksOverHttpsFirstAndOverHttpOnlyWhenNothingAnswersThere) {
  HttpStandIn site("111-Snow on the wire");
  Global(g::website) = site.base();
  Global(g::web_signpost) = "/signpost/request_signpost_text.php";
  CInstance* sign = NewSign();
  ASSERT_TRUE(PollUntil([&] { return Of(sign, v::new_text).Get() == Value("Snow on the wire"); }));
  EXPECT_EQ(site.Request(0), "TLS");
  EXPECT_EQ(site.Request(1), "/signpost/request_signpost_text.php?full=0");
  EXPECT_EQ(site.Count(), 2u);

  Global(g::website) = "https" + site.base().substr(4);
  CInstance* secure = NewSign();
  ASSERT_EQ(site.Request(2), "TLS");
  ASSERT_TRUE(PollUntil([] { return Async_Head() == nullptr; }));
  EXPECT_EQ(site.Count(), 3u);
  EXPECT_EQ(Of(secure, v::new_text).Get(), Value("Velmorant!"));
}

}  // namespace
}  // namespace gametest
