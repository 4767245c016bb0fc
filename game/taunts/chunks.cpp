// Peer clip transfer in 32-byte chunks (message 110): sending a chunk of a
// clip this copy holds, and taking in the chunk a queue entry awaits.
//
// Chunk fields come from the network, so every one is checked before use: the
// slot must name one of the three slots, a chunk must start inside its file,
// a data length must fit the chunk and the datagram, and a received file
// never grows past its announced chunk count or the clip size limit. A
// received file's name is made from numbers only and stays in the save area.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/resource_ids.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

constexpr int32_t kChunkBytes = 32;
// u16 chunk numbers describe at most this many chunks.
constexpr int32_t kMaxChunks = 65535;
// A received clip is at most kMaxClipBytes; a longer announced clip drops its
// entry.
constexpr int32_t kMaxReceivedChunks = kMaxClipBytes / kChunkBytes;
// Copies of one player's slot kept side by side: name(0) .. name(99).
constexpr int kMaxNameVariants = 100;

bool IsSlot(const Value& slot) { return slot >= 0 && slot < kTauntSlots && slot == Value(std::floor(slot.Real())); }

// The clip file of `owner`'s slot when this copy holds a sound for it.
Value HeldClipFile(const Value& owner, int slot) {
  const Value row = Call(bi::ds_list_find_index, Global(g::cl_comp_name), owner);
  if (!(row >= 0)) return Value();
  if (!(Call(bi::ds_list_find_value, Global(g::cl_taunt_aud)[slot], row) > -1)) return Value();
  return Call(bi::ds_list_find_value, Global(g::cl_taunt_fn)[slot], row);
}

struct Chunk {
  int32_t size = 0, start = 0, length = 0;
  bool last = false;
};

// Chunk k of a file of `size` bytes; false when it starts past the end (a
// zero-size file has chunk 0 only) or the file has too many chunks.
bool DescribeChunk(int32_t size, const Value& k, Chunk* chunk) {
  if (!(k >= 0 && k <= kMaxChunks) || size > kMaxChunks * kChunkBytes) return false;
  chunk->size = size;
  chunk->start = kChunkBytes * k.Int();
  if (chunk->start >= size && !(size == 0 && chunk->start == 0)) return false;
  chunk->last = chunk->start + kChunkBytes >= size;
  chunk->length = chunk->last ? size - chunk->start : kChunkBytes;
  return true;
}

// Adds the chunk count for chunk 0 and the data bytes from the open file to
// the chunk message after its head, and closes the file; the result of a
// send: 1 for the last chunk, 0 for chunk 0 of several, else -1.
template <class Chunks>
int CompleteChunk(net::Outgoing<typename Chunks::Open>* message, const Value& file, const Chunk& c, const Value& k) {
  int result = c.last ? 1 : -1;
  if (k == 0) {
    message->Add(
        typename Chunks::Count{.chunks = static_cast<int32_t>(std::ceil(c.size / static_cast<double>(kChunkBytes)))});
    Self(v::_f_size) = c.size;
    Self(v::_chunk_size) = kChunkBytes;
    if (result != 1) result = 0;
  }
  for (int32_t j = c.start; j < c.start + c.length; ++j) {
    Call(bi::file_bin_seek, file, j);
    message->Add(typename Chunks::Byte{.byte = net::Whole(Call(bi::file_bin_read_byte, file))});
  }
  Call(bi::file_bin_close, file);
  return result;
}

// Sends the written chunk message in `buffer` and releases it.
void SendChunk(const Value& buffer, bool written, const Value& ip, const Value& port) {
  if (written) udp_send({Global(g::udp_socket), ip, port, buffer});
  Call(bi::buffer_delete, buffer);
}

// The chunk parts of each direction, by the namespace of their message.
struct ToHostChunks {
  using Open = net::from_client::TauntChunk::Open;
  using Count = net::from_client::TauntChunk::Count;
  using Byte = net::from_client::TauntChunk::Byte;
};
struct ToClientChunks {
  using Open = net::from_host::TauntChunk::Open;
  using Count = net::from_host::TauntChunk::Count;
  using Byte = net::from_host::TauntChunk::Byte;
};

