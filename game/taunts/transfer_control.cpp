// The control of the peer clip transfer: the upload table (clips this copy
// serves, one entry per requester, owner and slot), the pump that asks for
// the chunks of the download queue, and the handlers of the transfer's
// messages on the host and on a client.
//
// The transfer runs through the host: a client serves its own clips to the
// host, the host serves the clips it holds to the clients that ask. The
// lobby's Step runs TauntTransferStep, which loads this copy's own clips,
// keeps the clients told which clips the host holds (host) and runs the pump
// and the upload time-out.
#include <cmath>
#include <string>

#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/client_messages/client.h"
#include "game/client_messages/scripts.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/net_core/texts.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

// A download whose awaited chunk is this late is asked for again.
constexpr double kRequestGapMs = 2000;
// Unanswered requests after which a download is dropped.
constexpr int kMaxRequests = 10;
// An upload entry not asked for in this long is dropped.
constexpr double kUploadIdleMs = 10000;
constexpr double kUploadCheckGapMs = 2000;
// How often the host tells every client which clips the others have.
constexpr double kInformGapMs = 5000;

Value At(g::Global list, const Value& e) { return Call(bi::ds_list_find_value, Global(list), e); }
void Put(g::Global list, const Value& e, const Value& value) { Call(bi::ds_list_replace, Global(list), e, value); }
int32_t Size(g::Global list) { return Call(bi::ds_list_size, Global(list)).Int(); }
// A variable's number; `otherwise` while it holds none (never set yet).
double NumberOr(const Value& value, double otherwise) { return value.IsNumber() ? value.Real() : otherwise; }

// The speed text of `count` chunks (38 bytes each) over `elapsedMs`.
Value SpeedText(const Value& count, double elapsedMs) {
  const Value rate = count * 38 / (elapsedMs / 1000);
  if (rate >= 1000) return Call(bi::string, rate / 1000) + " KB/s";
  return Call(bi::string, rate) + " B/s";
}

// Whether `player`'s row holds a playable sound of the slot.
bool HoldsClip(const Value& row, int slot) {
  return slot < NumberOr(Global(g::taunts_allow), 0) &&
         Call(bi::ds_list_find_value, Global(g::cl_taunt_aud)[slot], row) > -1;
}

void SendAvailability(const Value& row, const Value& recipient, bool allButRecipient) {
  const Value c = Call(bi::ds_list_find_value, Global(g::cl_comp_name), row);
  const int f0 = HoldsClip(row, 0), f1 = HoldsClip(row, 1), f2 = HoldsClip(row, 2);
  if (allButRecipient) {
    net::PlainToAllExcept(
        recipient,
        net::from_host::TauntSlots{
            .computer = net::Whole(c), .slot1 = net::Flag(f0), .slot2 = net::Flag(f1), .slot3 = net::Flag(f2)});
  } else {
    net::PlainToClient(
        recipient,
        net::from_host::TauntSlots{
            .computer = net::Whole(c), .slot1 = net::Flag(f0), .slot2 = net::Flag(f1), .slot3 = net::Flag(f2)});
  }
}

// A chunk request for owner's slot from requester (109), on either side:
// the upload entry is found or made (or the request refused as busy), then
// the chunk goes out.
void ServeRequest(const Value& requester, const Value& owner, const Value& slot, const Value& k, bool host) {
  TauntTransferListsEnsure();
  const int32_t n = Size(g::taunt_upload);
  int32_t e = -1;
  for (int32_t j = 0; j < n; ++j) {
    if (At(g::taunt_upload_calling_client, j) == requester && At(g::taunt_upload_client, j) == owner &&
        At(g::taunt_upload, j) == slot) {
      e = j;
      Put(g::taunt_upload_last_packet, j, CurrentTime());
      Put(g::taunt_upload_chunk, j, k);
      Put(g::taunt_upload_num_packets_per_second, j, At(g::taunt_upload_num_packets_per_second, j) + 1);
    }
  }
  if (e < 0) {
    if (Value(n) >= Global(g::max_subsequent_uploads)) {
      if (host) {
        net::PlainToClient(requester,
                           net::from_host::TauntThrottle{.owner = net::Whole(owner), .slot = net::Whole(slot)});
      } else {
        net::PlainToHost(net::from_client::TauntThrottle{.slot = net::Whole(slot)});
      }
      return;
    }
    // The request that makes the entry is served at once too: left
    // unanswered, it would cost the requester a whole request gap before
    // its first chunk, and its repeat finds the entry all the same.
    const Value now = CurrentTime();
    const Value values[] = {slot, requester, owner, now, k, 0, 0, "0 KB/s", now};
    for (size_t i = 0; i < std::size(kTauntUploadLists); ++i)
      Call(bi::ds_list_add, Global(kTauntUploadLists[i]), values[i]);
    e = n;
  }
  const Value result = host ? Server_Send_Next_Chunk({owner, slot, k, requester}) : Client_Send_Next_Chunk({slot, k});
  if (result == 0) {
    Put(g::taunt_upload_chunks_max, e, Call(bi::ceil, Self(v::_f_size) / Self(v::_chunk_size)));
  } else if (result == 1) {
    Taunt_Upload_Delete({e});
  }
}

