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
//   launch.win       starts hello.win as a child game, says "back" once
//                    restarted and ends
//   fault.win        a script called by the Create event divides by zero
//   surface.win      moves bytes from a buffer into a surface and back
//   debug.win        a script that stops at a break word for a debugger
//   physics.win      particle data into a buffer, deletion by a polygon list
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

// A code block and the built-in calls in it, by offset in the block.
struct Block {
  const char* name;
  Asm code;
  std::vector<std::pair<const char*, int32_t>> calls;
  uint32_t start = 0;  // package offset of its first instruction
  // A call whose result is dropped.
  void Call(const char* function, uint16_t argc) {
    Value(function, argc);
    code.PopZ(V);
  }
  // A call whose result stays on the stack.
  void Value(const char* function, uint16_t argc) {
    calls.push_back({function, code.Here()});
    code.Call(0, argc);
  }
  // Pushes a number or a text (an entry of the string table) as a value.
  void Number(double d) { code.PushD(d).Conv(D, V); }
  void Text(int32_t string) { code.PushS(string).Conv(S, V); }
};

struct Variant {
  const char* file;
  const char* printName;   // the function the Create event calls with "hello"
  bool entryPastChunk;     // the CODE entry offset points beyond the chunk
  int32_t text = 0;        // the string-table entry push.s names
  int32_t createCode = 0;  // the code index of the Create event
  // In place of the hello code: the Create event's and the script's code,
  // with texts of their own from string 2 on.
  void (*create)(Block&) = nullptr;
  void (*script)(Block&) = nullptr;
  std::vector<std::string> strings = {};
  bool physicsRoom = false;
  bool objectModel = false;  // the header asks for script objects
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
  room.physics = v.physicsRoom;
  if (v.objectModel) game.header.infoFlags |= package::kInfoObjectRuntime;
  game.rooms = {room};

  game.strings.push_back("from script");  // string 1
  game.scripts = {package::Script{"scr_greet", 1}};