// Opens `name` and describes chunk k; the file handle, or -1 (nothing opened
// is left open).
Value OpenChunk(const Value& name, const Value& k, Chunk* chunk) {
  if (!name.IsString() || !IsSet(Call(bi::file_exists, name)) || !ClipFileFits(name)) return -1;
  Value file = Call(bi::file_bin_open, name, 0);
  if (!(file >= 0)) return -1;
  if (!DescribeChunk(Call(bi::file_bin_size, file).Int(), k, chunk)) {
    Call(bi::file_bin_close, file);
    return -1;
  }
  return file;
}

// Reliable while a map room runs, plain in the lobby.
void TellOwnerClipHeld(const Value& owner, const Value& holder, const Value& slot) {
  const net::from_host::TauntDownloaded held{.computer = net::Whole(holder), .slot = net::Whole(slot)};
  if (InstanceExists(velmorant::res::object::obj_init_level)) {
    net::ReliableToClient(owner, held);
  } else {
    net::PlainToClient(owner, held);
  }
}

// The received file of chunk 0: owner_taunt_<slot number>.tnt, or the first
// free "(m)" variant; its base name (no extension), or undefined when every
// variant is taken.
Value NewReceivedBase(const Value& owner, const Value& slot) {
  const Value base = Call(bi::string, owner) + "_taunt_" + Call(bi::string, slot + 1);
  if (!IsSet(Call(bi::file_exists, base + ".tnt"))) return base;
  for (int m = 0; m < kMaxNameVariants; ++m) {
    const Value variant = base + "(" + Call(bi::string, m) + ")";
    if (!IsSet(Call(bi::file_exists, variant + ".tnt"))) return variant;
  }
  return Value();
}

// Sets the requester's row of a cl_has_your_taunt list; the registry does not
// grow these lists with its rows, so rows up to it are added as 0 first.
void MarkRow(const Value& list, const Value& row) {
  while (Call(bi::ds_list_size, list) <= row) Call(bi::ds_list_add, list, 0);
  Call(bi::ds_list_replace, list, row, 1);
}

Value QueueAt(g::Global list, int32_t e) { return Call(bi::ds_list_find_value, Global(list), e); }
void QueueSet(g::Global list, int32_t e, const Value& value) { Call(bi::ds_list_replace, Global(list), e, value); }

// How one chunk fared when written to its download's file.
enum class Written { kRefused, kAppended, kCompleted };

// Appends chunk k (the one entry e awaits) to the download's bytes and
// advances the entry. The bytes stay in memory until the last chunk: then
// the clip file is named (the first free name), written whole with its date
// file beside it, the entry is gone and the owner's row, when listed, holds
// the clip. So a download that never ends leaves no file behind, and a clip
// costs one write of its file rather than one per chunk. `count` is the
// chunk count that chunk 0 announces, -1 for the others.
Written WriteChunk(int32_t e, TauntWindow* w, const Value& owner, const Value& slot, const Value& k,
                   std::span<const uint8_t> data, bool isLast, const Value& count) {
  const Value n = static_cast<double>(data.size());
  const Value chunks = k == 0 ? count : QueueAt(g::taunt_chunks_max, e);
  if (k == 0 && !(chunks <= kMaxReceivedChunks)) {
    Taunt_Queue_Delete({e});
    return Written::kRefused;
  }
  if (!(chunks >= 0 && chunks <= kMaxChunks) || (k > 0 && !(k < chunks))) return Written::kRefused;
  const int64_t grown = static_cast<int64_t>(kChunkBytes) * k.Int() + n.Int();
  if (grown > static_cast<int64_t>(kChunkBytes) * chunks.Int() && !(k == 0 && n == 0)) return Written::kRefused;
  if (grown > kMaxClipBytes) return Written::kRefused;
  // A later chunk goes exactly at the end of what arrived before it.
  if (w->received.size() != static_cast<size_t>(kChunkBytes) * static_cast<size_t>(k.Int())) return Written::kRefused;
  if (k == 0) QueueSet(g::taunt_chunks_max, e, count);
  w->received.insert(w->received.end(), data.begin(), data.end());
  if (!isLast) {
    QueueSet(g::taunt_chunk, e, k + 1);
    return Written::kAppended;
  }

  const Value base = NewReceivedBase(owner, slot);
  if (base.IsUndefined()) {
    Taunt_Queue_Delete({e});
    return Written::kRefused;
  }
  const Value name = base + ".tnt";
  Value file = Call(bi::file_bin_open, name, 2);
  if (!(file >= 0)) {
    Taunt_Queue_Delete({e});
    return Written::kRefused;
  }
  for (size_t j = 0; j < w->received.size(); ++j) {
    Call(bi::file_bin_seek, file, static_cast<double>(j));
    Call(bi::file_bin_write_byte, file, static_cast<double>(w->received[j]));
  }
  Call(bi::file_bin_close, file);
  Taunt_Time_File_Create({base});
  QueueSet(g::taunt_fn, e, name);
  Taunt_Queue_Delete({e});
  Call(bi::show_debug_message,
       "received taunt " + Call(bi::string, slot + 1) + " of client " + Call(bi::string, owner) + " as " + name);
  const Value row = Get_Client_Position_From_Name({owner});
  if (row >= 0) {
    const int s = slot.Int();
    const Value clip = Call(bi::buffer_load, name);
    Call(bi::ds_list_replace, Global(g::cl_taunt_buf)[s], row, clip);
    Call(bi::ds_list_replace, Global(g::cl_taunt_aud)[s], row, MakeClipSound(clip));
    Call(bi::ds_list_replace, Global(g::cl_taunt_fn)[s], row, name);
    Call(bi::ds_list_replace, Global(g::cl_taunt_loaded)[s], row, 1);
    // The clip is held: the availability check asks the site for it no
    // more, so no download comes to write over the file just made.
    Call(bi::ds_list_replace, Global(g::cl_we_have_their_taunt)[s], row, 1);
  }
  return Written::kCompleted;
}

