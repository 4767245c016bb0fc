// Stage 3: messages of any sender, registered or not: the server browser's
// ping, the server-information probes, the password check and the two join
// requests. Replies go straight back to the sender, under packet number 0.
#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/net_core/rate_limits.h"
#include "game/net_core/texts.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game::host {

using namespace net;

namespace {

// Row of the set-up table that holds each choice's text.
// The ports copies of the game bind first.
constexpr int kGamePortFirst = 27920;
constexpr int kGamePortLast = 27940;

// Replies to senders are limited per address and in all (level.h).
bool ReplyAllowed(const Value& ip) {
  const double now = CurrentTime();
  return level.anyoneRepliesPerAddress.Allow(ip.Text(), now) && level.anyoneRepliesInAll.Allow("", now);
}

// A reply to the sender of a datagram (or to the port it names): the host
// header with packet number 0, sent once.
template <class View>
void DirectReply(const Incoming& in, const Value& port, const View& reply) {
  if (ReplyAllowed(in.ip)) DirectTo(in.sender, in.ip, port, reply);
}

// A choice's text from the set-up table, "" when the table has none.
Value SetupText(int row, const Value& index) {
  if (!index.IsNumber() || index.Real() < 0) return Value("");
  Value text = Self(v::setup_lists).At(row, index.Int());
  return text.IsString() ? text : Value("");
}

// ---- passed password checks ----

// A pass (level.passes) lasts a minute, and a change of the password ends
// every pass. The oldest passes give way beyond kPassesMax.
constexpr size_t kPassesMax = 64;
constexpr double kPassMs = 60000;

bool HasPassed(const Value& ip, const Value& port, const std::string& password) {
  const double now = CurrentTime();
  return std::any_of(level.passes.begin(), level.passes.end(), [&](const PasswordPass& p) {
    return p.ip == ip.Text() && Same(p.port, port) && SameSecret(p.password, password) && now - p.at <= kPassMs;
  });
}

void RememberPass(const Value& ip, const Value& port, const std::string& password) {
  std::erase_if(level.passes, [&](const PasswordPass& p) { return p.ip == ip.Text() && Same(p.port, port); });
  if (level.passes.size() == kPassesMax) level.passes.pop_front();
  level.passes.push_back({ip.Text(), port.Real(), password, CurrentTime()});
}

// ---- wrong passwords ----

// Failed guesses in the last minute, per address and from all addresses
// together: after ten from one address, or thirty in all, guesses get no
// answer at all (from that address, or from any) until the oldest is a
// minute old. The total keeps many addresses from guessing ten each.
constexpr size_t kGuessesMax = 10;
constexpr size_t kGuessesInAllMax = 30;
constexpr double kGuessWindowMs = 60000;
constexpr size_t kGuessAddressesMax = 1024;

void ForgetOldGuesses(std::deque<double>* times, double now) {
  while (!times->empty() && now - times->front() > kGuessWindowMs) times->pop_front();
}

bool MayGuess(const Value& ip) {
  const double now = CurrentTime();
  ForgetOldGuesses(&level.wrongGuessesInAll, now);
  if (level.wrongGuessesInAll.size() >= kGuessesInAllMax) return false;
  auto it = level.wrongGuesses.find(ip.Text());
  if (it == level.wrongGuesses.end()) return true;
  ForgetOldGuesses(&it->second, now);
  if (it->second.empty()) {
    level.wrongGuesses.erase(it);
    return true;
  }
  return it->second.size() < kGuessesMax;
}

void RecordWrongGuess(const Value& ip) {
  if (level.wrongGuesses.size() >= kGuessAddressesMax && !level.wrongGuesses.contains(ip.Text()))
    level.wrongGuesses.erase(level.wrongGuesses.begin());
  level.wrongGuesses[ip.Text()].push_back(CurrentTime());
  level.wrongGuessesInAll.push_back(CurrentTime());
}

// ---- joins not heard from yet ----

// A join's source address may be forged: its acceptance then goes to a peer
// that never asked, and the place it took would stay held until the
// heartbeat check, so forged joins could fill the game. The place is held
// briefly only, until the client's first datagram comes from the address it
// joined from; a real client sends one at once (its holding area asks for
// the set-up and the player list, and asks again every four seconds), and a
// forged source never receives the acceptance it would answer. One address
// holds at most kUnheardPerAddress of these places at once: a join beyond
// them gets no answer, and a real client's next attempt (every two seconds)
// finds a place once the first ones have spoken.
constexpr size_t kUnheardPerAddress = 4;
constexpr double kUnheardHoldMs = 15000;
// The whole list stays small whatever the number of addresses.
constexpr size_t kUnheardMax = 256;

// Forgets entries whose client left the registry or whose row moved to
// another address.
void ForgetGoneJoins() {
  std::erase_if(level.unheardJoins, [](const UnheardJoin& j) {
    const Value row = Get_Client_Position_From_Name({j.computer});
    if (!(row > -1)) return true;
    const Value ip = ListGet(Global(g::cl_ip), row);
    return !ip.IsString() || ip.Text() != j.ip || !Same(ListGet(Global(g::cl_port), row), j.port);
  });
}

bool UnheardPlaceFree(const Value& ip) {
  ForgetGoneJoins();
  if (level.unheardJoins.size() >= kUnheardMax) return false;
  const size_t held = std::count_if(level.unheardJoins.begin(), level.unheardJoins.end(),
                                    [&](const UnheardJoin& j) { return j.ip == ip.Text(); });
  return held < kUnheardPerAddress;
}

// ---- handlers ----

void BrowserPing(const Incoming& in, const from_client::BrowserPing& m) {
  if (!Same(m.host, Self(v::icomputer))) return;
  DirectReply(in, in.port, from_host::BrowserPingAnswer{});
  Hole_Punch_Clear_Specific({in.sender});
}

// 9, 91 and 94 are answered alike: 91 names a connect option, and 94 the
// port the answer goes to. One answer per address and port a second (the
// listing interval): a browser lists a host from one answer, and the
// probes a punch-through sets off come many a second.
void ServerInformation(const Incoming& in, Value port) {
  if (!level.serverInfoAnswers.Allow(in.ip.Text() + ":" + port.Text(), CurrentTime())) return;
  bool password = !Value(Self(v::game_pass)).Text().empty();
  DirectReply(in, port,
              from_host::ServerInfo{.gameName = TextOf(Self(v::game_name)),
                                    .gameType = Whole(Self(v::game_type)),
                                    .gameTypeName = TextOf(SetupText(setup_row::kGameType, Self(v::game_type))),
                                    .players = Whole(ListSize(Self(v::icl_comp_name))),
                                    .playerLimit = Whole(Self(v::game_players)),
                                    .mapName = TextOf(SetupText(setup_row::kMap, Self(v::game_maps))),
                                    .password = password});
}

void ServerInformationProbe(const Incoming& in) { ServerInformation(in, in.port); }

void PunchThroughProbe(const Incoming& in, const from_client::PunchClient& m) {
  Self(v::connect_type) = m.connectType;
  Self(v::hole_punch_text) = "GOT HOLE PUNCH FROM name: " + in.sender.Text() + ", ip: " + IP_Hide({in.ip}).Text() +
                             ", port: " + in.port.Text() + ", option: " + Value(m.connectType).Text();
  ServerInformation(in, in.port);
}

void LanDiscovery(const Incoming& in, const from_client::LanDiscovery& m) {
  // The discovery broadcast leaves from another socket than the game's, so
  // the answer goes to the port the message names, but only on the
  // sender's own address and only to its own port or a game port.
  const bool gamePort = m.port >= kGamePortFirst && m.port <= kGamePortLast;
  if (!gamePort && !Same(m.port, in.port)) return;
  ServerInformation(in, m.port);
}

void PasswordCheck(const Incoming& in, const from_client::PasswordCheck& m) {
  if (!MayGuess(in.ip)) return;
  Self(v::passw_id) = m.requestId;
  std::string password = Value(Self(v::game_pass)).Text();
  bool matches = SameSecret(m.password, password);
  DirectReply(in, in.port, from_host::PasswordCheck{.requestId = m.requestId, .match = matches});
  if (matches) {
    RememberPass(in.ip, in.port, password);
  } else {
    RecordWrongGuess(in.ip);
  }
}

// The refusal a join gets, or nothing when it is admitted. Version before
// capacity before ban before password.
std::optional<Msg> Refusal(const Incoming& in, const Value& version, bool passwordOk) {
  if (version.Text() != Global(g::game_version).Get().Text()) return Msg::kWrongVersion;
  Value limit = Call(bi::real, SetupText(setup_row::kPlayers, Self(v::game_players)));
  if (!(ListSize(Self(v::icl_comp_name)) < limit)) return Msg::kServerFull;
  if (IsSet(Ban_Check({in.ip, in.port}))) return Msg::kJoinBanned;
  if (!passwordOk) return Msg::kWrongPassword;
  return std::nullopt;
}

void SendAcceptance(const Incoming& in, const Value& assigned) {
  const int32_t computer = Whole(assigned), count = Whole(Self(v::game_taunt_num));
  const bool taunts = Flag(Self(v::game_taunts));
  if (InstanceExists(obj::obj_lobby)) {
    DirectReply(in, in.port,
                from_host::JoinAccepted{.computer = computer, .tauntsAllowed = taunts, .tauntCount = count});
  } else {
    DirectReply(in, in.port,
                from_host::JoinAcceptedInMatch{.computer = computer, .tauntsAllowed = taunts, .tauntCount = count});
  }
}

// The number of the client admitted from the join's address and port, if
// any: a join that comes again from there (its answer was lost, or the
// network delivered it twice) is the same client asking again.
std::optional<Value> AdmittedFrom(const Incoming& in) {
  if (!in.ip.IsString()) return std::nullopt;
  const int32_t rows = ListSize(Global(g::cl_comp_name)).Int();
  for (int32_t r = 0; r < rows; ++r) {
    const Value ip = ListGet(Global(g::cl_ip), r);
    if (ip.IsString() && ip.Text() == in.ip.Text() && Same(ListGet(Global(g::cl_port), r), in.port)) {
      return ListGet(Global(g::cl_comp_name), r);
    }
  }
  return std::nullopt;
}

// A repeated join is answered with the number its client was given, so a
// lost answer never makes a second player of one copy.
bool AnsweredAgain(const Incoming& in) {
  const std::optional<Value> admitted = AdmittedFrom(in);
  if (admitted) SendAcceptance(in, *admitted);
  return admitted.has_value();
}

void Admit(const Incoming& in, const Value& name, const Value& ping, const Value& colour, const Value& flag) {
  Value assigned = in.sender;
  // A number already taken, or outside the numbers the host hands out, is
  // replaced by a fresh one.
  while (Call(bi::ds_list_find_index, Self(v::icl_comp_name), assigned) > -1 || !(assigned >= 10000) ||
         !(assigned <= 64999)) {
    assigned = Random_Computer_Number({});
  }
  Self(v::comp_name) = assigned;
  Add_Client_To_List({assigned, in.ip, in.port, name, ping, 0, 0, 0, 0, CurrentTime(), 0, colour, flag});
  level.unheardJoins.push_back({assigned.Real(), in.ip.Text(), in.port.Real(), CurrentTime()});
  Call(bi::show_debug_message, "admitted client " + assigned.Text());
  Message_Data_Message({assigned, "connected."});
  // The others' notice has the separator after the name, as the host's own
  // line does, so that a colour code at the end of a name stops there.
  net::PlainToAllExcept(assigned,
                        from_host::Notice{.kind = 0, .text = TextOf(name + Global(g::col_message) + " connected.")});
  SendAcceptance(in, assigned);
}

void RefuseOrAdmit(const Incoming& in, std::optional<Msg> refusal, const Value& name, const Value& ping,
                   const Value& colour, const Value& flag) {
  if (refusal == Msg::kWrongVersion) {
    DirectReply(in, in.port, from_host::WrongVersion{.version = TextOf(Global(g::game_version))});
  } else if (refusal == Msg::kServerFull) {
    DirectReply(in, in.port, from_host::ServerFull{});
  } else if (refusal == Msg::kJoinBanned) {
    DirectReply(in, in.port, from_host::JoinBanned{});
  } else if (refusal == Msg::kWrongPassword) {
    DirectReply(in, in.port, from_host::WrongPassword{});
  } else if (!in.ip.IsString() || !UnheardPlaceFree(in.ip)) {
    if (MayNoteAbout(in.ip.Text(), CurrentTime()))
      Call(bi::show_debug_message,
           "join from " + IP_Hide({in.ip}).Text() + " unanswered: its address's places are held");
  } else {
    // Names are shown on every screen: only the characters a name may hold.
    Admit(in, CleanName(name), ping, colour, flag);
  }
}

void JoinListed(const Incoming& in, const from_client::JoinListed& m) {
  if (!Same(m.host, Global(g::computer_name)) || AnsweredAgain(in)) return;
  std::string password = Value(Self(v::game_pass)).Text();
  bool passwordOk = password.empty() || HasPassed(in.ip, in.port, password);
  RefuseOrAdmit(in, Refusal(in, m.version, passwordOk), m.name, m.ping, m.colour, m.flag);
}

void JoinDirect(const Incoming& in, const from_client::JoinDirect& m) {
  // A wrong password here is a guess like a wrong password check.
  if (!MayGuess(in.ip)) return;
  bool passwordOk = SameSecret(m.password, Value(Self(v::game_pass)).Text());
  if (passwordOk && AnsweredAgain(in)) return;
  std::optional<Msg> refusal = Refusal(in, m.version, passwordOk);
  if (refusal == Msg::kWrongPassword) RecordWrongGuess(in.ip);
  // No ping travels with this request: the row shows none until the first
  // ping answer.
  RefuseOrAdmit(in, refusal, m.name, -1, m.colour, m.flag);
}

using net::From;
using net::Msg;

constexpr net::HandlerEntry kAnySender[] = {
    net::Route<BrowserPing>(From::kAnyone, nullptr),
    net::Route<JoinListed>(From::kAnyone, nullptr),
    {Msg::kServerInfoProbe, From::kAnyone, nullptr, ServerInformationProbe},
    net::Route<PunchThroughProbe>(From::kAnyone, nullptr),
    net::Route<LanDiscovery>(From::kAnyone, nullptr),
    net::Route<PasswordCheck>(From::kAnyone, nullptr),
    net::Route<JoinDirect>(From::kAnyone, nullptr),
};

}  // namespace

std::span<const net::HandlerEntry> AnySenderHandlers() { return kAnySender; }

void JoinHeard(const Incoming& in) {
  if (level.unheardJoins.empty()) return;
  std::erase_if(level.unheardJoins, [&](const UnheardJoin& j) {
    return Same(in.sender, j.computer) && in.ip.IsString() && in.ip.Text() == j.ip && Same(in.port, j.port);
  });
}

void DropUnheardJoins(const std::function<void(const Value& computer)>& drop) {
  if (level.unheardJoins.empty()) return;
  ForgetGoneJoins();
  const double now = CurrentTime();
  std::vector<double> late;
  for (const UnheardJoin& j : level.unheardJoins) {
    if (now - j.admittedMs > kUnheardHoldMs) late.push_back(j.computer);
  }
  std::erase_if(level.unheardJoins, [&](const UnheardJoin& j) { return now - j.admittedMs > kUnheardHoldMs; });
  for (double computer : late) drop(computer);
}

}  // namespace game::host
