// LAN discovery: message 94 broadcast to a port (the browser covers every game
// port), and the search for this copy's own local address by a broadcast to
// itself.
#include "game/net_core/asked.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"

namespace game {

using namespace net;

namespace {

constexpr int kAddressTokenType = 3;
constexpr int kUdp = 1;
constexpr int kBufferFixed = 0;
constexpr int32_t kLocalIpFirstPort = 6510;
constexpr int32_t kLocalIpAttempts = 11;
constexpr int32_t kLocalIpProbeSize = 32;

}  // namespace

namespace net {

void BroadcastAddressToken(const Value& socket, const Value& port, const Value& token) {
  Value buffer = Global(g::buffer);
  Seek(buffer);
  Write(buffer, kU8, kAddressTokenType);
  Write(buffer, kString, token);
  Call(bi::network_send_broadcast, socket, port, buffer, Tell(buffer));
}

bool IsAddressTokenEcho(const Value& buffer, const Value& token) {
  if (!(Call(bi::buffer_get_size, buffer) > 1)) return false;
  Call(bi::buffer_seek, buffer, 0, 0);
  if (!Same(Call(bi::buffer_read, buffer, kU8), kAddressTokenType)) return false;
  const Value echoed = Call(bi::buffer_read, buffer, kString);
  return echoed.IsString() && echoed.Text() == token.Text();
}

}  // namespace net

// (port): the LAN discovery message 94 with the port to answer on, 5 bytes.
GAME_SCRIPT(Net_Cast) {
  const Value buffer = Global(g::buffer);
  if (!WriteToHost(buffer, from_client::LanDiscovery{.port = Whole(Global(g::client_port))})) return {};
  Call(bi::network_send_broadcast, Global(g::udp_socket), args[0], buffer, Tell(buffer));
  if (args[0].IsNumber()) NoteBroadcastAsked(args[0].Int(), CurrentTime());
  return {};
}

// Listens on the first free port of 6510..6520 and broadcasts 32 zero bytes
// to it; the networking event of the arriving datagram carries this copy's
// local address. The sending socket and buffer are released at once; the
// listening server's id is the result (-1 when no port opened), for the
// caller to destroy once it has read the address.
GAME_SCRIPT(Net_Get_Local_ip) {
  Value server = -1;
  int32_t port = kLocalIpFirstPort;
  for (int32_t attempt = 0; attempt < kLocalIpAttempts && server < 0; ++attempt) {
    port = kLocalIpFirstPort + attempt;
    server = Call(bi::network_create_server, kUdp, port, 5);
  }
  if (server < 0) return -1;
  Value socket = Call(bi::network_create_socket, kUdp);
  Value buffer = Call(bi::buffer_create, kLocalIpProbeSize, kBufferFixed, 1);
  Call(bi::buffer_fill, buffer, 0, kBool, 0, kLocalIpProbeSize);
  Call(bi::network_send_broadcast, socket, port, buffer, kLocalIpProbeSize);
  Call(bi::buffer_delete, buffer);
  Call(bi::network_destroy, socket);
  return server;
}

}  // namespace game
