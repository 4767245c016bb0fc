#include "game/net_core/dispatch.h"

#include <string>

#include "game/common/resources.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/net_core/rate_limits.h"

namespace game::net {

namespace {

// The handler of each type, per table (a side keeps one table for the run).
const HandlerEntry* Lookup(std::span<const HandlerEntry> handlers, int type) {
  HandlerIndex* index = nullptr;
  for (HandlerIndex& i : game_process.handlerIndices) {
    if (i.table == handlers.data() || i.table == nullptr) {
      index = &i;
      break;
    }
  }
  if (index == nullptr) {
    for (const HandlerEntry& e : handlers) {
      if (Id(e.type) == type) return &e;
    }
    return nullptr;
  }
  if (index->table == nullptr) {
    index->table = handlers.data();
    for (const HandlerEntry& e : handlers) index->rows[static_cast<size_t>(Id(e.type)) & 255] = &e;
  }
  return type >= 0 && type < 256 ? index->rows[static_cast<size_t>(type)] : nullptr;
}

// A debug line records a dropped message, its type and why, never its
// contents; at most one a second per address and a few a second in all.
void NoteDrop(const Message& m, const char* why) {
  if (!MayNoteAbout(m.ip.Text(), CurrentTime())) return;
  const std::string peer = m.ip.Text() + ":" + m.port.Text();
  Call(bi::show_debug_message,
       "Dropped message " + std::to_string(m.type) + " (" + MessageName(m.type) + ") from " + peer + ": " + why);
}

bool Allowed(const Side& side, const HandlerEntry& entry, const Message& m) {
  switch (entry.from) {
    case From::kBound: return m.bound;
    case From::kAnyone: return true;
    case From::kJoinTarget: return side.isJoinTarget != nullptr && side.isJoinTarget(m);
  }
  return false;
}

}  // namespace

bool MayDumpDatagram(const uint8_t* bytes, int32_t size) {
  if (bytes == nullptr || size < kClientHeaderSize) return true;
  const int type = bytes[kClientHeaderSize - 1];
  return type != Id(Msg::kPasswordCheck) && type != Id(Msg::kJoinDirect);
}

bool IsReliable(int type, Direction direction) {
  const MessageLayout* row = FindMessage(type, direction);
  if (row == nullptr) return false;
  switch (row->delivery) {
    case Delivery::kReliable:
    case Delivery::kPlainOrReliable: return true;
    case Delivery::kReliableInMatch: return InstanceExists(obj::obj_init_level);
    default: return false;
  }
}

namespace {

// The bound peer's new datagram is noted whatever its handler does with it.
bool NoteContact(const Side& side, const Message& m) {
  if (!m.bound) return true;
  if (side.isNew != nullptr && !side.isNew(m)) return false;
  if (side.boundContact != nullptr) side.boundContact(m);
  return true;
}

}  // namespace

bool Admit(const Side& side, const HandlerEntry& entry, Message& m, WireReader* fields) {
  DispatchCounts& counts = level.Dispatched(side.incoming);
  // The fields are read before anything is touched, so a message cut short
  // changes nothing: no packet number is used up and no contact is noted.
  // Every field is read even past an invalid one, so that a message both
  // invalid and cut short counts as short.
  const bool reliable = IsReliable(m.type, side.incoming);
  ReadStatus status = ReadStatus::kOk;
  if (fields != nullptr) {
    if (reliable && side.incoming == Direction::kClientToHost) m.reliableId = fields->U8();
    status = fields->status();
    if (status == ReadStatus::kShort) {
      ++counts.shortDropped;
      NoteDrop(m, "it ends before its last field");
      return false;
    }
    if (status == ReadStatus::kOk) m.rest = *fields;
  }
  if (!NoteContact(side, m)) return false;
  if (entry.gate != nullptr && !entry.gate()) {
    ++counts.refused;
    return false;
  }
  if (status == ReadStatus::kInvalid) {
    // Confirmed so that the sender stops resending, and never applied.
    if (reliable) side.confirm(m);
    ++counts.invalidDropped;
    NoteDrop(m, "a value outside its range");
    return false;
  }
  if (reliable && !side.confirm(m)) return false;
  ++counts.handled;
  return true;
}

void Dispatch(const Side& side, Message& m) {
  const HandlerEntry* entry = Lookup(side.handlers, m.type);
  m.bound = side.isBound(m);
  if (entry == nullptr || !Allowed(side, *entry, m)) {
    if (NoteContact(side, m)) ++level.Dispatched(side.incoming).refused;
    return;
  }
  if (entry->run != nullptr) {
    entry->run(side, *entry, m);
    return;
  }
  const MessageLayout* row = FixedMessage(m.type, side.incoming);
  WireReader fields = m.rest;
  if (row != nullptr) row->skip(&fields);
  if (Admit(side, *entry, m, row != nullptr ? &fields : nullptr)) entry->handle(m);
}

WireReader BufferReader(const Message& in) {
  std::span<const uint8_t> bytes = BufferBytes(in.buffer);
  if (in.size < 0 || static_cast<size_t>(in.size) < bytes.size()) bytes = bytes.first(in.size < 0 ? 0 : in.size);
  const int32_t at = Tell(in.buffer);
  // A position before the start reads as past the end: nothing is there.
  return WireReader(bytes, at < 0 ? bytes.size() + 1 : static_cast<size_t>(at));
}

void MoveBufferTo(const Message& in, const WireReader& reader) {
  Seek(in.buffer, static_cast<int32_t>(reader.position()));
}

void Receive(const Side& side) {
  if (side.open != nullptr && !side.open()) return;
  if (AsyncEntry("id") != Self(v::iudp)) return;
  const Value kind = AsyncEntry("type");
  Message m;
  m.ip = AsyncEntry("ip");
  m.port = AsyncEntry("port");
  m.buffer = AsyncEntry("buffer");
  Self(v::buff) = m.buffer;
  if (!m.buffer.IsNumber()) return;
  const std::span<const uint8_t> bytes = BufferBytes(m.buffer);
  m.size = static_cast<int32_t>(bytes.size());
  if (m.size < side.headerSize) return;
  WireReader header(bytes);
  m.sender = header.U16();
  if (side.noteSender != nullptr) side.noteSender(m);
  // Network data (type 3) only, and never this copy's own datagrams.
  if (!kind.IsNumber() || !Same(kind, 3)) return;
  const Value own = Self(v::icomputer);
  if (own.IsNumber() && Same(m.sender, own)) return;
  if (!side.header(&header, &m)) return;
  m.rest = header;
  Seek(m.buffer, side.headerSize);
  Dispatch(side, m);
}

}  // namespace game::net
