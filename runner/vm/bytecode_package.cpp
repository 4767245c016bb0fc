#include "runner/vm/bytecode_package.h"

#include <algorithm>
#include <cstring>

#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/vm/bytecode.h"

using namespace vm;

namespace {

// Bounds-checked reads of the package.
class PackageView {
 public:
  explicit PackageView(std::span<uint8_t> bytes) : bytes_(bytes) {}

  bool Has(uint64_t offset, uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  bool U32(uint64_t offset, uint32_t* out) const {
    if (!Has(offset, 4)) return false;
    *out = Load<uint32_t>(bytes_.data() + offset);
    return true;
  }
  void PutU32(uint64_t offset, uint32_t v) { Store<uint32_t>(bytes_.data() + offset, v); }
  // A zero-terminated text at a package offset; null when it runs past the end.
  const char* Text(uint32_t offset) const {
    if (offset >= bytes_.size()) return nullptr;
    const void* end = std::memchr(bytes_.data() + offset, 0, bytes_.size() - offset);
    return end ? reinterpret_cast<const char*>(bytes_.data() + offset) : nullptr;
  }
  uint8_t* At(uint64_t offset) { return bytes_.data() + offset; }

 private:
  std::span<uint8_t> bytes_;
};

struct Loader {
  PackageView view;
  const BytecodeChunks& chunks;
  std::string* error;
  bool unbound = false;

  bool Fail(const std::string& text) {
    if (error) *error = text;
    return false;
  }
  // A name the runner has nothing for: the game's own load error, its text
  // cut to what the error report holds.
  bool FailUnbound(const char* what, const char* name) {
    unbound = true;
    return Fail((std::string("Error on load\nUnable to find ") + what + " " + name + "\n").substr(0, kUnboundTextMax));
  }

  // Walks a chain of `count` occurrences from `first`, handing each the
  // offset of its second word; `step` gives the distance to the next one
  // from the old word.
  template <typename Write>
  bool WalkChain(const char* name, uint32_t count, uint32_t first, Write write) {
    int64_t at = first;
    for (uint32_t k = 0; k < count; ++k) {
      if (at < chunks.codeOffset || at + 8 > static_cast<int64_t>(chunks.codeOffset) + chunks.codeLength ||
          (at - chunks.codeOffset) % 4 != 0) {
        return Fail(std::string("the reference chain of ") + name + " leaves the code at offset " + std::to_string(at));
      }
      uint32_t old = 0;
      view.U32(static_cast<uint64_t>(at) + 4, &old);
      const int64_t step = write(static_cast<uint64_t>(at) + 4, old);
      at += step;
    }
    return true;
  }

  bool Vari(BytecodeProgram* program) {
    const uint32_t start = chunks.variOffset;
    const uint64_t end = static_cast<uint64_t>(start) + chunks.variLength;
    uint64_t at = start;
    if (chunks.format >= 15) {
      uint32_t counts[3];
      for (uint32_t& c : counts) {
        if (!view.U32(at, &c) || at + 4 > end) return Fail("VARI: the chunk is too short for its counts");
        at += 4;
      }
      if (counts[1] == 0) counts[1] = 2;
      if (counts[0] > 1000000 || counts[1] > 1000000 || counts[2] > 1000000) {
        return Fail("VARI: variable counts out of range");
      }
      program->globalCount = static_cast<int32_t>(counts[0]);
      program->instanceCount = static_cast<int32_t>(counts[1]);
      program->localCount = static_cast<int32_t>(counts[2]);
      g_Console.debug->Output("got %d global variables\n", program->globalCount);
      g_Console.debug->Output("got %d instance variables\n", program->instanceCount);
      g_Console.debug->Output("got %d local variables\n", program->localCount);
      Code_Variable_AllocNames(program->globalCount, program->instanceCount, program->localCount);
    }
    const uint32_t recordSize = chunks.format >= 15 ? 20 : 12;
    for (; at + recordSize <= end; at += recordSize) {
      uint32_t nameOffset = 0, kind = 0, id = 0, count = 0, first = 0;
      view.U32(at, &nameOffset);
      const char* name = view.Text(nameOffset);
      if (!name) return Fail("VARI: a variable name lies outside the package");
      int32_t runtimeId;
      uint32_t stepBits;
      if (chunks.format >= 15) {
        view.U32(at + 4, &kind);
        view.U32(at + 8, &id);
        view.U32(at + 12, &count);
        view.U32(at + 16, &first);
        int32_t k = static_cast<int32_t>(kind);
        if (static_cast<int32_t>(id) == kVariKindBuiltin) k = kVariKindBuiltin;
        runtimeId = Code_Variable_SetVariName(name, k, static_cast<int32_t>(id));
        stepBits = 28;
      } else {
        view.U32(at + 4, &count);
        view.U32(at + 8, &first);
        runtimeId = Code_Variable_GetId(name);
        stepBits = 29;
      }
      if (runtimeId < 0) return FailUnbound("variable", name);
      const uint32_t mask = (1u << stepBits) - 1;
      const bool ok = WalkChain(name, count, first, [&](uint64_t word, uint32_t old) -> int64_t {
        view.PutU32(word, (old & 0xF0000000u) | (static_cast<uint32_t>(runtimeId) & 0x0FFFFFFFu));
        const uint32_t raw = old & mask;
        return static_cast<int32_t>(raw << (32 - stepBits)) >> (32 - stepBits);
      });
      if (!ok) return false;
    }
    return true;
  }

