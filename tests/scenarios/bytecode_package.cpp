// Writes the small bytecode packages of the bytecode scenario into a folder:
//   hello.win        one room with one instance whose Create event is bytecode:
//                    show_debug_message("hello"); game_end();
//   no_function.win  the same code calling a function no runner has
//   bad_entry.win    a CODE entry that points past its chunk
//   bad_string.win   push.s naming an entry past the end of the string table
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
};

bool Write(const std::string& folder, const Variant& v) {
  package::Game game;
  game.header.gameName = "bytecode";
  game.header.displayName = "bytecode";
  game.header.roomOrder = {0};
  game.strings = {"hello"};  // string 0, named by push.s
  package::Object object;
  object.name = "obj_hello";
  object.events[package::kEvCreate] = {package::Event{0, 0}};
  game.objects = {object};
  package::Room room;
  room.name = "rm_hello";
  room.instances = {package::InstanceDef{16, 16, 0, 100001}};
  game.rooms = {room};

  // show_debug_message("hello"); game_end();
  Asm code;
  code.PushS(v.text).Conv(S, V);
  const int32_t printCall = code.Here();
  code.Call(0, 1).PopZ(V);
  const int32_t endCall = code.Here();
  code.Call(0, 0).PopZ(V);

  uint32_t codeStart = 0;
  packer::BytecodeWriters writers;
  writers.code = [&](uint32_t at) {
    Body b(at);
    b.U32(1);
    const uint32_t entry = b.Pos() + 4;
    b.U32(v.entryPastChunk ? entry + 4096 : entry);
    const uint32_t name = entry + 20 + static_cast<uint32_t>(code.bytes.size());
    b.U32(name);
    b.U32(static_cast<uint32_t>(code.bytes.size()));
    b.U32(0);  // no locals, no arguments
    b.U32(8);  // the instructions start 8 bytes after this word
    b.U32(0);
    codeStart = b.Pos();
    b.bytes.insert(b.bytes.end(), code.bytes.begin(), code.bytes.end());
    b.Text("gml_Object_obj_hello_Create_0");
    return b.bytes;
  };
  writers.variables = [](uint32_t at) {
    Body b(at);
    for (int i = 0; i < 3; ++i) b.U32(0);  // no globals, instance or local variables
    return b.bytes;
  };
  writers.functions = [&](uint32_t at) {
    Body b(at);
    b.U32(2);
    const uint32_t records = b.Pos();
    for (int i = 0; i < 6; ++i) b.U32(0);
    b.U32(0);  // the local-name table: no code block names locals
    const uint32_t print = b.Text(v.printName);
    const uint32_t end = b.Text("game_end");
    const uint32_t fields[6] = {print, 1, codeStart + static_cast<uint32_t>(printCall),
                                end,   1, codeStart + static_cast<uint32_t>(endCall)};
    for (int i = 0; i < 6; ++i) std::memcpy(&b.bytes[records - at + 4u * i], &fields[i], 4);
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
                              {"bad_string.win", "show_debug_message", false, 100000}};
  for (const Variant& v : variants) {
    if (!Write(argv[1], v)) return 1;
  }
  return 0;
}
