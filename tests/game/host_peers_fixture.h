// The host's side of a match with peers: the map controller of the host with
// its reliable queue and hole-punch list, and three registered rows whose
// addresses are loopback sinks (the host itself and two clients), so what
// the host sends to a peer can be read back from that peer's sink.
#pragma once

#include "game/host_messages/scripts.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "net_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {

class HostPeersTest : public NetTest {
 public:
  static constexpr int kHost = 54321;
  static constexpr int kA = 11111;
  static constexpr int kB = 22222;

 protected:
  void SetUp() override {
    NetTest::SetUp();
    Global(g::computer_name) = kHost;
    Global(g::game_version) = "1.0";
    Run(Client_Lists);
    controller = g_WorldGame.room->AddInstance(0, 0, velmorant::res::object::obj_init_level);
    As(controller, [] {
      Important_Init({});
      Hole_Punch_Create({});
      Self(v::iudp) = Global(g::udp_socket);
      Self(v::icomputer) = kHost;
      Self(v::icl_comp_name) = Global(g::cl_comp_name);
    });
    AddRow(kHost, host);
    AddRow(kA, a);
    AddRow(kB, b);
  }
  void AddRow(int computer, const UdpSink& sink, const char* name = "p") {
    Run(Add_Client_To_List, {computer, "127.0.0.1", sink.port(), name, 40, 0, 0, 0, 0, 0, 0, 3, 0});
  }
  // Hands a datagram to the host's handler as the networking event does.
  void Deliver(const Bytes& bytes, uint16_t port, const char* ip = "127.0.0.1", int kind = 3, Value socket = Value()) {
    DeliverDatagram(controller, Server_Messages, bytes, socket.IsUndefined() ? Of(controller, v::iudp).Get() : socket,
                    port, ip, kind);
  }

  UdpSink host, a, b;
  CInstance* controller = nullptr;
};

}  // namespace gametest
