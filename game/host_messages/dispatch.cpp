// The host's entry point for every datagram of the game socket: the frame
// filters, the connected-sender test and the three dispatch stages.

#include "assets/resource_ids.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/utilities_registry/scripts.h"

namespace game {

namespace obj = velmorant::res::object;
using namespace net;

namespace host {

namespace {

// Runs the route of the type, if the stage has one.
void Dispatch(std::span<const Route> routes, const Incoming& in) {
  for (const Route& route : routes) {
    if (route.type == in.type) {
      route.handle(in);
      return;
    }
  }
}

// Whether the datagram comes from a registered client at the address and
// port registered for its computer number.
bool FromConnectedClient(const Incoming& in) {
  if (!(Check_Is_Connected_Client({in.sender}) > 0.5)) return false;
  Value row = Get_Client_Position_From_Name({in.sender});
  if (!(row > -1)) return false;
  Value ip = ListGet(Global(g::cl_ip), row);
  Value port = ListGet(Global(g::cl_port), row);
  return ip.IsString() && in.ip.IsString() && ip.Text() == in.ip.Text() && Same(port, in.port);
}

}  // namespace

bool ReadMessage(const Incoming& in, bool reliable, std::vector<Value>* fields) {
  const MessageLayout* layout = FindMessage(in.type, Direction::kClientToHost);
  return layout != nullptr && ReadFields(in.buffer, in.size, *layout, reliable, fields);
}

bool ReadLayout(const Incoming& in, const char* fields, std::vector<Value>* out) {
  MessageLayout layout{in.type, Direction::kClientToHost, Delivery::kPlain, "", fields};
  return ReadFields(in.buffer, in.size, layout, false, out);
}

bool ConfirmReliable(const Incoming& in, const Value& id) {
  return Important_Message_ID_From_Client_Side_Confirm({in.sender, id, in.ip, in.port}) > 0.5;
}

namespace {

// The 16 arguments of a send: the leading ones, the pairs, then zeros.
std::vector<Value> SendArguments(std::initializer_list<Value> leading, std::initializer_list<Pair> pairs) {
  std::vector<Value> list(leading);
  for (const Pair& p : pairs) {
    list.push_back(p.value);
    list.push_back(p.type);
  }
  list.resize(Args::kMax, Value(0));
  return list;
}

// Calls a script with the values as its arguments.
Value CallScript(Value (*script)(Args), std::vector<Value>& values) {
  std::vector<RValue*> raw;
  for (Value& v : values) raw.push_back(v.Raw());
  return script(Args(static_cast<int>(raw.size()), raw.data()));
}

}  // namespace

void ReliableToAll(int type, std::initializer_list<Pair> pairs) {
  std::vector<Value> list = SendArguments({type, kU8}, pairs);
  Value packet = Packet_Number_Create({});
  Value array = CallScript(To_Array, list);
  Important_Message_Create_To_All({packet, kResendMs, kResendTries, array});
}

void ReliableToAllExcept(int type, const Value& excluded, std::initializer_list<Pair> pairs) {
  std::vector<Value> list = SendArguments({type, kU8}, pairs);
  Value packet = Packet_Number_Create({});
  Value array = CallScript(To_Array, list);
  Important_Message_Create_To_All_Except({packet, kResendMs, kResendTries, excluded, array});
}

void PlainToAll(int type, std::initializer_list<Pair> pairs) {
  std::vector<Value> list = SendArguments({type}, pairs);
  Self(v::msg_args) = static_cast<int>(pairs.size());
  CallScript(Send_Message_To_All_Clients, list);
}

void PlainToClient(int type, const Value& client, std::initializer_list<Pair> pairs) {
  std::vector<Value> list = SendArguments({type, client}, pairs);
  Self(v::msg_args) = static_cast<int>(pairs.size());
  CallScript(Send_Message_To_Client, list);
}

void PlainToAllExcept(int type, const Value& excluded, std::initializer_list<Pair> pairs) {
  std::vector<Value> list = SendArguments({type, excluded}, pairs);
  Self(v::msg_args) = static_cast<int>(pairs.size());
  CallScript(Send_Message_To_All_Clients_Except_This_One, list);
}

}  // namespace host

GAME_SCRIPT(Server_Messages) {
  using host::Incoming;
  if (AsyncEntry("id") != Self(v::iudp)) return {};
  Value kind = AsyncEntry("type");
  Incoming in;
  in.ip = AsyncEntry("ip");
  in.port = AsyncEntry("port");
  in.buffer = AsyncEntry("buffer");
  Self(v::buff) = in.buffer;
  in.size = Call(bi::buffer_get_size, in.buffer).Int();
  if (in.size <= 2) return {};
  in.sender = Call(bi::buffer_read, in.buffer, kU16);
  Self(v::comp_name) = in.sender;
  if (!Same(kind, 3)) return {};
  if (Same(in.sender, Self(v::icomputer))) return {};
  in.type = Call(bi::buffer_read, in.buffer, kU8).Int();
  if (host::FromConnectedClient(in)) {
    if (InstanceExists(obj::obj_init_level)) host::Dispatch(host::InMapRoutes(), in);
    host::Dispatch(host::ConnectedRoutes(), in);
  }
  host::Dispatch(host::AnySenderRoutes(), in);
  return {};
}

}  // namespace game
