// The debugger's commands: one request in, one reply out. Every field of a
// request is read through a bounds-checked reader; a request that ends early
// or announces more entries than it carries stops where the fault is, and
// what was written so far is still a well-formed reply.
#include <algorithm>
#include <cstring>

#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/data/buffer.h"
#include "runner/data/ds.h"
#include "runner/draw/surface.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/texture.h"
#include "runner/shell/profiler.h"
#include "runner/shell/timing.h"
#include "runner/net/vx_socket.h"
#include "runner/vm/debugger.h"
#include "runner/vm/debugger_wire.h"
#include "runner/world/commands.h"
#include "runner/world/instance.h"

namespace {

// One writer, created on first use, serves all commands. Each replying handler clears it first, so
// a reply's contents last only until the next command that replies.
DebugWriter& Reply() {
  static DebugWriter w;
  return w;
}

// Hands the reply to the connection's send queue: the main thread never
// waits for a debugger to take it.
void SendReply(vxSocket* socket, const uint8_t* bytes, uint32_t size) { Debug_QueueReply(socket, bytes, size); }

// ---- command 1 ----
void ReadStatus(DebugReader& in, DebugWriter& out) {
  uint32_t echo = in.U32();
  int32_t flags = in.S32();
  // Both fields are read before anything is written, so a request cut short here adds no
  // half-filled status to the reply.
  if (in.Failed()) return;
  out.U32(Debug_IsPaused() ? 1 : 0);
  out.U32(echo);
  out.S32(Debug_TakeAverageFps());
  out.U32(Debug_MemoryInUse(out.Capacity()));
  out.U64(0);
  Debug_TakeCapturedText(out);
  // Bit 0 switches the profiler on, while bit 1 switches sleeping off. Flags 3 therefore gives
  // profiler on and no sleep; flags 0 gives profiler off and sleep allowed.
  g_Profiler.SetEnabled(flags & 1);
  Pacing_SetSleepEnabled(!(flags & 2));
  // The profile of the frames since the last status, with the new flags.
  std::vector<uint8_t> report;
  g_Profiler.WriteReport(report);
  out.Raw(report.data(), report.size());
}

// ---- command 7 ----
void ReadInstances(DebugReader& in, DebugWriter& out) {
  // The argument of Count is the least number of bytes one entry takes, here a single 4-byte id.
  // It must follow the entry layout if that ever changes.
  uint32_t n = in.Count(4);
  out.U32(n);
  for (uint32_t k = 0; k < n; ++k) {
    int32_t id = in.S32();
    out.U32(static_cast<uint32_t>(id));
    // Negative ids skip the lookup and are answered like an unknown instance: the id, then 0 with
    // no record behind it.
    CInstance* inst = id >= 0 ? Instance_Find(id) : nullptr;
    if (inst) {
      out.U32(1);
      Debug_WriteInstance(out, inst);
    } else {
      out.U32(0);
    }
  }
}

// ---- command 8 ----
void ReadObjects(DebugReader& in, DebugWriter& out) {
  uint32_t n = in.Count(8);
  out.U32(n);
  for (uint32_t k = 0; k < n; ++k) {
    uint64_t ref = in.U64();
    out.U64(ref);
    VXObjectBase* object = Debug_FindObject(ref);
    if (object) {
      out.U32(1);
      Debug_WriteObjectProperties(out, object, true);
    } else {
      out.U32(0);
    }
  }
}

// ---- command 10 ----
// Patches the u32 at `at` of the watch code; false when it lies outside.
bool PatchWord(std::vector<uint8_t>& code, int64_t at, uint32_t keepMask, uint32_t value) {
  // The offset is 64-bit so that neither the caller's +4 or -4 nor the +4 here can wrap. With 12
  // bytes of code, offset 8 is accepted (8 + 4 is not above 12) and offset 9 is refused.
  if (at < 0 || at + 4 > static_cast<int64_t>(code.size())) return false;
  uint32_t word = 0;
  // Copied by bytes because the offset comes from the request and need not be aligned.
  std::memcpy(&word, code.data() + at, 4);
  // Bits set in keepMask stay as the code has them, the rest come from value. With mask
  // 0xF0000000, word 0x50000ABC and value 0x123 the result is 0x50000123; a mask of 0 replaces the
  // whole word.
  word = (word & keepMask) | (value & ~keepMask);
  std::memcpy(code.data() + at, &word, 4);
  return true;
}

// Reads one watch; false when the request is malformed (the watch is not run).
bool ReadWatch(DebugReader& in, uint32_t* id, std::vector<uint8_t>* code, std::vector<std::string>* strings) {
  const DebugInterpreterHooks& vm = Debug_InterpreterHooks();
  *id = in.U32();
  in.String();  // the watch's own text: only the debugger shows it
  uint32_t size = in.Count(1);
  // The size has to be known good before the bytes at the read position are copied.
  if (in.Failed()) return false;
  code->assign(in.Here(), in.Here() + size);
  in.Skip(size);
  // A patch outside the code only clears this flag. Reading goes on to the end of the watch, so
  // the next watch in the request still starts at its right place.
  bool ok = true;
  uint32_t vars = in.Count(8);
  for (uint32_t v = 0; v < vars && !in.Failed(); ++v) {
    std::string name = in.String();
    uint32_t k = in.Count(4);
    // The name is looked up only while the reader is good: the lookup gives new names an id, and a
    // damaged request must not create one.
    int32_t varId = vm.variableId && !in.Failed() ? vm.variableId(name.c_str()) : -1;
    // Each offset names a position whose following word is patched, so offset 8 changes bytes 12
    // to 15. The top four bits of that word are kept and the id fills the lower 28.
    for (uint32_t j = 0; j < k; ++j)
      ok &= PatchWord(*code, int64_t{in.U32()} + 4, 0xF0000000u, static_cast<uint32_t>(varId));
  }
  uint32_t funcs = in.Count(8);
  for (uint32_t f = 0; f < funcs && !in.Failed(); ++f) {
    std::string name = in.String();
    uint32_t k = in.Count(4);
    int32_t fnId = vm.functionId && !in.Failed() ? vm.functionId(name.c_str()) : -1;
    for (uint32_t j = 0; j < k; ++j) ok &= PatchWord(*code, int64_t{in.U32()} + 4, 0, static_cast<uint32_t>(fnId));
  }
  uint32_t t = in.Count(4);
  for (uint32_t s = 0; s < t && !in.Failed(); ++s) strings->push_back(in.String());
  uint32_t e = in.Count(4);
  // These offsets point just past the word to replace, so offset 4 changes bytes 0 to 3. Offset 0
  // becomes -4, which PatchWord refuses, and the watch is then not run.
  for (uint32_t j = 0; j < e; ++j) ok &= PatchWord(*code, int64_t{in.U32()} - 4, 0, 0xC0070000u);
  return ok && !in.Failed();
}

// Reads and runs the watches one after the other. Each gets an answer of its id and a value, and a
// watch that could not run gets an explanatory text as its value.
void EvaluateWatches(DebugReader& in, DebugWriter& out) {
  // A watch takes at least its id and six empty counts.
  uint32_t n = in.Count(28);
  out.U32(n);
  const DebugInterpreterHooks& vm = Debug_InterpreterHooks();
  // The loop runs all n rounds even after a read failure, because the count is already in the
  // reply and must match the answers behind it.
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t id = 0;
    std::vector<uint8_t> code;
    std::vector<std::string> strings;
    bool readable = ReadWatch(in, &id, &code, &strings);
    RValue result = MakeReal(0);
    // Watch code runs only in an interpreter, and only when every fix-up
    // landed inside it.
    bool ran = readable && vm.evaluateWatch && vm.evaluateWatch(code, strings, &result);
    if (!ran) RValue_SetString(&result, "Unable to evaluate");
    out.U32(id);
    Debug_WriteValue(out, &result);
    // The result may own a string, so it is released in each round once it has been written.
    RValue_Free(&result);
  }
}