  game.strings.insert(game.strings.end(), v.strings.begin(), v.strings.end());
  // Code 0, the Create event: show_debug_message("hello"); scr_greet();
  // script_execute(scr_greet); game_end();
  Block create{"ksc_Object_obj_hello_Create_0", {}, {}};
  if (v.create) {
    v.create(create);
  } else {
    create.code.PushS(v.text).Conv(S, V);
    create.Call(v.printName, 1);
    create.code.Call(kVarBase + 0, 0).PopZ(V);
    create.code.PushD(0).Conv(D, V);
    create.Call("script_execute", 1);
    create.Call("game_end", 0);
  }
  // Code 1, the script: show_debug_message("from script");
  Block greet{"ksc_Script_scr_greet", {}, {}};
  if (v.script) {
    v.script(greet);
  } else {
    greet.code.PushS(1).Conv(S, V);
    greet.Call("show_debug_message", 1);
  }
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
  // launch.win: starts hello.win as a child game and, once back, ends.
  Variant launch{"launch.win", "show_debug_message", false};
  launch.strings = {"launching", "hello.win", "child", "back"};
  launch.create = [](Block& b) {
    const Asm::Label back = b.code.NewLabel(), end = b.code.NewLabel();
    b.Value("vxg_player_restarted", 0);
    b.Number(0.5);
    b.code.Set(GT, V, V).Bt(back);
    b.Text(2);
    b.Call("show_debug_message", 1);
    b.Text(4);
    b.Text(3);
    b.Call("vxg_player_run", 2);
    b.code.Jmp(end).Bind(back);
    b.Text(5);
    b.Call("show_debug_message", 1);
    b.Call("game_end", 0);
    b.code.Bind(end);
  };
  // fault.win: the Create event calls scr_greet, which divides by zero.
  Variant fault{"fault.win", "show_debug_message", false};
  fault.create = [](Block& b) { b.code.Call(kVarBase + 0, 0).PopZ(V); };
  fault.script = [](Block& b) {
    b.Text(1);
    b.Call("show_debug_message", 1);
    b.code.PushI(1).PushI(0).Bin(op::kDiv, I, I).PopZ(I);
  };
  // surface.win: prints the id of a new 4 x 4 surface, fills a buffer with
  // 200s, writes it into surface 0, reads the surface into a second buffer
  // and prints its bytes 5 and 63.
  Variant surface{"surface.win", "show_debug_message", false};
  surface.create = [](Block& b) {
    auto args = [&](std::initializer_list<double> values) {
      for (auto it = std::rbegin(values); it != std::rend(values); ++it) b.Number(*it);
    };
    // The surface and buffers are the first of their run: ids 0, 0 and 1.
    args({4, 4});
    b.Value("surface_create", 2);
    b.code.Dup(V, 0);
    b.Call("show_debug_message", 1);
    b.code.PopZ(V);
    args({64, 0, 1});
    b.Call("buffer_create", 3);  // buffer 0
    args({0, 0, 1, 200, 64});
    b.Call("buffer_fill", 5);
    args({0, 0, 0, 0, 0});
    b.Call("buffer_set_surface", 5);  // buffer 0 into surface 0
    args({64, 0, 1});
    b.Call("buffer_create", 3);  // buffer 1
    args({1, 0, 0, 0, 0});
    b.Call("buffer_get_surface", 5);  // surface 0 into buffer 1
    args({1, 5, 1});
    b.Value("buffer_peek", 3);  // byte 5 as buffer_u8
    b.Call("show_debug_message", 1);
    args({1, 63, 1});
    b.Value("buffer_peek", 3);  // the last byte: 4 x 4 pixels fill the buffer
    b.Call("show_debug_message", 1);
    b.Call("game_end", 0);
  };
  // debug.win: prints "before", calls scr_greet, which stops at a break word
  // in its code and then prints "in script" and "after".
  Variant debug{"debug.win", "show_debug_message", false};
  debug.strings = {"before", "in script", "after"};
  debug.create = [](Block& b) {
    b.Text(2);
    b.Call("show_debug_message", 1);
    b.code.Call(kVarBase + 0, 0).PopZ(V);
    b.Call("game_end", 0);
  };
  debug.script = [](Block& b) {
    b.code.Break(0);  // offset 0
    b.Text(3);        // 4
    b.Call("show_debug_message", 1);
    b.Text(4);                        // 28
    b.Call("show_debug_message", 1);  // the call at 40
  };
  // physics.win: in a room with a physics world, makes one particle of
  // category 7 at (100, 50), copies its position and category into a buffer
  // and prints them, then deletes it with a polygon from a list and prints
  // the particle count.
  Variant physics{"physics.win", "show_debug_message", false};
  physics.physicsRoom = true;
  physics.create = [](Block& b) {
    auto args = [&](std::initializer_list<double> values) {
      for (auto it = std::rbegin(values); it != std::rend(values); ++it) b.Number(*it);
    };
    args({0, 100, 50, 0, 0, 255, 1, 7});
    b.Call("physics_particle_create", 8);  // particle 0
    args({64, 0, 1});
    b.Call("buffer_create", 3);  // buffer 0
    args({0, 2 | 16});
    b.Call("physics_particle_get_data", 2);  // x, y as f32, then the category
    args({0, 0, 8});
    b.Value("buffer_peek", 3);
    b.Call("show_debug_message", 1);
    args({0, 8, 6});
    b.Value("buffer_peek", 3);
    b.Call("show_debug_message", 1);
    b.Call("ds_list_create", 0);  // list 0: a square around the particle
    for (double v : {90, 40, 110, 40, 110, 60, 90, 60}) {
      args({0, v});
      b.Call("ds_list_add", 2);
    }
    args({0});
    b.Call("physics_particle_delete_region_poly", 1);
    b.Value("physics_particle_count", 0);
    b.Call("show_debug_message", 1);
    b.Call("game_end", 0);
  };
  // objects.win: script objects, arrays, conversions and exceptions. Every
  // line prints String(value), found on the global object by key.
  Variant objects{"objects.win", "show_debug_message", false};
  objects.objectModel = true;
  objects.strings = {"String", "a", "join", "-", "boom", "  -0x1F", "parseInt", "caught ", "push", "length"};
  objects.create = [](Block& b) {
    // Keyed read (selector -10): the key beneath the object.
    auto keyed = [&](auto pushObject, int32_t key) {
      b.Text(key);
      pushObject();
      b.code.PushVar(kNoIndex | kSelectorInWord | uint32_t(kVarBase), -10);
    };
    auto global = [&] { b.Value("@@GlobalScope@@", 0); };
    // Prints the value on top: String(value).
    auto print = [&] {
      b.code.PushE(0).Conv(I, V);  // this: ignored by String
      keyed(global, 2);            // String
      b.code.Op(op::kCallV, V, 0, 1);
      b.Call("show_debug_message", 1);
    };
    // A method call obj[key](arg) with the object in local slot 0.
    auto local = [&] { b.code.PushVar(kNoIndex | kSelectorInWord | uint32_t(kVarBase), -7); };
    // 0.1 + 0.2 and -0 as texts.
    b.Number(0.1);
    b.Number(0.2);
    b.code.Bin(op::kAdd, V, V);
    print();
    b.Number(-0.0);
    print();
    // {a: 5}.a
    b.Number(5);
    b.Text(3);
    b.Value("@@NewObject@@", 2);
    b.code.Op(op::kPop, V, V, static_cast<uint16_t>(-7)).Emit32(kNoIndex | kSelectorInWord | uint32_t(kVarBase));
    keyed(local, 3);
    print();
    // [1, 2, 3].join("-"), after push(4): "1-2-3-4", and its length 4
    b.Number(3);
    b.Number(2);
    b.Number(1);
    b.Value("@@NewArray@@", 3);
    b.code.Op(op::kPop, V, V, static_cast<uint16_t>(-7)).Emit32(kNoIndex | kSelectorInWord | uint32_t(kVarBase));
    b.Number(4);
    local();
    keyed(local, 10);
    b.code.Op(op::kCallV, V, 0, 1).PopZ(V);
    b.Text(5);
    local();
    keyed(local, 4);
    b.code.Op(op::kCallV, V, 0, 1);
    print();
    keyed(local, 11);
    print();
    // parseInt("  -0x1F")
    b.Text(7);
    b.code.PushE(0).Conv(I, V);
    keyed(global, 8);
    b.code.Op(op::kCallV, V, 0, 1);
    print();
    // try { throw "boom"; } catch (e) { print(e); }
    const Asm::Label handler = b.code.NewLabel(), after = b.code.NewLabel();
    b.Number(-1);
    b.code.PushInt(0);  // patched below with the handler's offset
    const int32_t catchAt = b.code.Here() - 4;
    b.code.Conv(I, V);
    b.Call("@@try_hook@@", 2);
    b.Text(6);
    b.Call("@@throw@@", 1);
    b.Call("@@try_unhook@@", 0);
    b.code.Jmp(after).Bind(handler);
    const int32_t handlerAt = b.code.Here();
    std::memcpy(&b.code.bytes[static_cast<size_t>(catchAt)], &handlerAt, 4);
    print();
    b.Call("@@finish_catch@@", 0);
    b.code.Bind(after);
    b.Call("game_end", 0);
  };
  const Variant variants[] = {objects, launch, fault, surface, debug, physics, {"hello.win", "show_debug_message", false},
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
