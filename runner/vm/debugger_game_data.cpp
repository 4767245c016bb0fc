// The game-structure report (command 2): every code object, the objects with
// their events, the scripts, the names of built-ins and game variables, the
// string table, the rooms' and placed instances' creation code and the
// timelines, in one packet.
//
// Compiled games keep no bytecode: their code objects go out with an empty
// byte block and code reference 0. A game shipped as bytecode sends each code
// object's instructions and the identity its breakpoint locations start from.
#include <algorithm>

#include "runner/core/code_link.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/services/system_queries.h"
#include "runner/package/current_package.h"
#include "runner/vm/debugger.h"
#include "runner/vm/debugger_game_data.h"
#include "runner/vm/debugger_wire.h"
#include "runner/vm/vm_debug_bridge.h"
#include "runner/vm/vm_lifetime.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/script_list.h"
#include "runner/world/timeline.h"

namespace {

constexpr uint32_t kTagVersion = 0x5645525F;
constexpr uint32_t kTagCode = 0x434F4445;
constexpr uint32_t kTagObjects = 0x4F424A5F;
constexpr uint32_t kTagScripts = 0x53435254;
constexpr uint32_t kTagNames = 0x46554E43;
constexpr uint32_t kTagCreation = 0x43434F44;
constexpr uint32_t kTagTimelines = 0x544D4C4E;
constexpr uint32_t kReportVersion = 4;
// Locals are named in snapshots and here as 200000 + their slot.
constexpr int32_t kFirstLocalId = 200000;
// The string table is one thing of the process; the debugger only keeps it as a key.
constexpr uint32_t kStringTableHandle = 0x5354524Bu;

const package::Game* g_game = nullptr;

const package::Game* Game() {
  if (g_game) return g_game;
  package::Package* p = CurrentPackage();
  return p ? &p->game() : nullptr;
}

// A name the record does not give (none, or empty) goes out as "<null>".
const char* NameOrNone(const char* name) { return name && *name ? name : nullptr; }

// Code objects of a compiled game carry no bytecode: reference 0.
uint64_t CodeRef(const CCode* code) {
  return code && code->vmBuffer ? Debug_Widen(VM_CodeIdentity(code->vmBuffer)) : 0;
}

void WriteCodeObjects(DebugWriter& out) {
  uint32_t at = out.BeginCount();
  uint32_t n = 0;
  for (CCode* c = Code_ListHead(); c; c = c->next, ++n) {
    out.U32(static_cast<uint32_t>(c->index));
    out.String(NameOrNone(c->name));
    if (c->vmBuffer) out.Bytes(c->vmBuffer->Data(), static_cast<uint32_t>(c->vmBuffer->Size()));
    else out.Bytes(nullptr, 0);
  }
  out.EndCount(at, n);
}

void WriteObjects(DebugWriter& out) {
  uint32_t at = out.BeginCount();
  uint32_t n = 0;
  for (int32_t i = 0; i < Object_Count(); ++i) {
    CObject* o = Object_Find(i);
    if (!o) continue;
    ++n;
    out.U32(static_cast<uint32_t>(i));
    out.U32(o->flags & (kObjectSolid | kObjectVisible | kObjectPersistent));
    out.U32(static_cast<uint32_t>(o->spriteIndex));
    out.U32(static_cast<uint32_t>(o->maskIndex));
    out.U32(static_cast<uint32_t>(o->depth));
    out.U32(static_cast<uint32_t>(o->parentIndex));
    out.String(NameOrNone(o->name.c_str()));
    for (int32_t type = kEventCreate; type <= kEventKeyRelease; ++type) {
      uint32_t groupAt = out.BeginCount();
      uint32_t k = 0;
      const std::vector<CEvent*>& events = o->events[type];
      for (size_t sub = 0; sub < events.size(); ++sub) {
        CEvent* e = events[sub];
        if (!e || !e->Present()) continue;
        ++k;
        out.U32(static_cast<uint32_t>(sub));
        out.U32(static_cast<uint32_t>(e->code ? e->code->index : -1));
        out.U64(CodeRef(e->code));
        out.String(e->code ? NameOrNone(e->code->name) : nullptr);
      }
      out.EndCount(groupAt, k);
    }
  }
  out.EndCount(at, n);
}

void WriteScripts(DebugWriter& out) {
  uint32_t at = out.BeginCount();
  uint32_t n = 0;
  for (int32_t i = 0; i < Script_Count(); ++i, ++n) {
    CScript* s = Script_Data(i);
    int32_t codeIndex = s ? s->CodeIndex() : -1;
    out.U32(static_cast<uint32_t>(codeIndex));
    if (codeIndex >= 0) out.U64(CodeRef(s->GetCode()));
    out.String(s ? NameOrNone(s->Name()) : nullptr);
  }
  out.EndCount(at, n);
}

void WriteNames(DebugWriter& out) {
  out.U32(static_cast<uint32_t>(Function_Count()));
  for (int32_t i = 0; i < Function_Count(); ++i) out.String(Function_Entry(i)->name);
  uint32_t c = static_cast<uint32_t>(Variable_BuiltIn_Count());
  out.U32(c);
  for (uint32_t i = 0; i < c; ++i) out.String(Variable_BuiltIn_GetName(static_cast<int32_t>(i)));
  // Compiled code counts its variables; a game of bytecode has them in its
  // variable chunk.
  const int32_t globals = std::max(Variable_Global_Count(), 0);
  const int32_t instances = std::max(Variable_Instance_Count(), 0);
  out.U32(static_cast<uint32_t>(globals));
  for (int32_t i = 0; i < globals; ++i) {
    out.S32(i);
    out.String(Code_Variable_SlotName(kVariKindGlobal, i));
  }
  out.U32(static_cast<uint32_t>(instances));
  for (int32_t i = 0; i < instances; ++i) {
    out.S32(kFirstInstanceId + i);
    out.String(Code_Variable_SlotName(kVariKindInstance, i));
  }
  // The variable chunk's local names by slot (compiled games have none).
  const std::vector<std::string>& locals = Code_Variable_LocalSlotNames();
  out.U32(static_cast<uint32_t>(locals.size()));
  for (size_t i = 0; i < locals.size(); ++i) {
    out.S32(kFirstLocalId + static_cast<int32_t>(i));
    out.String(locals[i].empty() ? nullptr : locals[i].c_str());
  }
  const package::Game* game = Game();
  out.U64(game ? Debug_Widen(kStringTableHandle) : 0);
  out.U32(game ? static_cast<uint32_t>(game->strings.size()) : 0);
  if (game) {
    for (const std::string& s : game->strings) out.String(s.empty() ? nullptr : s.c_str());
  }
}

void WriteCreationCode(DebugWriter& out) {
  out.U32(static_cast<uint32_t>(Room_Count()));
  size_t named = 0;
  for (int32_t r = 0; r < Room_Count(); ++r) {
    // The name the package's room record gives (a running game may rename
    // the live room).
    CRoom* room = Room_Data(r);
    const package::Game* game = Game();
    const bool recorded = game && r < static_cast<int32_t>(game->rooms.size()) && game->rooms[r].has_value();
    out.String(recorded && !game->rooms[r]->name.empty() ? game->rooms[r]->name.c_str() : nullptr);
    if (room && room->creationCode) {
      out.U32(static_cast<uint32_t>(room->creationCode->index));
      out.U64(CodeRef(room->creationCode));
    } else {
      out.U32(kDebugNotAsked);
    }
    uint32_t at = out.BeginCount();
    uint32_t k = 0;
    if (room && room->instanceDefs) {
      for (const RoomInstanceDef& def : *room->instanceDefs) {
        if (def.record.id < 0 || !def.creationCode || def.creationCode->index == -1) continue;
        ++k;
        out.U32(static_cast<uint32_t>(def.creationCode->index));
        out.U64(CodeRef(def.creationCode));
        const std::vector<std::string>& names = g_VMProcess.debugInstanceNames;
        out.String(named < names.size() && !names[named].empty() ? names[named].c_str() : nullptr);
        ++named;
        out.U32(static_cast<uint32_t>(def.record.id));
      }
    }
    out.EndCount(at, k);
  }
}

void WriteTimelines(DebugWriter& out) {
  out.U32(static_cast<uint32_t>(Timeline_Count()));
  for (int32_t t = 0; t < Timeline_Count(); ++t) {
    CTimeline* tl = Timeline_Find(t);
    out.String(tl && !tl->name.empty() ? tl->name.c_str() : nullptr);
    out.U32(tl ? static_cast<uint32_t>(tl->moments.size()) : 0);
    if (!tl) continue;
    for (const TimelineMoment& m : tl->moments) {
      out.U32(static_cast<uint32_t>(m.time));
      out.U32(static_cast<uint32_t>(m.code ? m.code->index : -1));
      out.U64(CodeRef(m.code));
    }
  }
}

}  // namespace

void Debug_SetGameForReport(const package::Game* game) { g_game = game; }
void Debug_SetInstanceNames(std::vector<std::string> names) { g_VMProcess.debugInstanceNames = std::move(names); }

void Debug_WriteGameStructure(DebugWriter& out) {
  out.U32(kDebugMagic);
  out.U32(0);
  out.U32(2);
  out.U32(kTagVersion);
  out.U32(kReportVersion);
  out.U32(static_cast<uint32_t>(OS_GetType()));
  out.U32(kTagCode);
  WriteCodeObjects(out);
  out.U32(kTagObjects);
  WriteObjects(out);
  out.U32(kTagScripts);
  WriteScripts(out);
  out.U32(kTagNames);
  WriteNames(out);
  out.U32(kTagCreation);
  WriteCreationCode(out);
  out.U32(kTagTimelines);
  WriteTimelines(out);
  out.PatchU32(4, out.Position());
}