// An answer to chunk k arrived: the entry is alive, and when k was asked
// for once only, the time since is a round trip (a repeated request's
// answer could be to either).
void NoteArrival(int32_t e, TauntWindow* w, int32_t k) {
  const double now = CurrentTime();
  QueueSet(g::taunt_time_last_packet, e, now);
  QueueSet(g::taunt_time_timeout, e, -1);
  QueueSet(g::taunt_time_number, e, QueueAt(g::taunt_time_number, e) + 1);
  auto asked = w->asked.find(k);
  if (asked == w->asked.end()) return;
  if (asked->second.sends == 1) {
    const double sample = now - asked->second.atMs;
    if (w->roundTripMs <= 0) {
      w->roundTripMs = sample;
      w->roundTripSpreadMs = sample / 2;
    } else {
      w->roundTripSpreadMs = 0.75 * w->roundTripSpreadMs + 0.25 * std::abs(w->roundTripMs - sample);
      w->roundTripMs = 0.875 * w->roundTripMs + 0.125 * sample;
    }
  }
  w->asked.erase(asked);
}

// Takes in one chunk of a download; true when it completed the clip (and
// the owner's row, when listed, holds it now). The chunk the file awaits is
// written at once, with the chunks that arrived ahead of it and follow on;
// a chunk ahead of it, within the download's window, waits in memory.
// args: owner, slot, k, n, last, count (-1 unless chunk 0), message buffer,
// bytes in the message.
bool TakeChunk(const Args& args) {
  const Value owner = args[0], slot = args[1], k = args[2], n = args[3], last = args[4], count = args[5];
  const Value buffer = args[6];
  if (!IsSlot(slot) || Value(Global(g::taunt_on)).IsUndefined()) return false;
  const int32_t e = TauntQueueFind(owner, slot);
  if (e < 0) return false;

  // The data must fit the chunk and what is left of the datagram; every
  // chunk but the last is full.
  const int32_t left = args[7].Int() - Call(bi::buffer_tell, buffer).Int();
  const bool isLast = IsSet(last);
  if (!(n >= 0 && n <= kChunkBytes) || n.Int() > left || (!isLast && n.Int() != kChunkBytes)) return false;
  if (!(k >= 0 && k <= kMaxChunks)) return false;
  std::span<const uint8_t> bytes = net::BufferBytes(buffer);
  bytes = bytes.first(std::min(bytes.size(), static_cast<size_t>(std::max(0, args[7].Int()))));
  net::WireReader reader(bytes, static_cast<size_t>(Call(bi::buffer_tell, buffer).Int()));
  std::vector<uint8_t> data(static_cast<size_t>(n.Int()));
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(reader.U8());
  if (!reader.ok()) return false;

  TauntWindow& w = TauntWindowOf(owner, slot);
  const Value awaited = QueueAt(g::taunt_chunk, e);
  const int32_t chunk = k.Int();
  if (k != awaited) {
    // Ahead of the awaited chunk: kept once chunk 0 has said how many there
    // are, when it lies within the window and its last flag matches its
    // place.
    const Value chunks = QueueAt(g::taunt_chunks_max, e);
    if (awaited > 0 && k > awaited && k < awaited + kTauntWindowChunks && k < chunks && isLast == (k == chunks - 1) &&
        !w.early.contains(chunk)) {
      w.early.emplace(chunk, std::make_pair(isLast, std::move(data)));
      NoteArrival(e, &w, chunk);
    }
    return false;
  }
  Written written = WriteChunk(e, &w, owner, slot, k, data, isLast, count);
  if (written == Written::kRefused) return false;
  if (written == Written::kCompleted) return true;
  NoteArrival(e, &w, chunk);
  // The chunks that arrived ahead and follow on now go to the file too.
  for (;;) {
    const Value next = QueueAt(g::taunt_chunk, e);
    auto held = w.early.find(next.Int());
    if (held == w.early.end()) return false;
    const std::pair<bool, std::vector<uint8_t>> chunkData = std::move(held->second);
    w.early.erase(held);
    written = WriteChunk(e, &w, owner, slot, next, chunkData.second, chunkData.first, -1);
    if (written == Written::kCompleted) return true;
    if (written == Written::kRefused) return false;
  }
}

}  // namespace

