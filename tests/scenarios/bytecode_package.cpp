// Writes the small bytecode packages of the bytecode scenario into a folder:
//   hello.win        one room with one instance whose Create event is bytecode:
//                    it prints "hello", calls the bytecode script scr_greet
//                    (which prints "from script") directly and through
//                    script_execute, and ends the game
//   no_function.win  the same code calling a function no runner has
//   bad_entry.win    a CODE entry that points past its chunk
//   bad_string.win   push.s naming an entry past the end of the string table
//   bad_index.win    the Create event naming a code index CODE does not have
//   bad_argcount.win the Create event calling string_pos (two arguments) with one
// The code is assembled with the interpreter tests' assembler and laid into
// the CODE, VARI and FUNC chunks with the package builder.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/vm/assembler.h"
#include "tools/packer/package_writer.h"

namespace {

using namespace vmtest;

class Body {
 public:
  explicit Body(uint32_t at) : m_at(at) {}
  uint32_t Pos() const { return m_at + static_cast<uint32_t>(bytes.size()); }
  void U32(uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    bytes.insert(bytes.end(), b, b + 4);
  }
  uint32_t Text(const char* s) {
    const uint32_t at = Pos();
    bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
    while (bytes.size() % 4) bytes.push_back(0);
    return at;
  }
  std::vector<uint8_t> bytes;

 private:
  uint32_t m_at;
};

struct Variant {
  const char* file;
  const char* printName;   // the function the Create event calls with "hello"
  bool entryPastChunk;     // the CODE entry offset points beyond the chunk
  int32_t text = 0;        // the string-table entry push.s names
  int32_t createCode = 0;  // the code index of the Create event
};

bool Write(const std::string& folder, const Variant& v) {
  package::Game game;
  game.header.gameName = "bytecode";
  game.header.displayName = "bytecode";
  game.header.roomOrder = {0};
  game.strings = {"hello"};  // string 0, named by push.s
  package::Object object;
  object.name = "obj_hello";
  object.events[package::kEvCreate] = {package::Event{0, v.createCode}};
  game.objects = {object};
  package::Room room;
  room.name = "rm_hello";
  room.instances = {package::InstanceDef{16, 16, 0, 100001}};
  game.rooms = {room};

  game.strings.push_back("from script");  // string 1
  game.scripts = {package::Script{"scr_greet", 1}};

  // A code block and the built-in calls in it, by offset in the block.
  struct Block {
    const char* name;
    Asm code;
    std::vector<std::pair<const char*, int32_t>> calls;
    uint32_t start = 0;  // package offset of its first instruction
    void Call(const char* function, uint16_t argc) {
      calls.push_back({function, code.Here()});
      code.Call(0, argc).PopZ(V);
    }
  };
  // Code 0, the Create event: show_debug_message("hello"); scr_greet();
  // script_execute(scr_greet); game_end();
  Block create{"ksc_Object_obj_hello_Create_0", {}, {}};
  create.code.PushS(v.text).Conv(S, V);
  create.Call(v.printName, 1);
  create.code.Call(kVarBase + 0, 0).PopZ(V);
  create.code.PushD(0).Conv(D, V);
  create.Call("script_execute", 1);
  create.Call("game_end", 0);
  // Code 1, the script: show_debug_message("from script");
  Block greet{"ksc_Script_scr_greet", {}, {}};
  greet.code.PushS(1).Conv(S, V);
  greet.Call("show_debug_message", 1);
  Block* blocks[] = {&create, &greet};

  packer::BytecodeWriters writers;
  writers.code = [&](uint32_t at) {
    Body b(at);
    b.U32(2);
    const uint32_t offsets = b.Pos();
    b.U32(0), b.U32(0);
    for (size_t k = 0; k < 2; ++k) {
      Block& block = *blocks[k];
      const uint32_t entry = b.Pos();
      const uint32_t offset = v.entryPastChunk ? entry + 4096 : entry;
      std::memcpy(&b.bytes[offsets - at + 4 * k], &offset, 4);
      b.U32(entry + 20 + static_cast<uint32_t>(block.code.bytes.size()));  // the name follows the code
      b.U32(static_cast<uint32_t>(block.code.bytes.size()));
      b.U32(0);  // no locals, no arguments
      b.U32(8);  // the instructions start 8 bytes after this word
      b.U32(0);
      block.start = b.Pos();
      b.bytes.insert(b.bytes.end(), block.code.bytes.begin(), block.code.bytes.end());
      b.Text(block.name);
    }
    return b.bytes;
  };
  writers.variables = [](uint32_t at) {
    Body b(at);
    for (int i = 0; i < 3; ++i) b.U32(0);  // no globals, instance or local variables
    return b.bytes;
  };
  // One record per call site (a chain of one occurrence each).
  writers.functions = [&](uint32_t at) {
    std::vector<std::pair<const char*, uint32_t>> sites;
    for (const Block* block : blocks)
      for (auto [function, offset] : block->calls) sites.push_back({function, block->start + offset});
    Body b(at);
    b.U32(static_cast<uint32_t>(sites.size()));
    const uint32_t records = b.Pos();
    for (size_t i = 0; i < 3 * sites.size(); ++i) b.U32(0);
    b.U32(0);  // the local-name table: no code block names locals
    for (size_t i = 0; i < sites.size(); ++i) {
      const uint32_t fields[3] = {b.Text(sites[i].first), 1, sites[i].second};
      std::memcpy(&b.bytes[records - at + 12 * i], fields, 12);
    }
    return b.bytes;
  };
  packer::WriteResult w = packer::WritePackage(game, writers);
  if (!w.ok()) {
    std::fprintf(stderr, "%s: %s\n", v.file, w.error.c_str());
    return false;
  }
  std::ofstream out(folder + "/" + v.file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(w.bytes.data()), static_cast<std::streamsize>(w.bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const Variant variants[] = {{"hello.win", "show_debug_message", false},
                              {"no_function.win", "no_such_function", false},
                              {"bad_entry.win", "show_debug_message", true},
                              {"bad_string.win", "show_debug_message", false, 100000},
                              {"bad_index.win", "show_debug_message", false, 0, 7},
                              {"bad_argcount.win", "string_pos", false}};
  for (const Variant& v : variants) {
    if (!Write(argv[1], v)) return 1;
  }
  return 0;
}