// ---- command 11 ----
void ReadState(DebugReader& in, DebugWriter& out) {
  int32_t flags = in.S32();
  if (in.Failed()) return;
  // Asked once, so that the flag sent and the layout chosen below cannot disagree.
  bool paused = Debug_IsPaused();
  out.U32(paused ? 1 : 0);
  if (paused) {
    out.U32(Debug_MemoryInUse(out.Capacity()));
    out.U64(0);
    Debug_WritePausedState(out, flags);
  } else {
    Debug_WriteRunningState(out, flags);
  }
}

// ---- command 12 ----
void ReadArrays(DebugReader& in, DebugWriter& out) {
  uint32_t n = in.Count(12);
  out.U32(n);
  for (uint32_t k = 0; k < n; ++k) {
    uint64_t ref = in.U64();
    int32_t start = in.S32();
    Debug_WriteArrayPage(out, ref, start);
  }
}

// ---- command 13 ----
void ReadDataStructures(DebugReader& in, DebugWriter& out) {
  uint32_t n = in.Count(12);
  out.U32(n);
  for (uint32_t k = 0; k < n; ++k) {
    int32_t kind = in.S32();
    int32_t id = in.S32();
    int32_t start = in.S32();
    out.U32(static_cast<uint32_t>(kind));
    out.U32(static_cast<uint32_t>(id));
    // A negative start is echoed as 0, while the page writer receives the value as it was sent.
    out.U32(static_cast<uint32_t>(start < 0 ? 0 : start));
    Debug_WriteDsPage(out, kind, id, start);
  }
}