struct ChunkFields {
  Value owner, slot, k, n, last, count = -1;
};

// Reads the fields of a 110 after the header: the owner (relayed to a
// client), slot, chunk number, length, last flag and, for chunk 0, the chunk
// count; the runner's buffer is left at the chunk's data. False when the
// datagram ends early or the slot is not one of the three.
bool ReadChunk(const net::Message& in, bool withOwner, ChunkFields* c) {
  net::WireReader reader = in.rest;
  if (withOwner) c->owner = reader.U16();
  c->slot = reader.U8();
  c->k = reader.U16();
  c->n = reader.U8();
  c->last = reader.U8();
  if (c->k == 0) c->count = reader.U16();
  if (!reader.ok() || !(c->slot < kTauntSlots)) return false;
  Call(bi::buffer_seek, in.buffer, 0, static_cast<double>(reader.position()));
  return true;
}

}  // namespace

namespace taunts {

void HostChunkRequest(const net::Message& in, const net::from_client::TauntChunkRequest& m) {
  ServeRequest(in.sender, m.owner, m.slot, m.chunk, true);
}

void HostChunk(const net::Message& in) {
  ChunkFields c;
  if (!ReadChunk(in, false, &c)) return;
  TauntTransferListsEnsure();
  Server_Handle_Taunt_Received({in.sender, c.slot, c.k, c.n, c.last, c.count, in.buffer, in.size});
  // Every copy hears which clips each player has after each last chunk, also
  // one the queue did not wait for (the sender may have restarted its clip).
  // Each announcement costs a datagram per row and client, so a sender's last
  // chunks announce at most twice a second.
  if (!IsSet(c.last) || !level.tauntAnnouncements.Allow(in.sender.Text(), CurrentTime())) return;
  const int32_t rows = Call(bi::ds_list_size, Global(g::cl_comp_name)).Int();
  for (int32_t r = 0; r < rows; ++r)
    SendAvailability(r, Call(bi::ds_list_find_value, Global(g::cl_comp_name), r), true);
}

void HostBusy(const net::Message& in, const net::from_client::TauntThrottle& m) {
  Taunt_Packet_Delay({in.sender, m.slot});
}

void ClientChunkRequest(const net::Message& in, const net::from_host::TauntChunkRequest& m) {
  ServeRequest(in.sender, Global(g::computer_name), m.slot, m.chunk, false);
}

void ClientChunk(const net::Message& in) {
  ChunkFields c;
  if (!ReadChunk(in, true, &c)) return;
  TauntTransferListsEnsure();
  Client_Handle_Taunt_Received({c.owner, c.slot, c.k, c.n, c.last, c.count, in.buffer, in.size});
}

void ClientAvailable(const net::Message&, const net::from_host::TauntSlots& m) {
  const bool held[kTauntSlots] = {m.slot1, m.slot2, m.slot3};
  // Our own clips are never fetched back.
  if (Value(m.computer) != Global(g::computer_name)) {
    for (int t = 0; t < kTauntSlots && Value(t) < Global(g::taunts_allow); ++t) {
      if (held[t]) Taunt_Queue_For_Download({m.computer, t});
    }
  }
  Call(bi::show_debug_message, "Got taunts_available: " + Call(bi::string, m.slot1) + ", " + Call(bi::string, m.slot2) +
                                   ", " + Call(bi::string, m.slot3));
}

void ClientBusy(const net::Message&, const net::from_host::TauntThrottle& m) { Taunt_Packet_Delay({m.owner, m.slot}); }

// The dispatch has confirmed it in a match; its fields say nothing more.
void ClientClipHeld(const net::Message&) {}

void ClientPlayTaunt(const net::Message&, const net::from_host::PlayTaunt& m) { Taunt_Play({m.slot, m.computer}); }

void ClientTauntAnswer(const net::Message& in) {
  namespace Query = net::from_host::TauntQuery;
  Query::Count head;
  // Read whole before anything is stored: a cut answer changes nothing.
  std::vector<Query::Answer> entries;
  if (!net::ReadPart(in, &head) || !net::ReadParts(in, head.count, &entries)) return;
  for (const Query::Answer& e : entries) {
    const Value row = Get_Client_Position_From_Name({e.computer});
    if (!(row > -1)) continue;
    const std::pair<bool, const std::string&> slots[kTauntSlots] = {
        {e.has1, e.title1}, {e.has2, e.title2}, {e.has3, e.title3}};
    for (int s = 0; s < kTauntSlots; ++s) {
      Call(bi::ds_list_replace, Global(g::cl_has_taunt)[s], row, slots[s].first);
      Call(bi::ds_list_replace, Global(g::cl_taunt_title)[s], row, net::CleanLine(slots[s].second, net::kTitleMax));
    }
  }
}

}  // namespace taunts