  bool Func() {
    const uint32_t start = chunks.funcOffset;
    const uint64_t end = static_cast<uint64_t>(start) + chunks.funcLength;
    uint64_t at = start;
    uint64_t recordsEnd = end;
    if (chunks.format >= 15) {
      uint32_t count = 0;
      if (!view.U32(at, &count) || at + 4 > end) return Fail("FUNC: the chunk is too short for its count");
      at += 4;
      if (count > (end - at) / 12) return Fail("FUNC: more functions than the chunk holds");
      recordsEnd = at + 12ull * count;
    }
    for (; at + 12 <= recordsEnd; at += 12) {
      uint32_t nameOffset = 0, count = 0, first = 0;
      view.U32(at, &nameOffset);
      view.U32(at + 4, &count);
      view.U32(at + 8, &first);
      const char* name = view.Text(nameOffset);
      if (!name) return Fail("FUNC: a function name lies outside the package");
      int32_t id = -1;
      if (!Function_Find(name, &id)) return FailUnbound("function", name);
      const bool ok = WalkChain(name, count, first, [&](uint64_t word, uint32_t old) -> int64_t {
        view.PutU32(word, static_cast<uint32_t>(id));
        return static_cast<int32_t>(old);
      });
      if (!ok) return false;
    }
    return chunks.format < 15 || LocalNames(recordsEnd, end);
  }

  // The local-name table after the function records: a count of code
  // entries, each a local count, the entry's name and that many pairs of a
  // slot word and a name (a name offset of 0 names nothing). The k-th pair
  // names local k: the slot word is not read. A chunk that ends with its
  // records has none.
  bool LocalNames(uint64_t at, uint64_t end) {
    auto word = [&](uint32_t* out) {
      if (at + 4 > end || !view.U32(at, out)) return false;
      at += 4;
      return true;
    };
    if (at == end) return true;
    uint32_t entries = 0;
    if (!word(&entries)) return Fail("FUNC: the local-name table is too short for its count");
    for (uint32_t k = 0; k < entries; ++k) {
      const std::string where = "FUNC: local-name entry " + std::to_string(k);
      uint32_t count = 0, nameOffset = 0;
      if (!word(&count) || !word(&nameOffset)) return Fail(where + " runs past the chunk");
      if (count > (end - at) / 8) return Fail(where + " names more locals than the chunk holds");
      const char* codeName = view.Text(nameOffset);
      if (!codeName) return Fail(where + ": the code name lies outside the package");
      std::vector<std::string> names(count);
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t slot = 0, localOffset = 0;
        word(&slot);
        word(&localOffset);
        if (localOffset == 0) continue;
        const char* local = view.Text(localOffset);
        if (!local) return Fail(where + ": a local name lies outside the package");
        names[i] = local;
      }
      Code_Variable_SetLocalNames(codeName, std::move(names));
    }
    return true;
  }