// ---- command 16 ----
void ReadBuffers(DebugReader& in, DebugWriter& out, const uint8_t* request) {
  uint32_t n = in.Count(8);
  out.U32(n);
  for (uint32_t k = 0; k < n; ++k) {
    int32_t id = in.S32();
    uint32_t page = in.U32();
    out.U32(static_cast<uint32_t>(id));
    IBuffer* b = Buffer_Lookup(id);
    // A buffer whose data is the very request being answered is treated like a missing one: the
    // marker goes out and no further fields follow.
    if (!b || b->GetData() == request) {
      out.U32(kDebugNotAsked);
      continue;
    }
    int32_t size = b->GetSize();
    // Taken in 64 bits: a page number too large for 32 bits is past the end
    // (the last page), never a wrap back to the buffer's start.
    int64_t start = int64_t{page} * 1024;
    // A start past the end falls back to the last page. For size 2500, page 9 gives 9216, which
    // becomes 2499 / 1024 * 1024 = 2048. The size - 1 matters for exact multiples: size 2048 ends
    // on page 1, not on an empty page 2. An empty buffer starts at 0.
    if (start >= size) start = size > 0 ? int64_t{(size - 1) / 1024} * 1024 : 0;
    // The last page may be short: size 2500 from 2048 leaves 452 bytes.
    int64_t count = std::clamp<int64_t>(size - start, 0, 1024);
    out.U32(static_cast<uint32_t>(size));
    out.U32(static_cast<uint32_t>(b->GetType()));
    out.U32(static_cast<uint32_t>(b->GetAlignment()));
    out.U32(static_cast<uint32_t>(b->GetCursor()));
    out.U32(static_cast<uint32_t>(start));
    out.U32(static_cast<uint32_t>(count));
    if (count > 0) out.Raw(b->GetData() + start, static_cast<size_t>(count));
  }
}

// ---- command 17 ----
bool SetElement(int32_t kind, int32_t id, int32_t pos, int32_t pos2, const RValue* value) {
  // Each case finds a pointer to the live element and leaves it null when there is none, so the
  // store below is shared by all kinds.
  RValue* slot = nullptr;
  switch (kind) {
    case DEBUG_DS_LIST:
      if (CDS_List* l = DsLists().Get(id); l && pos >= 0 && pos < l->Size()) slot = l->GetValue(pos);
      break;
    case DEBUG_DS_MAP:
      if (CDS_Map* m = DsMaps().Get(id); m && pos >= 0 && pos < m->Size()) {
        // Maps have no positions of their own, so pos counts steps in the FindFirst/FindNext
        // order: pos 2 is the first key followed by two steps. The key found then leads to the
        // value's slot.
        int32_t index = 0;
        const RValue* key = m->FindFirst();
        for (; key && index < pos; ++index) key = m->FindNext(key);
        if (key) slot = m->Find(key);
      }
      break;
    case DEBUG_DS_STACK:
      if (CDS_Stack* s = DsGetStackTable().Get(id)) slot = s->FromTop(pos);
      break;
    case DEBUG_DS_QUEUE:
      if (CDS_Queue* q = DsGetQueueTable().Get(id)) slot = q->FromHead(pos);
      break;
    case DEBUG_DS_PRIORITY:
      if (CDS_Priority* p = DsGetPriorityTable().Get(id)) slot = p->ValueAt(pos);
      break;
    case DEBUG_DS_GRID:
      // Only grids use the second position.
      if (CDS_Grid* g = DsGetGridTable().Get(id); g && g->Inside(pos, pos2)) slot = g->Cell(pos, pos2);
      break;
    default: break;
  }
  if (!slot) return false;
  // Copied, not moved: the caller still owns its value and frees it afterwards.
  RValue_Copy(slot, value);
  return true;
}