// (owner, slot): holds back the next request of that download after a busy
// answer.
GAME_SCRIPT(Taunt_Packet_Delay) {
  TauntTransferListsEnsure();
  const int32_t e = TauntQueueFind(args[0], args[1]);
  if (e < 0) return {};
  Put(g::taunt_time_last_packet, e, CurrentTime() + 2000);
  Put(g::taunt_time_timeout, e, 0);
  return {};
}

// (entry): removes the upload entry from the nine lists.
GAME_SCRIPT(Taunt_Upload_Delete) {
  TauntTransferListsEnsure();
  for (g::Global list : kTauntUploadLists) Call(bi::ds_list_delete, Global(list), args[0]);
  return {};
}

GAME_SCRIPT(Taunt_Upload_Clear) {
  TauntTransferListsEnsure();
  for (g::Global list : kTauntUploadLists) Call(bi::ds_list_clear, Global(list));
  return {};
}

// Drops upload entries nobody asked for in ten seconds, at most every two
// seconds; an entry that moves into a freed place waits for the next check.
GAME_SCRIPT(Taunt_Uploads_Check_Timeout) {
  TauntTransferListsEnsure();
  const Value now = CurrentTime();
  if (!(now.Real() - NumberOr(Self(v::taunt_last_timeout_check), -1e300) > kUploadCheckGapMs)) return {};
  for (int32_t j = 0; j < Size(g::taunt_upload_last_packet); ++j) {
    if (now - At(g::taunt_upload_last_packet, j) > kUploadIdleMs) Taunt_Upload_Delete({j});
  }
  Self(v::taunt_last_timeout_check) = now;
  Global(g::taunt_last_time_chk) = now;
  return {};
}