  bool Code(BytecodeProgram* program, const VMVerifyLimits& limits) {
    const uint32_t start = chunks.codeOffset;
    const uint64_t end = static_cast<uint64_t>(start) + chunks.codeLength;
    uint32_t count = 0;
    if (!view.U32(start, &count) || start + 4ull > end) return Fail("CODE: the chunk is too short for its count");
    if (count > (chunks.codeLength - 4) / 4) return Fail("CODE: more entries than the chunk holds");
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t entry = 0;
      view.U32(start + 4ull + 4ull * k, &entry);
      const std::string where = "CODE entry " + std::to_string(k);
      const uint32_t header = chunks.format >= 15 ? 20 : 8;
      if (entry < start || entry + static_cast<uint64_t>(header) > end) return Fail(where + " lies outside the chunk");
      uint32_t nameOffset = 0, length = 0, counts = 0, relative = 0, shared = 0;
      view.U32(entry, &nameOffset);
      view.U32(entry + 4ull, &length);
      uint64_t codeAt = entry + 8ull;
      if (chunks.format >= 15) {
        view.U32(entry + 8ull, &counts);
        view.U32(entry + 12ull, &relative);
        view.U32(entry + 16ull, &shared);
        codeAt = static_cast<uint64_t>(static_cast<int64_t>(entry) + 12 + static_cast<int32_t>(relative));
      }
      const char* name = view.Text(nameOffset);
      if (!name) return Fail(where + ": the name lies outside the package");
      if (codeAt < start || codeAt + length > end) return Fail(where + ": the code lies outside the chunk");
      auto code = std::make_unique<CCode>(-1, false);
      code->name = name;
      code->index = static_cast<int32_t>(k);
      code->localsCount = static_cast<int32_t>(counts & 0xFFFF);
      code->argsCount = static_cast<int32_t>(counts >> 16);
      code->vmBuffer = new VMBuffer;
      code->vmBuffer->bytes.assign(view.At(codeAt), view.At(codeAt) + length);
      if (chunks.format < 15) Code_ConvertOldOpcodes(code->vmBuffer->bytes.data(), length);
      VMVerifyLimits blockLimits = limits;
      if (blockLimits.locals < 0) blockLimits.locals = std::max(program->localCount, code->localsCount);
      std::string fault;
      if (!VM_VerifyCodeObject(code.get(), blockLimits, &fault)) return Fail(where + " (" + name + "): " + fault);
      (void)shared;  // a shared block is read like any other: its own copy of the bytes it names
      program->codes.push_back(std::move(code));
    }
    return true;
  }
};

}  // namespace

void Code_ConvertOldOpcodes(uint8_t* code, uint32_t length) {
  static constexpr uint8_t kOldToNew[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                            20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
  for (uint32_t pc = 0; pc + 4 <= length;) {
    uint32_t w = Load<uint32_t>(code + pc);
    const uint8_t b = static_cast<uint8_t>(w >> 24);
    const uint8_t next = kOldToNew[b % 32];
    w = (w & ~(0x1Fu << 24)) | (static_cast<uint32_t>(next) << 24);
    if (next == kOpSet) w = (w & ~0xFF00u) | (static_cast<uint32_t>(static_cast<uint8_t>(b - 16)) << 8);
    Store(code + pc, w);
    pc += InstructionLength(w);
  }
}

bool Bytecode_LoadVariables(std::span<uint8_t> package, const BytecodeChunks& chunks, BytecodeProgram* program,
                            std::string* error, bool* unboundName) {
  Loader loader{PackageView(package), chunks, error};
  if (unboundName) *unboundName = false;
  const PackageView& view = loader.view;
  if (!view.Has(chunks.codeOffset, chunks.codeLength) || !view.Has(chunks.variOffset, chunks.variLength)) {
    return loader.Fail("a bytecode chunk lies outside the package");
  }
  BytecodeProgram counts;
  if (chunks.variLength > 0 && !loader.Vari(&counts)) {
    if (unboundName) *unboundName = loader.unbound;
    return false;
  }
  program->globalCount = counts.globalCount;
  program->instanceCount = counts.instanceCount;
  program->localCount = counts.localCount;
  return true;
}

bool Bytecode_LoadCode(std::span<uint8_t> package, const BytecodeChunks& chunks, VMVerifyLimits limits,
                       BytecodeProgram* program, std::string* error, bool* unboundName) {
  Loader loader{PackageView(package), chunks, error};
  if (unboundName) *unboundName = false;
  const PackageView& view = loader.view;
  if (!view.Has(chunks.codeOffset, chunks.codeLength) || !view.Has(chunks.funcOffset, chunks.funcLength)) {
    return loader.Fail("a bytecode chunk lies outside the package");
  }
  BytecodeProgram built;
  built.globalCount = program->globalCount;
  built.instanceCount = program->instanceCount;
  built.localCount = program->localCount;
  if (chunks.funcLength > 0 && !loader.Func()) {
    if (unboundName) *unboundName = loader.unbound;
    return false;
  }
  if (chunks.codeLength > 0 && !loader.Code(&built, limits)) return false;
  *program = std::move(built);
  return true;
}

bool Bytecode_Load(std::span<uint8_t> package, const BytecodeChunks& chunks, VMVerifyLimits limits,
                   BytecodeProgram* program, std::string* error, bool* unboundName) {
  if (unboundName) *unboundName = false;
  if (!PackageView(package).Has(chunks.funcOffset, chunks.funcLength)) {
    if (error) *error = "a bytecode chunk lies outside the package";
    return false;
  }
  BytecodeProgram built;
  if (!Bytecode_LoadVariables(package, chunks, &built, error, unboundName)) return false;
  if (!Bytecode_LoadCode(package, chunks, limits, &built, error, unboundName)) return false;
  *program = std::move(built);
  return true;
}