// (slot, k): sends chunk k of this copy's clip of the slot to the host.
GAME_SCRIPT(Client_Send_Next_Chunk) {
  const Value slot = args[0], k = args[1];
  if (!IsSlot(slot)) return -1;
  Chunk chunk;
  const Value file = OpenChunk(HeldClipFile(Global(g::computer_name), slot.Int()), k, &chunk);
  if (!(file >= 0)) return -1;
  net::Outgoing message(net::from_client::TauntChunk::Head{
      .slot = net::Whole(slot), .chunk = net::Whole(k), .length = chunk.length, .last = chunk.last});
  const int result = CompleteChunk<ToHostChunks>(&message, file, chunk, k);
  const Value buffer = Call(bi::buffer_create, 16, 1, 1);
  SendChunk(buffer, net::WriteToHost(buffer, message), Global(g::host_ip), Global(g::host_port));
  return result;
}

// (owner, slot, k, requester): sends chunk k of a clip this host holds to the
// client that asked; after the last chunk the owner learns who holds it.
GAME_SCRIPT(Server_Send_Next_Chunk) {
  const Value owner = args[0], slot = args[1], k = args[2], requester = args[3];
  if (!IsSlot(slot)) return -1;
  const Value name = HeldClipFile(owner, slot.Int());
  if (name.IsUndefined()) return -1;
  if (!IsSet(Get_Client_From_Comp_Name({requester}))) return -1;
  Chunk chunk;
  const Value file = OpenChunk(name, k, &chunk);
  if (!(file >= 0)) return -1;
  net::Outgoing message(net::from_host::TauntChunk::Head{.owner = net::Whole(owner),
                                                         .slot = net::Whole(slot),
                                                         .chunk = net::Whole(k),
                                                         .length = chunk.length,
                                                         .last = chunk.last});
  const int result = CompleteChunk<ToClientChunks>(&message, file, chunk, k);
  const Value buffer = Call(bi::buffer_create, 16, 1, 1);
  SendChunk(buffer, net::WriteToClients(buffer, requester, message), Self(v::cli_ip), Self(v::cli_port));
  if (result == 1) {
    if (owner != Global(g::computer_name)) {
      TellOwnerClipHeld(owner, requester, slot);
    } else {
      const Value row = Get_Client_Position_From_Name({requester});
      const Value held = Global(g::cl_has_your_taunt);
      if (row >= 0 && held.IsArray()) MarkRow(held[slot.Int()], row);
    }
  }
  return result;
}

// (owner, slot, k, n, last, count, message buffer, message size): 1 when
// the chunk completed the clip, else 0.
GAME_SCRIPT(Client_Handle_Taunt_Received) { return TakeChunk(args) ? 1 : 0; }

// As on a client; the host then tells the owner that it holds the clip.
GAME_SCRIPT(Server_Handle_Taunt_Received) {
  if (!TakeChunk(args)) return 0;
  TellOwnerClipHeld(args[0], Global(g::computer_name), args[1]);
  return 1;
}

}  // namespace game