namespace {

// The pump: for the first max_dls downloads, the speed text once a second
// while chunks arrive, and a new request when the awaited chunk is overdue.
void Pump(bool host) {
  TauntTransferListsEnsure();
  const int32_t maxDls = static_cast<int32_t>(NumberOr(Self(v::max_dls), 0));
  for (int32_t i = 0; i < maxDls; ++i) {
    if (i >= Size(g::taunt_on)) continue;
    const Value owner = At(g::taunt_comp_name, i), slot = At(g::taunt_on, i);
    if (slot >= kTauntSlots) {
      Taunt_Queue_Delete({i});
      continue;
    }
    const Value now = CurrentTime();
    const double quiet = (now - At(g::taunt_time_last_packet, i)).Real();
    if (quiet < kRequestGapMs) {
      const double window = (now - At(g::taunt_time_second, i)).Real();
      if (window < 1000) continue;
      Put(g::taunt_pps, i, SpeedText(At(g::taunt_time_number, i), window));
      Put(g::taunt_time_number, i, 0);
      Put(g::taunt_time_second, i, now);
      continue;
    }
    if (At(g::taunt_time_timeout, i) > kMaxRequests) {
      Taunt_Queue_Delete({i});
      continue;
    }
    Put(g::taunt_time_timeout, i, At(g::taunt_time_timeout, i) + 1);
    Put(g::taunt_time_last_packet, i, now);
    if (!(slot < Global(g::taunts_allow))) continue;
    const Value k = At(g::taunt_chunk, i);
    if (host) {
      net::PlainToClient(owner, net::from_host::TauntChunkRequest{.slot = net::Whole(slot), .chunk = net::Whole(k)});
    } else {
      net::PlainToHost(net::from_client::TauntChunkRequest{
          .owner = net::Whole(owner), .slot = net::Whole(slot), .chunk = net::Whole(k)});
    }
  }
}

}  // namespace

GAME_SCRIPT(Client_Handle_Taunt_Packets) {
  Pump(false);
  return {};
}

GAME_SCRIPT(Server_Handle_Taunt_Packets) {
  Pump(true);
  return {};
}

// (recipient): tells one client which clips every other player has here.
GAME_SCRIPT(Server_Taunt_Check_And_Inform) {
  const int32_t rows = Call(bi::ds_list_size, Global(g::cl_comp_name)).Int();
  for (int32_t r = 0; r < rows; ++r) {
    if (Call(bi::ds_list_find_value, Global(g::cl_comp_name), r) == args[0]) continue;
    SendAvailability(r, args[0], false);
  }
  return {};
}

// One frame of the transfer, run by the lobby's Step. This copy's own
// clips are loaded and marked playable; the host fetches the clips its
// clients announced and keeps every client told what it holds; both sides
// run their pump and drop stalled uploads.
void TauntTransferStep() {
  const bool host = IsSet(Global(g::iamserver));
  // The host's slots in use follow its set-up (a client hears them with it).
  if (host && Self(v::game_taunts).Get().IsNumber()) {
    Global(g::taunts_allow) = IsSet(Self(v::game_taunts)) ? Value(NumberOr(Self(v::game_taunt_num), 0) + 1) : Value(0);
  }
  if (!(NumberOr(Global(g::taunts_allow), 0) > 0)) return;
  TauntTransferListsEnsure();
  if (!Self(v::max_dls).Get().IsNumber()) Self(v::max_dls) = Global(g::max_subsequent_downloads);
  Taunts_Load_If_Exists({});
  const Value me = Global(g::computer_name);
  const Value mine = Call(bi::ds_list_find_index, Global(g::cl_comp_name), me);
  for (int slot = 0; slot < kTauntSlots && mine >= 0; ++slot) {
    if (Call(bi::ds_list_find_value, Global(g::cl_taunt_aud)[slot], mine) > -1)
      Call(bi::ds_list_replace, Global(g::cl_taunt_loaded)[slot], mine, 1);
  }
  if (host) {
    const Value now = CurrentTime();
    if (now.Real() - NumberOr(Self(v::taunt_inform_time), -1e300) >= kInformGapMs) {
      Self(v::taunt_inform_time) = now;
      const int32_t rows = Call(bi::ds_list_size, Global(g::cl_comp_name)).Int();
      for (int32_t r = 0; r < rows; ++r) {
        const Value c = Call(bi::ds_list_find_value, Global(g::cl_comp_name), r);
        if (c == me) continue;
        for (int slot = 0; slot < kTauntSlots && Value(slot) < Global(g::taunts_allow); ++slot) {
          if (Call(bi::ds_list_find_value, Global(g::cl_has_taunt)[slot], r) == 1) Taunt_Queue_For_Download({c, slot});
        }
        Server_Taunt_Check_And_Inform({c});
      }
    }
    Server_Handle_Taunt_Packets({});
  } else {
    Client_Handle_Taunt_Packets({});
  }
  Taunt_Uploads_Check_Timeout({});
}

}  // namespace game