void SetDataStructureValue(DebugReader& in, DebugWriter& out) {
  int32_t kind = in.S32();
  int32_t id = in.S32();
  int32_t pos = in.S32();
  int32_t pos2 = in.S32();
  uint32_t type = in.U32();
  RValue value = MakeReal(0);
  // Type 1 carries a string; every other type is read as a 64-bit real.
  if (type == 1) {
    std::string text = in.String();
    RValue_SetStringLen(&value, text.data(), static_cast<uint32_t>(text.size()));
  } else {
    value = MakeReal(in.F64());
  }
  // The reader is checked first, so a request that ended early never writes a made-up value into
  // the game's data.
  bool stored = !in.Failed() && SetElement(kind, id, pos, pos2, &value);
  RValue_Free(&value);
  out.U32(stored ? 1 : 0);
}

// ---- command 18 ----
// One surface's (kind 0) or texture's pixels: false when there is no device
// or no such thing, or the read fails. The device is touched only from its
// own thread, never from the keep-alive thread while a dialog blocks the main
// thread.
bool WritePixels(DebugWriter& out, int32_t id, int32_t kind) {
  if (!Debug_OnGraphicsThread()) return false;
  // With kind 0 the id is a surface and its texture is looked up; with any other kind the id is
  // the texture itself and the surface goes out as -1.
  int32_t texture = kind == 0 ? (Surface_Exists(id) ? Surface_GetTexture(id) : -1) : id;
  int32_t surface = kind == 0 ? id : -1;
  TextureSlot* slot = texture >= 0 ? GR_Texture_GetSlot(texture) : nullptr;
  if (!slot || !slot->record) return false;
  // Drawing still waiting in the batch has to reach the target before its pixels are read.
  GraphicsFlush();
  int32_t w = slot->width, h = slot->height;
  uint8_t* pixels = kind == 0 ? GR_Surface_ReadPixels(slot->record, 0, 0, w, h)
                              : GR_Surface_ReadPixelsWhole(slot->record, 0, 0, w, h);
  // Nothing has been written to the reply up to here, so on failure the caller can put a single -1
  // in place of the record.
  if (!pixels) return false;
  // Four bytes per pixel: 320 by 240 makes 307200.
  uint32_t bytes = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4;
  out.S32(texture);
  out.S32(surface);
  out.U32(static_cast<uint32_t>(w));
  out.U32(static_cast<uint32_t>(h));
  out.U32(bytes);
  out.Raw(pixels, bytes);
  KW_FREE(pixels);
  return true;
}

void ReadSurfaces(DebugReader& in, DebugWriter& out) {
  uint32_t n = in.Count(8);
  out.U32(n);
  for (uint32_t k = 0; k < n; ++k) {
    int32_t id = in.S32();
    int32_t kind = in.S32();
    // The -1 stands where a record has its texture id. That id is never negative in a written
    // record, so the two cannot be confused.
    if (!WritePixels(out, id, kind)) out.S32(-1);
  }
}

// Serves both a lone command and the parts of a batch. Command 19 has no case here, so a batch
// inside a batch is reported as unknown instead of recursing.
void ReadCommand(int32_t command, DebugReader& in, DebugWriter& out, const uint8_t* request) {
  switch (command) {
    case 1: ReadStatus(in, out); break;
    case 7: ReadInstances(in, out); break;
    case 8: ReadObjects(in, out); break;
    case 10: EvaluateWatches(in, out); break;
    case 11: ReadState(in, out); break;
    case 12: ReadArrays(in, out); break;
    case 13: ReadDataStructures(in, out); break;
    case 16: ReadBuffers(in, out, request); break;
    case 17: SetDataStructureValue(in, out); break;
    case 18: ReadSurfaces(in, out); break;
    default: g_Console.debug->Output("Debug_ReadCommand: unknown command %d\n", command); break;
  }
}

