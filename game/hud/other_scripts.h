// Calls of scripts of other folders that the HUD and the weapons' hit tests
// make (the ban list, the toolkit's text field, the ammunition grant, the
// effects), and the HUD's messages through the network core's senders. Each
// is a direct call, so a script that does not exist is a link error; the call
// goes through here only so that tests of these folders can record it in
// place of the other folder's work.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/common/game.h"
#include "game/net_core/level.h"
#include "game/net_core/send.h"

// The script's function and its name, as CallOtherScript takes them.
#define OTHER_SCRIPT(name) ::game::name, #name

namespace game::hud {

Value CallOtherScript(detail::ScriptBody script, const char* name, std::vector<Value> args);

// Tests put a recorder here: it sees every call first and, when it returns
// true, the call goes no further.
using OtherScriptHook = decltype(GameProcess::otherScriptHook);
void SetOtherScriptHook(OtherScriptHook hook);

// A send through the recorder: it sees the sender's name ("PlainToAll"), and
// as arguments the message's type, the sender's leading arguments, then the
// fields as (value, buffer type) pairs. True when it took the call; a
// message with a field out of range is left to the sender, which refuses it.
bool RecordedSend(const char* sender, std::vector<Value> leading, net::Msg type, const net::WireWriter& fields);

template <class M>
bool Recorded(const char* sender, std::vector<Value> leading, const M& message) {
  const auto out = net::Outgoing(message);
  return RecordedSend(sender, std::move(leading), out.kType, out.fields());
}

// The network core's senders (game/net_core/send.h), through the recorder.
template <class M>
void PlainToAll(const M& m) {
  if (!Recorded("PlainToAll", {}, m)) net::PlainToAll(m);
}
template <class M>
void PlainToAllExcept(const Value& excluded, const M& m) {
  if (!Recorded("PlainToAllExcept", {excluded}, m)) net::PlainToAllExcept(excluded, m);
}
template <class M>
void PlainToClient(const Value& client, const M& m) {
  if (!Recorded("PlainToClient", {client}, m)) net::PlainToClient(client, m);
}
template <class M>
void ReliableToAll(const M& m) {
  if (!Recorded("ReliableToAll", {}, m)) net::ReliableToAll(m);
}
template <class M>
void ReliableToClient(const Value& client, const M& m) {
  if (!Recorded("ReliableToClient", {client}, m)) net::ReliableToClient(client, m);
}
template <class M>
void PlainToHost(const M& m) {
  if (!Recorded("PlainToHost", {}, m)) net::PlainToHost(m);
}
template <class M>
void ReliableToHost(const M& m) {
  if (!Recorded("ReliableToHost", {}, m)) net::ReliableToHost(m);
}

}  // namespace game::hud