void HandleCommandPacket(int32_t command, vxSocket* socket, const uint8_t* bytes, int32_t size) {
  DebugWriter& out = Reply();
  out.Clear();
  out.U32(kDebugMagic);
  // Holds the place of the packet length, which is patched in at byte 4 once the reply is
  // complete.
  out.U32(0);
  out.U32(static_cast<uint32_t>(command));
  DebugReader in(bytes, static_cast<size_t>(size));
  // Skips the request header; its last word, at byte 12, is the command the caller has already
  // read.
  in.Skip(16);
  if (command == 19) {
    // A sub-command takes at least its own id.
    uint32_t n = in.Count(4);
    const uint32_t countAt = out.BeginCount();
    uint32_t answered = 0;
    for (uint32_t k = 0; k < n && !in.Failed(); ++k) {
      int32_t sub = in.S32();
      // Checked before the id is written, so a missing sub-command leaves no trace. One that fails
      // midway is still counted, since its id and partial answer are already in the reply.
      if (in.Failed()) break;
      out.U32(static_cast<uint32_t>(sub));
      ReadCommand(sub, in, out, bytes);
      ++answered;
    }
    // A request cut short ends the batch: the count says how many
    // sub-replies follow, so the debugger never reads past the last one.
    out.EndCount(countAt, answered);
  } else {
    ReadCommand(command, in, out, bytes);
  }
  // The failure is only logged; the reply goes out regardless.
  if (in.Failed()) g_Console.debug->Output("Debugger: request %d ended early or announced too much\n", command);
  out.PatchU32(4, out.Position());
  SendReply(socket, out.Data(), out.Position());
}

// Applies the entries in request order and sends no reply. An entry is a 64-bit location and a
// 32-bit switch, where any non-zero value means on.
void SetBreakpoints(const uint8_t* bytes, int32_t size) {
  DebugReader in(bytes, static_cast<size_t>(size));
  in.Skip(16);
  uint32_t n = in.Count(12);
  const DebugInterpreterHooks& vm = Debug_InterpreterHooks();
  for (uint32_t k = 0; k < n; ++k) {
    uint64_t location = in.U64();
    uint32_t on = in.U32();
    if (vm.setBreakpoint) vm.setBreakpoint(location, on != 0);
  }
}

void SendPickedInstance(vxSocket* socket) {
  DebugWriter& out = Reply();
  out.Clear();
  out.U32(kDebugMagic);
  // The whole length, known beforehand: four 32-bit words, so no patching is needed.
  out.U32(16);
  out.U32(15);
  out.U32(static_cast<uint32_t>(Debug_PickedInstance()));
  SendReply(socket, out.Data(), out.Position());
}

void SendGameStructure(vxSocket* socket) {
  DebugWriter& out = Reply();
  // The report writes its own header and patches its length at byte 4, so it must start in an
  // empty writer.
  out.Clear();
  Debug_WriteGameStructure(out);
  g_Console.debug->Output("Debug_SendGameStructure: packet size %d\n", static_cast<int32_t>(out.Position()));
  SendReply(socket, out.Data(), out.Position());
}

}  // namespace

// Commands that send no reply, such as pause or step, leave the previous one in place here.
const DebugWriter& Debug_LastReply() { return Reply(); }

void ProcessDebugPacket(vxSocket* socket, const uint8_t* bytes, int32_t size) {
  // The command sits in bytes 12 to 15, so 16 bytes are the least that can be dispatched. The
  // handlers rely on this check when they skip the header.
  if (!bytes || size < 16) {
    g_Console.debug->Output("Debugger: request of %d bytes dropped (no command)\n", size);
    return;
  }
  DebugReader head(bytes, static_cast<size_t>(size));
  head.Skip(12);
  int32_t command = head.S32();
  switch (command) {
    case 1:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18:
    case 19: HandleCommandPacket(command, socket, bytes, size); break;
    case 2: SendGameStructure(socket); break;
    case 3: Debug_Pause(); break;
    case 4: Debug_SetPaused(false); break;
    case 6: {
      // The step kind follows the header, so this request needs at least 20 bytes.
      int32_t kind = head.S32();
      if (head.Failed()) {
        g_Console.debug->Output("Debugger: step request without its kind dropped\n");
        break;
      }
      Debug_Step(kind);
      break;
    }
    case 9: SetBreakpoints(bytes, size); break;
    case 14: Command_GameRestart(); break;
    case 15: SendPickedInstance(socket); break;
    default: g_Console.output->Output("ProcessDebugPacket called with unknown command %d\n", command); break;
  }
}
