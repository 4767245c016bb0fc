// Writes the small bytecode packages of the bytecode scenario into a folder:
//   hello.win        one room with one instance whose Create event is bytecode:
//                    it prints "hello", calls the bytecode script scr_greet
//                    (which prints "from script") by its script id, by its
//                    name and through script_execute, and ends the game
//   no_function.win  the same code calling a function no runner has
//   bad_entry.win    a CODE entry that points past its chunk
//   bad_string.win   push.s naming an entry past the end of the string table
//   bad_index.win    the Create event naming a code index CODE does not have
//   bad_argcount.win the Create event calling string_pos (two arguments) with one
//   hostile_with.win the Create event takes a string item as a with-block's
//                    target and leaves the record as its result
//   hostile_builtin.win the Create event reads the instance variable x with
//                    push.b, which has no instance
//   launch.win       starts hello.win as a child game, says "back" once
//                    restarted and ends
//   fault.win        a script called by the Create event divides by zero
//   action_fault.win the same script run by action_execute_script, whose
//                    error is reported and the game goes on
//   surface.win      moves bytes from a buffer into a surface and back
//   debug.win        a script that stops at a break word for a debugger
//   physics.win      particle data into a buffer, deletion by a polygon list
//   scores.win       prints the first place of the high-score table (value,
//                    then name), adds a score of 500 and ends
//   compare.win      compares strings, one of them without text
//   conditions.win   a && b and a || b, printed by the branch taken
//   local_name.win   reads its local "counter" before it is set
//   extension_init.win  an extension whose initialisation script fails
//   self_vars.win    reads and writes self's built-in variable x and its
//                    instance variables holding reals, a bool and a string
//   arguments.win    calls a script with ("a", "b") by its id and through
//                    script_execute; the script reads and writes its arguments
//                    through argument_count, argument0, argument1 and
//                    argument[1], around a call of its own
//   files.win        calls the file built-ins on names through links that
//                    save_area.py plants in the save area and the game folder,
//                    on a FIFO, and saves settings.ini where the test makes
//                    the write fail, and unpacks hostile archives
// The code is assembled with the interpreter tests' assembler and laid into
// the CODE, VARI and FUNC chunks with the package builder.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/core/variables.h"
#include "tests/vm/assembler.h"
#include "tests/vm/chunk_body.h"
#include "tools/packer/package_writer.h"

namespace {

using namespace vmtest;

// A code block and the built-in calls in it, by offset in the block.
struct Block {
  const char* name;
  Asm code;
  std::vector<std::pair<const char*, int32_t>> calls;
  std::vector<std::pair<const char*, int32_t>> builtins;  // push.b, push.v or pop.v of a built-in variable, by name
  uint32_t start = 0;                                     // package offset of its first instruction
  uint16_t args = 0;                                      // declared arguments (a function's length)
  // A call whose result is dropped.
  void Call(const char* function, uint16_t argc) {
    Value(function, argc);
    code.PopZ(V);
  }
  // A call whose result stays on the stack.
  void Value(const char* function, uint16_t argc) {
    calls.emplace_back(function, code.Here());
    code.Call(0, argc);
  }
  // push.b of a built-in variable, whose index VARI binds.
  void Builtin(const char* variable) {
    builtins.emplace_back(variable, code.Here());
    code.PushBuiltin(0);
  }
  // push.v and pop.v.v of self's built-in variable, whose id VARI binds.
  void PushSelfBuiltin(const char* variable) {
    builtins.emplace_back(variable, code.Here());
    code.PushVar(kNoIndex | kSelectorInWord, -1);
  }
  void PopSelfBuiltin(const char* variable) {
    builtins.emplace_back(variable, code.Here());
    code.PopVar(V, V, kNoIndex | kSelectorInWord, -1);
  }
  // push.v of self's built-in variable at an array index: variable[index].
  void PushSelfBuiltinAt(const char* variable, int16_t index) {
    code.PushI(index);
    builtins.emplace_back(variable, code.Here());
    code.PushVar(kSelectorInWord, -1);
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
  // Further scripts scr_1, scr_2, ... (code 2 on), each with this many locals.
  std::vector<void (*)(Block&)> moreScripts = {};
  uint16_t locals = 0;
  // Instance variable names, by slot (a name the code reaches as id 100000 + slot).
  std::vector<std::string> names = {};
  // object.name reads by the name's variable (selector -9), as compiled code
  // does, in place of a keyed read of the name's text (selector -10); the
  // names go into the variable table after `names`.
  bool namedMembers = false;
  // The Create event's local names, by slot, for FUNC's local-name table.
  std::vector<std::string> createLocals = {};
  // An extension package of one script file whose initialisation function
  // has this name.
  const char* extensionInit = nullptr;
};

// The string table of the package being written: code builders add to it.
std::vector<std::string>* g_strings = nullptr;
// The instance variable names of the package being written, and whether
// object.name reads by them.
std::vector<std::string>* g_names = nullptr;
bool g_namedMembers = false;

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
  if (v.extensionInit) {
    package::ExtensionFile file;
    file.fileName = "starter.ksc";
    file.initFunction = v.extensionInit;
    file.kind = 4;
    package::Extension extension;
    extension.name = "Starter";
    extension.files.emplace_back(std::move(file));
    game.extensions.emplace_back(std::move(extension));
  }

  game.strings.emplace_back("from script");  // string 1
  game.scripts = {package::Script{"scr_greet", 1}};
  for (size_t k = 0; k < v.moreScripts.size(); ++k) {
    game.scripts.push_back(package::Script{"scr_" + std::to_string(k + 1), static_cast<int32_t>(k + 2)});
  }
  g_strings = &game.strings;
  std::vector<std::string> names = v.names;
  g_names = &names;
  g_namedMembers = v.namedMembers;

  game.strings.insert(game.strings.end(), v.strings.begin(), v.strings.end());
  // Code 0, the Create event: show_debug_message("hello"); scr_greet() by
  // id and again by the name the function table binds;
  // script_execute(scr_greet); game_end();
  Block create{"ksc_Object_obj_hello_Create_0", {}, {}, {}};
  if (v.create) {
    v.create(create);
  } else {
    create.code.PushS(v.text).Conv(S, V);
    create.Call(v.printName, 1);
    create.code.Call(kVarBase + 0, 0).PopZ(V);
    create.Call("scr_greet", 0);
    create.code.PushD(0).Conv(D, V);
    create.Call("script_execute", 1);
    create.Call("game_end", 0);
  }
  // Code 1, the script: show_debug_message("from script");
  Block greet{"ksc_Script_scr_greet", {}, {}, {}};
  if (v.script) {
    v.script(greet);
  } else {
    greet.code.PushS(1).Conv(S, V);
    greet.Call("show_debug_message", 1);
  }
  std::vector<Block> more;
  std::vector<std::string> moreNames;
  for (size_t k = 0; k < v.moreScripts.size(); ++k) moreNames.push_back("ksc_Script_scr_" + std::to_string(k + 1));
  for (size_t k = 0; k < v.moreScripts.size(); ++k) {
    more.push_back(Block{moreNames[k].c_str(), {}, {}, {}});
    v.moreScripts[k](more.back());
  }
  std::vector<Block*> blocks = {&create, &greet};
  for (Block& block : more) blocks.push_back(&block);

  packer::BytecodeWriters writers;
  std::vector<uint32_t> nameOffsets;  // package offsets of v.names' texts
  // Package offsets of the built-in variables' names and of the push.b naming each.
  std::vector<std::pair<uint32_t, uint32_t>> builtinSites;
  writers.code = [&](uint32_t at) {
    ChunkBody b(at);
    b.U32(static_cast<uint32_t>(blocks.size()));
    const uint32_t offsets = b.Pos();
    for (size_t k = 0; k < blocks.size(); ++k) b.U32(0);
    for (size_t k = 0; k < blocks.size(); ++k) {
      Block& block = *blocks[k];
      const uint32_t entry = b.Pos();
      const uint32_t offset = v.entryPastChunk ? entry + 4096 : entry;
      std::memcpy(&b.bytes[offsets - at + 4 * k], &offset, 4);
      b.U32(entry + 20 + static_cast<uint32_t>(block.code.bytes.size()));  // the name follows the code
      b.U32(static_cast<uint32_t>(block.code.bytes.size()));
      b.U32(v.locals | uint32_t{block.args} << 16);  // locals and declared arguments
      b.U32(8);                                      // the instructions start 8 bytes after this word
      b.U32(0);
      block.start = b.Pos();
      b.bytes.insert(b.bytes.end(), block.code.bytes.begin(), block.code.bytes.end());
      b.Text(block.name);
    }
    for (const std::string& name : names) nameOffsets.push_back(b.Text(name.c_str()));
    for (const Block* block : blocks) {
      for (const auto& [variable, offset] : block->builtins) {
        builtinSites.emplace_back(b.Text(variable), block->start + static_cast<uint32_t>(offset));
      }
    }
    return b.bytes;
  };
  writers.variables = [&](uint32_t at) {
    ChunkBody b(at);
    b.U32(0), b.U32(static_cast<uint32_t>(names.size())), b.U32(v.locals);  // no globals
    // One record per name, with no references to patch: the code names
    // its variables by slot already. The texts lie in the CODE chunk.
    if (nameOffsets.size() != names.size()) throw std::logic_error("VARI written before CODE");
    for (size_t i = 0; i < names.size(); ++i) {
      for (uint32_t field : {nameOffsets[i], static_cast<uint32_t>(-1), static_cast<uint32_t>(i), 0u, 0u}) b.U32(field);
    }
    // A built-in variable's record: a chain of one reference, the push.b.
    for (const auto& [name, site] : builtinSites) {
      for (uint32_t field :
           {name, static_cast<uint32_t>(kVariKindBuiltin), static_cast<uint32_t>(kVariKindBuiltin), 1u, site})
        b.U32(field);
    }
    return b.bytes;
  };
  // One record per call site (a chain of one occurrence each).
  writers.functions = [&](uint32_t at) {
    std::vector<std::pair<const char*, uint32_t>> sites;
    for (const Block* block : blocks)
      for (auto [function, offset] : block->calls) sites.emplace_back(function, block->start + offset);
    ChunkBody b(at);
    b.U32(static_cast<uint32_t>(sites.size()));
    const uint32_t records = b.Pos();
    for (size_t i = 0; i < 3 * sites.size(); ++i) b.U32(0);
    // The local-name table: the Create event's locals, when it names any
    // (the texts follow, their offsets written once they are there).
    const bool named = !v.createLocals.empty();
    b.U32(named ? 1 : 0);
    std::vector<uint32_t> textAt;  // the words that take a text's offset
    if (named) {
      b.U32(static_cast<uint32_t>(v.createLocals.size()));
      textAt.push_back(b.Pos());
      b.U32(0);
      for (size_t slot = 0; slot < v.createLocals.size(); ++slot) {
        b.U32(static_cast<uint32_t>(slot));
        textAt.push_back(b.Pos());
        b.U32(0);
      }
    }
    for (size_t i = 0; i < sites.size(); ++i) {
      const uint32_t fields[3] = {b.Text(sites[i].first), 1, sites[i].second};
      std::memcpy(&b.bytes[records - at + 12 * i], fields, 12);
    }
    for (size_t k = 0; k < textAt.size(); ++k) {
      const uint32_t text = b.Text(k == 0 ? create.name : v.createLocals[k - 1].c_str());
      std::memcpy(&b.bytes[textAt[k] - at], &text, 4);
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


// ---- object-model code ----
// Expressions leave one value on the stack; statements leave nothing. The
// compiler's forms: a keyed property read is push.v with selector -10 (the
// object on top, the key beneath), a store pop.v.v -10 (object, key, value),
// a call of a value call.v (function, this, arguments), and the "@@"
// routines by name.
using Expr = std::function<void(Block&)>;

int32_t StringIndex(const std::string& text) {
  for (size_t i = 0; i < g_strings->size(); ++i) {
    if ((*g_strings)[i] == text) return static_cast<int32_t>(i);
  }
  g_strings->push_back(text);
  return static_cast<int32_t>(g_strings->size() - 1);
}

constexpr uint32_t kRef = kNoIndex | kSelectorInWord | uint32_t(kVarBase);

Expr Num(double d) {
  return [d](Block& b) { b.Number(d); };
}
Expr Str(std::string text) {
  return [text](Block& b) { b.Text(StringIndex(text)); };
}
Expr Local(int k) {
  return [k](Block& b) { b.code.PushVar(kNoIndex | kSelectorInWord | uint32_t(kVarBase + k), -7); };
}
// An argument of the running function (selector -13: depth 0).
Expr Argument(int k) {
  return [k](Block& b) { b.code.PushVar(kNoIndex | kSelectorInWord | uint32_t(k), -13); };
}
// A local of the enclosing function (selector -12, along the locals' links).
Expr Outer(int k) {
  return [k](Block& b) { b.code.PushVar(kNoIndex | kSelectorInWord | uint32_t(kVarBase + k), -12); };
}
// The "@@" routines and other built-ins by name, arguments in order.
Expr Helper(const char* name, std::vector<Expr> args = {}) {
  return [name, args](Block& b) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) (*it)(b);
    b.Value(name, static_cast<uint16_t>(args.size()));
  };
}
Expr Member(Expr object, Expr key) {
  return [object, key](Block& b) {
    key(b);
    object(b);
    b.code.PushVar(kRef, -10);
  };
}
// object.name: keyed by the name's text, or (in a package whose members
// read by name) by the name's instance variable.
Expr Member(Expr object, const std::string& name) {
  return [object, name](Block& b) {
    if (!g_namedMembers) return Member(object, Str(name))(b);
    auto at = std::find(g_names->begin(), g_names->end(), name);
    if (at == g_names->end()) at = g_names->insert(g_names->end(), name);
    object(b);
    b.code.PushVar(kNoIndex | kSelectorInWord | uint32_t(kVarBase + (at - g_names->begin())), -9);
  };
}
Expr Global(const std::string& name) { return Member(Helper("@@GlobalScope@@"), Str(name)); }
Expr Undefined() { return Global("undefined"); }
Expr CallWith(Expr function, Expr self, std::vector<Expr> args) {
  return [function, self, args](Block& b) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) (*it)(b);
    self(b);
    function(b);
    b.code.Op(op::kCallV, V, 0, static_cast<uint16_t>(args.size()));
  };
}
// f(args): a plain call's receiver is the scope object, as compiled code
// pushes it.
Expr Call(Expr function, std::vector<Expr> args = {}) { return CallWith(function, Helper("@@GlobalScope@@"), args); }
// object.name(args): the object is read twice, so it should be a plain read.
Expr Method(Expr object, const std::string& name, std::vector<Expr> args = {}) {
  return CallWith(Member(object, name), object, args);
}
Expr New(Expr constructor, std::vector<Expr> args = {}) {
  args.insert(args.begin(), constructor);
  return Helper("@@new@@", args);
}
Expr Add(Expr x, Expr y) {
  return [x, y](Block& b) {
    x(b);
    y(b);
    b.code.Bin(op::kAdd, V, V, 1);  // the script-object form: ToPrimitive, then text or number
  };
}
Expr ArrayOf(std::vector<Expr> items) { return Helper("@@NewArray@@", items); }

void Print(Block& b, Expr e) {
  Call(Global("String"), {e})(b);
  b.Call("show_debug_message", 1);
}
void Drop(Block& b, Expr e) {
  e(b);
  b.code.PopZ(V);
}
void SetLocal(Block& b, int k, Expr e) {
  e(b);
  b.code.Op(op::kPop, V, V, static_cast<uint16_t>(-7)).Emit32(kNoIndex | kSelectorInWord | uint32_t(kVarBase + k));
}
void SetMember(Block& b, Expr object, Expr key, Expr value) {
  value(b);
  key(b);
  object(b);
  b.code.Op(op::kPop, V, V, static_cast<uint16_t>(-10)).Emit32(kRef);
}
void SetMember(Block& b, Expr object, const std::string& name, Expr value) { SetMember(b, object, Str(name), value); }
// delete object[key], its result dropped.
void DeleteMember(Block& b, Expr object, const std::string& name) {
  Str(name)(b);
  object(b);
  b.code.Op(op::kPop, V, 8, static_cast<uint16_t>(-10)).Emit32(kRef).PopZ(V);
}
// try { body } catch (local k) { handler }: the try block ends with
// @@try_unhook@@; a throw lands at the handler with the value on the stack.
void TryCatch(Block& b, int k, const std::function<void()>& body, const std::function<void()>& handler) {
  const Asm::Label after = b.code.NewLabel();
  b.Number(-1);       // no finally block
  b.code.PushInt(0);  // the catch offset, written once known
  const int32_t catchAt = b.code.Here() - 4;
  b.code.Conv(I, V);
  b.Call("@@try_hook@@", 2);
  body();
  b.Call("@@try_unhook@@", 0);
  b.code.Jmp(after);
  const int32_t handlerAt = b.code.Here();
  std::memcpy(&b.code.bytes[static_cast<size_t>(catchAt)], &handlerAt, 4);
  b.code.Op(op::kPop, V, V, static_cast<uint16_t>(-7)).Emit32(kNoIndex | kSelectorInWord | uint32_t(kVarBase + k));
  handler();
  b.Call("@@finish_catch@@", 0);
  b.code.Bind(after);
}
// try { body } finally { tail }: the finally block runs with one value on the
// stack (undefined on the normal path) and ends with @@finish_finally@@,
// which passes a thrown value on.
void TryFinally(Block& b, const std::function<void()>& body, const std::function<void()>& tail) {
  b.code.PushInt(0);  // the finally offset, written once known
  const int32_t finallyAt = b.code.Here() - 4;
  b.code.Conv(I, V);
  b.Number(-1);  // no catch block
  b.Call("@@try_hook@@", 2);
  body();
  b.Call("@@try_unhook@@", 0);
  Undefined()(b);
  const int32_t tailAt = b.code.Here();
  std::memcpy(&b.code.bytes[static_cast<size_t>(finallyAt)], &tailAt, 4);
  b.code.PopZ(V);
  tail();
  b.Call("@@finish_finally@@", 0);
}
// Prints "<name>: <message>" of a caught error held in local k.
void PrintError(Block& b, int k) {
  Print(b, Add(Add(Member(Local(k), "name"), Str(": ")), Member(Local(k), "message")));
}

}  // namespace

// ---- the object-model packages: one per library group ----
// Each prints one line per case; bytecode_package.cmake holds the expected
// lines.

void ForInPicked(Block& b, Expr object, const std::vector<std::string>& picks);

void NumbersCreate(Block& b) {
  for (double d : {1e21, 123e18, 1.5e-7, 0.000001, -0.0, 0.1 + 0.2, 1.5e21}) Print(b, Num(d));
  Print(b, Global("NaN"));
  // Number text: white space around it is skipped (U+00A0 and U+2029 are
  // white, U+0085 is not); hexadecimal digits wrap at 32 bits.
  for (const char* text : {"12abc", " 12 ", "0x1F", "", "0xFFFFFFFF"}) Print(b, Call(Global("Number"), {Str(text)}));
  Print(b, Call(Global("Number"), {Str(std::string("\xc2\xa0") + "12\xe2\x80\xa9")}));
  Print(b, Call(Global("Number"), {Str(std::string("\xc2\x85") + "12")}));
  Print(b, Call(Global("parseInt"), {Str("  -0x1F")}));
  Print(b, Call(Global("parseInt"), {Str("0x1F"), Num(10)}));
  Print(b, Call(Global("parseInt"), {Str("12abc")}));
  Print(b, Call(Global("parseInt"), {Str("")}));
  Print(b, Call(Global("parseInt"), {Str("\v12")}));
  Print(b, Call(Global("parseInt"), {Str("12"), Num(37)}));
  Print(b, Call(Global("parseInt"), {Str("4294967297")}));
  Print(b, Call(Global("parseFloat"), {Str("1e400")}));
  Print(b, Call(Global("parseFloat"), {Str("  3.5kg")}));
  // The C library's reading of numbers: an infinity by name, a hexadecimal number.
  Print(b, Call(Global("parseFloat"), {Str("-Infinity")}));
  Print(b, Call(Global("parseFloat"), {Str("0x1A")}));
  Print(b, Method(Num(5), "toFixed", {Num(2)}));
  Print(b, Method(Num(1e21), "toFixed", {Num(2)}));
  TryCatch(
      b, 1, [&] { Drop(b, Method(Num(1), "toFixed", {Num(21)})); }, [&] { PrintError(b, 1); });
  Print(b, Method(Num(123.456), "toExponential"));
  Print(b, Method(Num(100), "toPrecision", {Num(5)}));
  Print(b, Method(Num(255), "toString", {Num(16)}));
  Print(b, Method(Num(-2.5), "toString", {Num(2)}));
  // The radix is checked before the number is looked at.
  TryCatch(
      b, 1, [&] { Drop(b, Method(Global("NaN"), "toString", {Num(1)})); }, [&] { PrintError(b, 1); });
  Print(b, Method(Global("Math"), "max"));
  Print(b, Method(Global("Math"), "floor", {Num(-2.5)}));
  Print(b, Call(Global("isNaN"), {Str("abc")}));
  Print(b, Helper("@@typeof@@", {Num(1)}));
  Print(b, Helper("@@typeof@@", {Global("String")}));
  Print(b, Helper("@@typeof@@", {Global("no_such_name")}));
  // The script-object comparisons of set: 7 <, 10 >=, 11 in, 12 ==, 14 ===.
  auto compare = [](Expr x, Expr y, int kind) {
    return [x, y, kind](Block& b) {
      x(b);
      y(b);
      b.code.Set(static_cast<Cmp>(kind), V, V).Conv(B, V);
    };
  };
  Expr null = Call(Member(Global("Object"), "getPrototypeOf"), {Member(Global("Object"), "prototype")});
  Print(b, compare(Str("1"), Num(1), 12));
  Print(b, compare(null, Undefined(), 12));
  Print(b, compare(Global("NaN"), Global("NaN"), 12));
  Print(b, compare(Num(0), Num(-0.0), 14));
  Print(b, compare(Str("10"), Str("9"), 7));
  Print(b, compare(Num(10), Str("9"), 7));
  Print(b, compare(Global("NaN"), Num(1), 10));
  Print(b, compare(Str("a"), Helper("@@NewObject@@", {Str("a"), Num(1)}), 11));
  Print(b, compare(Str("b"), Helper("@@NewObject@@", {Str("a"), Num(1)}), 11));
  // < takes an object's valueOf before its toString (65 here, not -7), and
  // orders texts by code point: U+E000 comes before U+10000.
  Print(b, compare(Helper("@@NewObject@@", {Str("valueOf"), Global("scr_2"), Str("toString"), Global("scr_1")}),
                   Num(10), 7));
  Print(b, compare(Str("\xee\x80\x80"), Str("\xf0\x90\x80\x80"), 7));
  // Names past the global object (selector -11): a constant, a global
  // built-in variable read and written, a built-in routine.
  auto scoped = [](int slot) {
    return [slot](Block& b) { b.code.PushVar(kNoIndex | kSelectorInWord | uint32_t(kVarBase + slot), -11); };
  };
  Print(b, scoped(0));
  Num(5)(b);
  b.code.Op(op::kPop, V, V, static_cast<uint16_t>(-11)).Emit32(kNoIndex | kSelectorInWord | uint32_t(kVarBase + 1));
  Print(b, scoped(1));
  Print(b, Call(scoped(2), {Num(-3)}));
  // The same names through "kw".
  Print(b, Member(Global("kw"), "c_white"));
  Print(b, Call(Member(Global("kw"), "abs"), {Num(-4)}));
  // A new name goes on the global object.
  Num(9)(b);
  b.code.Op(op::kPop, V, V, static_cast<uint16_t>(-11)).Emit32(kNoIndex | kSelectorInWord | uint32_t(kVarBase + 3));
  Print(b, Global("fresh"));
  // A for-in loop over the global object lists the globals in its slots.
  ForInPicked(b, Global("global"), {"fresh"});
  // Object arguments of the runner's built-ins read as their primitive value's
  // number: valueOf giving the text -7 (scr_1), an array of one element (its
  // text), valueOf giving 65 (scr_2) for an integer argument, and a plain
  // object, whose text is no number.
  Print(b, Helper("abs", {Helper("@@NewObject@@", {Str("valueOf"), Global("scr_1")})}));
  Print(b, Helper("abs", {ArrayOf({Num(-12)})}));
  Print(b, Helper("chr", {Helper("@@NewObject@@", {Str("valueOf"), Global("scr_2")})}));
  Print(b, Helper("abs", {Helper("@@NewObject@@")}));
  // Math reads NaN and the infinities as 0 and rounds a half to even;
  // Boolean's methods take only Boolean objects.
  const Expr math = Global("Math");
  const Expr infinity = Global("Infinity");
  Print(b, Method(math, "round", {Num(2.5)}));
  Print(b, Method(math, "round", {Num(-2.5)}));
  Print(b, Method(math, "round", {Num(3.5)}));
  Print(b, Method(math, "max", {Num(1), Global("NaN")}));
  Print(b, Method(math, "abs", {Global("NaN")}));
  Print(b, Method(math, "floor", {infinity}));
  Print(b, Method(math, "pow", {Num(-8), Num(0.5)}));
  Print(b, Method(New(Global("Boolean"), {Num(1)}), "toString"));
  const Expr booleanToString = Member(Member(Global("Boolean"), "prototype"), "toString");
  TryCatch(
      b, 1, [&] { Drop(b, CallWith(booleanToString, New(Global("Number"), {Num(5)}), {})); },
      [&] { PrintError(b, 1); });
  // A value with no primitive (its valueOf and toString are no functions) is
  // no number for Number() nor new Number(); Error's toString takes only errors.
  const Expr noPrimitive = Helper("@@NewObject@@", {Str("valueOf"), Num(1), Str("toString"), Num(1)});
  TryCatch(
      b, 1, [&] { Drop(b, Call(Global("Number"), {noPrimitive})); }, [&] { PrintError(b, 1); });
  TryCatch(
      b, 1, [&] { Drop(b, New(Global("Number"), {noPrimitive})); }, [&] { PrintError(b, 1); });
  const Expr errorToString = Member(Member(Global("Error"), "prototype"), "toString");
  TryCatch(
      b, 1, [&] { Drop(b, CallWith(errorToString, Helper("@@NewObject@@"), {})); }, [&] { PrintError(b, 1); });
  Print(b, Method(New(Global("RangeError"), {Str("far")}), "toString"));
  // Boolean and error objects, made or thrown, carry a prototype object whose
  // constructor is the object itself.
  auto ownsPrototype = [&](int k) {
    return compare(Member(Member(Local(k), "prototype"), "constructor"), Local(k), 14);
  };
  SetLocal(b, 2, New(Global("Boolean"), {Num(0)}));
  Print(b, ownsPrototype(2));
  SetLocal(b, 2, Call(Global("TypeError"), {Str("t")}));
  Print(b, ownsPrototype(2));
  TryCatch(
      b, 1, [&] { Drop(b, CallWith(booleanToString, Num(1), {})); }, [&] { Print(b, ownsPrototype(1)); });
  // A method is no constructor; a script function whose prototype holds no
  // object constructs an object with no prototype.
  TryCatch(
      b, 1, [&] { Drop(b, New(Member(math, "abs"), {Num(1)})); }, [&] { PrintError(b, 1); });
  SetMember(b, Global("scr_1"), "prototype", Num(5));
  Print(b, Call(Member(Global("Object"), "getPrototypeOf"), {New(Global("scr_1"))}));
  // A radix fraction runs until it is spent (0.1 in radix 2 has 55 digits),
  // and a negative one keeps its sign.
  Print(b, Method(Num(0.1), "toString", {Num(2)}));
  Print(b, Method(Num(-0.5), "toString", {Num(2)}));
  // The Number methods take only Number objects: a Date, whose primitive
  // value is a number too, is refused.
  const Expr numberProto = Member(Global("Number"), "prototype");
  TryCatch(
      b, 1, [&] { Drop(b, CallWith(Member(numberProto, "toString"), New(Global("Date"), {Num(0)}), {})); },
      [&] { PrintError(b, 1); });
  TryCatch(
      b, 1, [&] { Drop(b, CallWith(Member(numberProto, "valueOf"), New(Global("Date"), {Num(5)}), {})); },
      [&] { PrintError(b, 1); });
  // The Number constructor's own prototype is the Object prototype.
  Print(b, compare(Call(Member(Global("Object"), "getPrototypeOf"), {Global("Number")}),
                   Member(Global("Object"), "prototype"), 14));
  // The arguments slot of an event's run holds an object value without an
  // object: == takes it for null.
  Print(b, compare(Local(0), Num(0), 12));
  Print(b, compare(Local(0), null, 12));
  b.Call("game_end", 0);
}

// scr_1(): the text -7.
void MinusSevenText(Block& b) {
  Str("-7")(b);
  b.code.Ret(V);
}
// scr_2(): 65.
void SixtyFive(Block& b) {
  b.Number(65);
  b.code.Ret(V);
}

// compare.win (no object model): the typed comparison of two strings, one of
// them a string without text (what md5_file gives for a file that does not
// exist). Such a string equals an empty text and compares as 1 against any
// other text, on either side. Prints 1 or 0 per case.
void CompareCreate(Block& b) {
  const Expr noText = Helper("md5_file", {Str("no such file")});
  struct Case {
    Expr left, right;
    Cmp kind;
  };
  const Case cases[] = {
      {noText, Str("abc"), LT}, {noText, Str("abc"), GT}, {Str("abc"), noText, GT},     {Str("abc"), noText, LT},
      {noText, Str(""), EQ},    {noText, noText, EQ},     {Str("abc"), Str("abd"), LT},
  };
  for (const Case& c : cases) {
    const Asm::Label isTrue = b.code.NewLabel(), done = b.code.NewLabel();
    c.left(b);
    c.right(b);
    b.code.Set(c.kind, V, V).Bt(isTrue);
    b.Number(0);
    b.code.Jmp(done).Bind(isTrue);
    b.Number(1);
    b.code.Bind(done);
    b.Call("show_debug_message", 1);
  }
  b.Call("game_end", 0);
}

// conditions.win (no object model): a && b and a || b in the compiler's
// shape, each side a comparison of self's variables (a .b). The short way
// pushes push.e 0 (&&) or push.e 1 (||), which meets the .b of the other side
// before the last branch. Prints 1 or 0 per case, by the branch taken.
void ConditionsCreate(Block& b) {
  constexpr int32_t kOne = 0, kTwo = 1;
  b.Number(1);
  b.code.PopSelf(kOne);
  b.Number(2);
  b.code.PopSelf(kTwo);
  // A comparison of the two variables, true or false as asked.
  auto side = [&b](bool truth) { b.code.PushSelf(truth ? kOne : kTwo).PushSelf(truth ? kTwo : kOne).Set(LT, V, V); };
  struct Case {
    bool isAnd, a, b;
  };
  const Case cases[] = {{true, true, true},    {true, true, false},  {true, false, true},
                        {false, false, false}, {false, false, true}, {false, true, false}};
  for (const Case& c : cases) {
    const Asm::Label shortWay = b.code.NewLabel(), join = b.code.NewLabel();
    const Asm::Label otherwise = b.code.NewLabel(), done = b.code.NewLabel();
    side(c.a);
    if (c.isAnd) {
      b.code.Bf(shortWay);
    } else {
      b.code.Bt(shortWay);
    }
    side(c.b);
    b.code.Jmp(join).Bind(shortWay).PushE(c.isAnd ? 0 : 1).Bind(join).Bf(otherwise);
    b.Number(1);
    b.code.Jmp(done).Bind(otherwise);
    b.Number(0);
    b.code.Bind(done);
    b.Call("show_debug_message", 1);
  }
  b.Call("game_end", 0);
}

// local_name.win (no object model): the Create event reads its local
// "counter" before setting it; the error names it.
void LocalNameCreate(Block& b) {
  b.code.PushVar(kNoIndex | kSelectorInWord | uint32_t(kVarBase), -7);
  b.Call("show_debug_message", 1);
  b.Call("game_end", 0);
}

// self_vars.win (no object model): self's variables as event code reads and
// writes them most, each value printed once read back: x = 5; hp = x + 2.5;
// tag = "text" over nothing; tag = hp * 2 over the text; hp = x > 4 (a
// bool); x = hp + x.
void SelfVarsCreate(Block& b) {
  constexpr int32_t kHp = 0, kTag = 1;
  auto show = [&b](int32_t slot) {
    b.code.PushSelf(slot);
    b.Call("show_debug_message", 1);
  };
  b.Number(5);
  b.PopSelfBuiltin("x");
  b.PushSelfBuiltin("x");
  b.Number(2.5);
  b.code.Bin(op::kAdd, V, V).PopSelf(kHp);
  show(kHp);
  b.Text(2);
  b.code.PopSelf(kTag);
  show(kTag);
  b.code.PushSelf(kHp);
  b.Number(2);
  b.code.Bin(op::kMul, V, V).PopSelf(kTag);
  show(kTag);
  b.PushSelfBuiltin("x");
  b.Number(4);
  b.code.Set(GT, V, V).Conv(B, V).PopSelf(kHp);
  show(kHp);
  b.code.PushSelf(kHp);
  b.PushSelfBuiltin("x");
  b.code.Bin(op::kAdd, V, V);
  b.PopSelfBuiltin("x");
  b.PushSelfBuiltin("x");
  b.Call("show_debug_message", 1);
  b.Call("game_end", 0);
}

// arguments.win (no object model): the Create event calls scr_greet("a",
// "b") by its id and through script_execute, then prints argument_count (0
// in event code). scr_greet prints argument_count, argument0, argument1 and
// argument[1], sets argument0 = "c", calls scr_1("x") (which prints its
// argument0 and argument_count) and prints argument0 again.
void ArgumentsCreate(Block& b) {
  for (const bool byExecute : {false, true}) {
    Str("b")(b);
    Str("a")(b);
    if (byExecute) {
      b.Number(0);
      b.Call("script_execute", 3);
    } else {
      b.code.Call(kVarBase + 0, 2).PopZ(V);
    }
  }
  b.PushSelfBuiltin("argument_count");
  b.Call("show_debug_message", 1);
  b.Call("game_end", 0);
}
void ArgumentsScript(Block& b) {
  const auto show = [&b](const char* variable) {
    b.PushSelfBuiltin(variable);
    b.Call("show_debug_message", 1);
  };
  show("argument_count");
  show("argument0");
  show("argument1");
  b.PushSelfBuiltinAt("argument", 1);
  b.Call("show_debug_message", 1);
  Str("c")(b);
  b.PopSelfBuiltin("argument0");
  Str("x")(b);
  b.code.Call(kVarBase + 1, 1).PopZ(V);
  show("argument0");
}
void ArgumentsInner(Block& b) {
  for (const char* variable : {"argument0", "argument_count"}) {
    b.PushSelfBuiltin(variable);
    b.Call("show_debug_message", 1);
  }
}

// files.win (no object model): the file built-ins on the names save_area.py
// plants. "out" is a link to a folder outside the save area, "outfile" and
// "outzip" links to files there, "in" and "inabs" links to the folder real/
// inside it (relative and absolute), "infile" a link to real/inner.txt;
// "gameout.txt" and "gamein.txt" the same in the game's folder; "pipe.ini" a
// FIFO. Prints one line per result; calls whose result says nothing are
// dropped and judged by what the test finds on disk.
void FilesCreate(Block& b) {
  const auto show = [&b](Expr e) {
    e(b);
    b.Call("show_debug_message", 1);
  };
  const auto firstLine = [](const char* name) {
    return Helper("file_text_readln", {Helper("file_text_open_read", {Str(name)})});
  };
  // Through links that lead out: refused, nothing outside touched.
  show(Helper("file_text_open_read", {Str("outfile")}));
  show(Helper("file_text_open_read", {Str("out/secret.txt")}));
  show(Helper("file_exists", {Str("out/secret.txt")}));
  show(Helper("directory_exists", {Str("out/dir")}));
  show(Helper("buffer_load", {Str("outfile")}));
  show(Helper("file_text_open_read", {Str("gameout.txt")}));
  Drop(b, Helper("file_text_write_string", {Helper("file_text_open_write", {Str("out/made.txt")}), Str("x")}));
  Drop(b, Helper("file_text_write_string", {Helper("file_text_open_append", {Str("outfile")}), Str("x")}));
  Drop(b, Helper("buffer_save", {Helper("buffer_create", {Num(4), Num(1), Num(1)}), Str("out/buffer.bin")}));
  show(Helper("file_delete", {Str("outfile")}));
  show(Helper("file_delete", {Str("out/secret.txt")}));
  show(Helper("file_copy", {Str("real/inner.txt"), Str("out/copied.txt")}));
  show(Helper("file_rename", {Str("out/secret.txt"), Str("stolen.txt")}));
  show(Helper("directory_create", {Str("out/newdir")}));
  Drop(b, Helper("directory_destroy", {Str("out/dir")}));
  Drop(b, Helper("directory_destroy", {Str("out")}));
  show(Helper("zip_unzip", {Str("outzip"), Str("unpacked")}));
  show(Helper("zip_unzip", {Str("real/archive.zip"), Str("out/unpacked")}));
  show(Helper("file_find_first", {Str("out/*"), Num(0)}));
  Drop(b, Helper("file_find_close"));
  Drop(b, Helper("ini_open", {Str("out/conf.ini")}));
  show(Helper("ini_read_string", {Str("a"), Str("b"), Str("none")}));
  Drop(b, Helper("ini_write_string", {Str("a"), Str("b"), Str("changed")}));
  Drop(b, Helper("ini_close"));
  // Through links that stay inside: they work as the folder itself would.
  show(firstLine("infile"));
  show(firstLine("in/inner.txt"));
  show(firstLine("inabs/inner.txt"));
  show(firstLine("gamein.txt"));
  show(Helper("file_copy", {Str("infile"), Str("in/copied.txt")}));
  show(Helper("file_rename", {Str("in/moving.txt"), Str("inabs/moved.txt")}));
  show(Helper("zip_unzip", {Str("inabs/archive.zip"), Str("in/unpacked")}));
  show(Helper("directory_create", {Str("in/newdir")}));
  show(Helper("file_find_first", {Str("in/*.zip"), Num(0)}));
  Drop(b, Helper("file_find_close"));
  Drop(b, Helper("ini_open", {Str("in/conf.ini")}));
  show(Helper("ini_read_string", {Str("a"), Str("b"), Str("none")}));
  Drop(b, Helper("ini_write_string", {Str("a"), Str("c"), Str("added")}));
  Drop(b, Helper("ini_close"));
  // A FIFO: refused at once, never waited on.
  show(Helper("file_exists", {Str("pipe.ini")}));
  show(Helper("file_text_open_read", {Str("pipe.ini")}));
  show(Helper("buffer_load", {Str("pipe.ini")}));
  show(Helper("file_bin_open", {Str("pipe.ini"), Num(0)}));
  show(Helper("font_add", {Str("pipe.ini"), Num(12), Num(0), Num(0), Num(32), Num(127)}));
  Drop(b, Helper("ini_open", {Str("pipe.ini")}));
  show(Helper("ini_read_string", {Str("a"), Str("b"), Str("none")}));
  Drop(b, Helper("ini_close"));
  // Hostile archives: entries that share their bytes, an entry whose name
  // leads out beside a sound one.
  show(Helper("zip_unzip", {Str("quoting.zip"), Str("quoting")}));
  show(Helper("zip_unzip", {Str("mixed.zip"), Str("mixed")}));
  // Saves the test makes fail: settings.ini grows past the file size the
  // run may write, and a file stands where the folder "blocker" should be.
  Drop(b, Helper("ini_open", {Str("settings.ini")}));
  Drop(b, Helper("ini_write_string", {Str("video"), Str("notes"), Helper("string_repeat", {Str("n"), Num(65536)})}));
  Drop(b, Helper("ini_close"));
  Drop(b, Helper("buffer_save", {Helper("buffer_create", {Num(4), Num(1), Num(1)}), Str("blocker/buffer.bin")}));
  show(Str("done"));
  b.Call("game_end", 0);
}

void StringsCreate(Block& b) {
  Print(b, Member(Str("\xF0\x9F\x98\x80"), "length"));
  Print(b, Method(Str("\xF0\x9F\x98\x80"), "charCodeAt", {Num(0)}));
  Print(b, Method(Str("h\xC3\xA9llo"), "toUpperCase"));
  Print(b, Method(Str("abcdef"), "substring", {Num(4), Num(1)}));
  Print(b, Method(Str("abcdef"), "slice", {Num(-2)}));
  SetLocal(b, 1, Method(Str("a,b,,c"), "split", {Str(",")}));
  Print(b, Member(Local(1), "length"));
  Print(b, Method(Local(1), "join", {Str("+")}));
  Print(b, Method(Str("hello"), "indexOf", {Str("l")}));
  Print(b, Method(Str("hello"), "lastIndexOf", {Str("l")}));
  Print(b, Add(Add(Str("<"), Method(Str("  hi \n"), "trim")), Str(">")));
  Print(b, Method(Str("aXbX"), "replace", {Str("X"), Str("<$&>")}));
  // A text pattern has no groups: $1 stays as written.
  Print(b, Method(Str("a-b"), "replace", {Str("-"), Str("[$1|$$|$`|$'|$]")}));
  Print(b, Call(Member(Global("String"), "fromCharCode"), {Num(72), Num(105)}));
  Print(b, Member(Str("abc"), Num(1)));
  // Past the end a code unit is 0; a negative start finds nothing.
  Print(b, Method(Str("abc"), "charCodeAt", {Num(5)}));
  Print(b, Method(Str("hello"), "lastIndexOf", {Str("h"), Num(-1)}));
  // split stops at its limit, gives nothing for 0, cuts an empty separator
  // between every byte, and of an empty text on a separator matching at 0
  // keeps nothing.
  Print(b, Method(Method(Str("a,b,c"), "split", {Str(","), Num(2)}), "join", {Str("+")}));
  Print(b, Member(Method(Str("a,b"), "split", {Str(","), Num(0)}), "length"));
  Print(b, Method(Method(Str("abc"), "split", {Str("")}), "join", {Str("+")}));
  Print(b, Member(Method(Str(""), "split", {Str("")}), "length"));
  // An argument with no primitive value is refused by new String.
  TryCatch(
      b, 5,
      [&] {
        Drop(b, New(Global("String"),
                    {Call(Member(Global("Object"), "create"), {Call(Member(Global("Object"), "getPrototypeOf"),
                                                                    {Member(Global("Object"), "prototype")})})}));
      },
      [&] { PrintError(b, 5); });
  // The prototype is no String object (its class is its own): its toString
  // refuses it.
  TryCatch(
      b, 5, [&] { Drop(b, Method(Member(Global("String"), "prototype"), "toString")); }, [&] { PrintError(b, 5); });
  // Texts compare by their UTF-8 bytes: U+1F600 (F0 ...) after U+FF01 (EF ...).
  Print(b, Method(Str("\xF0\x9F\x98\x80"), "localeCompare", {Str("\xEF\xBC\x81")}));
  Print(b, Method(Str("a"), "localeCompare", {Str("b")}));
  // substr is no method of a string.
  Print(b, Member(Str("abc"), "substr"));
  // The prototype's own length is 0; a string object's counts its text.
  Print(b, Member(Member(Global("String"), "prototype"), "length"));
  Print(b, Member(New(Global("String"), {Str("abcd")}), "length"));
  // Case mapping leaves a half of a pair on its own as it is.
  SetLocal(b, 6, Method(Call(Member(Global("String"), "fromCharCode"), {Num(0x61), Num(0xDC00)}), "toUpperCase"));
  Print(b, Member(Local(6), "length"));
  Print(b, Method(Local(6), "charCodeAt", {Num(1)}));
  // A receiver or text argument with no primitive value is a TypeError.
  const Expr noText = Helper("@@NewObject@@", {Str("valueOf"), Num(1), Str("toString"), Num(1)});
  const Expr charAt = Member(Member(Global("String"), "prototype"), "charAt");
  TryCatch(
      b, 5, [&] { Drop(b, CallWith(charAt, noText, {Num(0)})); }, [&] { PrintError(b, 5); });
  TryCatch(
      b, 5,
      [&] {
        Drop(b, Method(Str("abc"), "replace", {noText, Str("x")}));
      },
      [&] { PrintError(b, 5); });
  TryCatch(
      b, 5, [&] { Drop(b, Call(Global("String"), {noText})); }, [&] { PrintError(b, 5); });
  // An index at or past a string object's length reads undefined, whatever
  // the prototype holds; its indices are enumerable.
  SetMember(b, Member(Global("String"), "prototype"), "5", Str("x"));
  Print(b, Member(New(Global("String"), {Str("abc")}), Num(5)));
  DeleteMember(b, Member(Global("String"), "prototype"), "5");
  Print(b, Method(Call(Member(Global("Object"), "keys"), {New(Global("String"), {Str("ab")})}), "join", {Str("+")}));
  // lastIndexOf with a position given, even undefined, starts there (0).
  Print(b, Method(Str("abcabc"), "lastIndexOf", {Str("c"), Undefined()}));
  // The text of a receiver is its conversion to a string: a String object
  // given another toString (scr_1, the text -7) is read through it.
  SetLocal(b, 7, New(Global("String"), {Str("abc")}));
  SetMember(b, Local(7), "toString", Global("scr_1"));
  Print(b, Method(Local(7), "charAt", {Num(1)}));
  Print(b, Method(Local(7), "concat", {Str("!")}));
  Print(b, Method(Local(7), "replace", {Str("7"), Str("8")}));
  b.Call("game_end", 0);
}

// scr_1(a, b): b - a (a comparator that sorts from high to low).
void Descending(Block& b) {
  Argument(1)(b);
  Argument(0)(b);
  b.code.Bin(op::kSub, V, V).Ret(V);
}
// scr_2(): throw "boom"
void Thrower(Block& b) { Drop(b, Helper("@@throw@@", {Str("boom")})); }

void ArraysCreate(Block& b) {
  SetLocal(b, 1, ArrayOf({Num(3), Num(1), Num(2)}));
  Print(b, Method(Local(1), "sort"));
  // A sparse array: one element written at 5.
  SetLocal(b, 2, ArrayOf({}));
  SetMember(b, Local(2), Num(5), Num(1));
  Print(b, Member(Local(2), "length"));
  Print(b, Method(Local(2), "join", {Str("-")}));
  SetMember(b, Local(2), "length", Num(2));
  Print(b, Add(Str("<"), Add(Local(2), Str(">"))));
  Print(b, Method(ArrayOf({Num(1), Num(2), Num(3), Num(4)}), "slice", {Num(-2)}));
  SetLocal(b, 3, ArrayOf({Num(1), Num(2)}));
  Print(b, Method(Local(3), "concat", {ArrayOf({Num(3)}), Num(4)}));
  // concat adds what is not an array as its text; join takes an undefined
  // separator as the text undefined.
  Print(b, Helper("@@typeof@@", {Member(Method(Local(3), "concat", {Num(3)}), Num(2))}));
  Print(b, Method(Local(3), "join", {Undefined()}));
  Print(b, Method(Local(3), "indexOf", {Num(2)}));
  Print(b, Method(Local(3), "indexOf", {Str("2")}));
  // A start index counts from the front only: a negative one searches
  // nothing; one past the end of lastIndexOf starts at the last element.
  Print(b, Method(Local(3), "indexOf", {Num(2), Num(-1)}));
  Print(b, Method(Local(3), "lastIndexOf", {Num(1), Num(-1)}));
  Print(b, Method(Local(3), "lastIndexOf", {Num(1), Num(9)}));
  SetLocal(b, 4, ArrayOf({Num(1), Num(3), Num(2)}));
  Print(b, Method(Local(4), "sort", {Global("scr_1")}));
  // A comparator that throws stops the sort; the array keeps its elements.
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks): the analyzer loses the expressions' std::function
  // storage in the nested lists; each is freed with the list
  TryCatch(
      b, 5, [&] { Drop(b, Method(Local(4), "sort", {Global("scr_2")})); }, [&] { Print(b, Local(5)); });
  // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
  Print(b, Local(4));
  // Lengths past the limit are refused.
  TryCatch(
      b, 5, [&] { SetMember(b, Local(3), Num(4e9), Num(1)); }, [&] { PrintError(b, 5); });
  TryCatch(
      b, 5, [&] { Drop(b, New(Global("Array"), {Num(-1)})); }, [&] { PrintError(b, 5); });
  Print(b, Call(Member(Global("Array"), "isArray"), {Local(3)}));
  // splice(1, 2, "a") on 1..5 removes 2,3 and leaves 1,a,4,5; unshift puts 0 in front.
  SetLocal(b, 6, ArrayOf({Num(1), Num(2), Num(3), Num(4), Num(5)}));
  Print(b, Method(Local(6), "splice", {Num(1), Num(2), Str("a")}));
  Print(b, Local(6));
  Print(b, Method(Local(6), "unshift", {Num(0)}));
  Print(b, Local(6));
  Print(b, Method(Local(6), "lastIndexOf", {Num(4)}));
  // map, filter and reduce with script callbacks: scr_3 doubles, scr_4 keeps
  // odd numbers, scr_5 adds.
  SetLocal(b, 7, ArrayOf({Num(1), Num(2), Num(3)}));
  Print(b, Method(Local(7), "map", {Global("scr_3")}));
  Print(b, Method(Local(7), "filter", {Global("scr_4")}));
  Print(b, Method(Local(7), "reduce", {Global("scr_5"), Num(10)}));
  Print(b, Method(Local(7), "some", {Global("scr_4")}));
  Print(b, Method(Local(7), "every", {Global("scr_4")}));
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks): the analyzer loses the expressions' std::function
  // storage in the nested lists; each is freed with the list
  TryCatch(
      b, 5, [&] { Drop(b, Method(ArrayOf({}), "reduce", {Global("scr_5")})); }, [&] { PrintError(b, 5); });
  // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
  // A comparator that empties the array it sorts leaves it empty.
  SetMember(b, Helper("@@GlobalScope@@"), "victim", ArrayOf({Str("b"), Str("a"), Str("c")}));
  Drop(b, Method(Global("victim"), "sort", {Global("scr_6")}));
  Print(b, Member(Global("victim"), "length"));
  // toString is the receiver's own join, else the object text, on any object.
  const Expr arrayProto = Member(Global("Array"), "prototype");
  Print(b, CallWith(Member(arrayProto, "toString"), Helper("@@NewObject@@"), {}));
  SetLocal(b, 7, ArrayOf({Num(1), Num(2)}));
  SetMember(b, Local(7), "join", Member(Global("Array"), "isArray"));
  Print(b, Method(Local(7), "toString"));
  // An index at or past the length is the array's own: undefined, whatever
  // its prototype holds.
  SetMember(b, arrayProto, Str("5"), Str("from the prototype"));
  Print(b, Member(ArrayOf({Num(1)}), Num(5)));
  // A hole adds nothing and no separator before the next element.
  SetLocal(b, 7, New(Global("Array"), {Num(3)}));
  SetMember(b, Local(7), Str("0"), Str("a"));
  SetMember(b, Local(7), Str("2"), Str("c"));
  Print(b, Method(Local(7), "join", {Str("-")}));
  Print(b, Method(ArrayOf({Num(1), Str("b")}), "toLocaleString"));
  // The default order compares the texts' bytes: U+FF21 before U+1F600.
  Print(b, Method(ArrayOf({Str("\xF0\x9F\x98\x80"), Str("\xEF\xBC\xA1"), Global("undefined"), Str("a")}), "sort"));
  // Callbacks that are not functions.
  for (const char* method : {"sort", "forEach", "reduceRight"}) {
    TryCatch(
        b, 5, [&] { Drop(b, Method(ArrayOf({Num(1)}), method, {Num(5)})); }, [&] { PrintError(b, 5); });
  }
  // The methods that go by index names take any object with a "length":
  // push appends at its length, join and pop read its index names.
  SetLocal(b, 7, Helper("@@NewObject@@", {Str("length"), Num(1), Str("0"), Str("a")}));
  Print(b, CallWith(Member(arrayProto, "push"), Local(7), {Str("b")}));
  Print(b, CallWith(Member(arrayProto, "join"), Local(7), {Str("+")}));
  Print(b, CallWith(Member(arrayProto, "pop"), Local(7), {}));
  Print(b, Member(Local(7), "length"));
  // splice with a start alone deletes nothing.
  Print(b, Member(Method(ArrayOf({Num(1), Num(2)}), "splice", {Num(1)}), "length"));
  // An index name is any run of digits: "01" is element 1, "00" element 0.
  SetLocal(b, 7, ArrayOf({Num(1), Num(2), Num(3)}));
  SetMember(b, Local(7), Str("01"), Str("x"));
  Print(b, Local(7));
  Print(b, Member(Local(7), Str("00")));
  // A definition of an index name stores the element, lengthening the array.
  Drop(b, Call(Member(Global("Object"), "defineProperty"),
               {Local(7), Str("4"), Helper("@@NewObject@@", {Str("value"), Str("d")})}));
  Print(b, Local(7));
  Print(b, Member(Local(7), Str("4")));
  // A length drops its fraction, as an unsigned count does.
  SetMember(b, Local(7), "length", Num(2.5));
  Print(b, Local(7));
  SetMember(b, Local(7), "length", Str("1"));
  Print(b, Member(Local(7), "length"));
  // An array on the prototype chain answers for its index names, an index at
  // or past its length with undefined (Array.prototype's "5" is not reached);
  // its "length" read for another object is 0.
  SetLocal(b, 7, Call(Member(Global("Object"), "create"), {ArrayOf({Num(7), Num(8)})}));
  Print(b, Member(Local(7), Str("1")));
  Print(b, Member(Local(7), Str("5")));
  Print(b, Member(Local(7), "length"));
  // slice and splice copy the elements present: holes between them stay,
  // none follows the last one copied.
  Print(b, Member(Method(New(Global("Array"), {Num(3)}), "slice", {Num(0)}), "length"));
  SetLocal(b, 7, New(Global("Array"), {Num(4)}));
  SetMember(b, Local(7), Str("1"), Str("b"));
  Print(b, Member(Method(Local(7), "slice", {Num(0)}), "length"));
  Print(b, Member(Method(Local(7), "splice", {Num(0), Num(4)}), "length"));
  Print(b, Member(Local(7), "length"));
  // pop and shift of a hole give undefined.
  Print(b, Helper("@@typeof@@", {Method(New(Global("Array"), {Num(3)}), "pop")}));
  Print(b, Helper("@@typeof@@", {Method(New(Global("Array"), {Num(3)}), "shift")}));
  // map over an array its callback empties: the elements it no longer has
  // are holes in the result.
  SetMember(b, Helper("@@GlobalScope@@"), "victim", ArrayOf({Str("b"), Str("a"), Str("c")}));
  SetLocal(b, 7, Method(Global("victim"), "map", {Global("scr_6")}));
  Print(b, Member(Local(7), "length"));
  Print(b, Member(Call(Member(Global("Object"), "keys"), {Local(7)}), "length"));
  // An element defined read-only keeps only its value: an assignment
  // replaces it. An array that takes no new properties refuses an element
  // past its length and keeps its length, but replaces one it has.
  SetLocal(b, 7, ArrayOf({Num(1), Num(2)}));
  Drop(b, Call(Member(Global("Object"), "defineProperty"),
               {Local(7), Str("0"), Helper("@@NewObject@@", {Str("value"), Num(5), Str("writable"), Num(0)})}));
  SetMember(b, Local(7), Str("0"), Num(3));
  Print(b, Local(7));
  Drop(b, Call(Member(Global("Object"), "preventExtensions"), {Local(7)}));
  SetMember(b, Local(7), Str("5"), Num(9));
  Print(b, Member(Local(7), "length"));
  SetMember(b, Local(7), Str("1"), Num(7));
  Print(b, Local(7));
  b.Call("game_end", 0);
}

// scr_3(x): x * 2
void Double(Block& b) {
  Argument(0)(b);
  b.Number(2);
  b.code.Bin(op::kMul, V, V).Ret(V);
}
// scr_4(x): x % 2 == 1
void IsOdd(Block& b) {
  Argument(0)(b);
  b.Number(2);
  b.code.Bin(op::kMod, V, V);
  b.Number(1);
  b.code.Set(EQ, V, V).Conv(B, V).Ret(V);
}
// scr_5(a, b): a + b
void Sum(Block& b) {
  Argument(0)(b);
  Argument(1)(b);
  b.code.Bin(op::kAdd, V, V).Ret(V);
}

// scr_6(a, b): empties the global array "victim" and calls a and b equal.
void Shrinker(Block& b) {
  SetMember(b, Global("victim"), "length", Num(0));
  b.Number(0);
  b.code.Ret(V);
}

// A for-in loop over `object`: the body runs with each name in local 8.
void ForInLoop(Block& b, Expr object, const std::function<void()>& body) {
  const Asm::Label top = b.code.NewLabel(), done = b.code.NewLabel();
  SetLocal(b, 9, Helper("@@ForInIterator@@", {object}));
  b.code.Bind(top);
  SetLocal(b, 8, Helper("@@ForInIteratorGetNext@@", {Local(9)}));
  Helper("@@typeof@@", {Local(8)})(b);
  Str("undefined")(b);
  b.code.Set(EQ, V, V).Bt(done);
  body();
  b.code.Jmp(top).Bind(done);
  Drop(b, Helper("@@ForInIteratorDelete@@", {Local(9)}));
}
// Prints each name a for-in loop over `object` lists.
void ForIn(Block& b, Expr object) {
  ForInLoop(b, object, [&] { Print(b, Local(8)); });
}
// Prints only the names among `picks`, in the order the loop lists them.
void ForInPicked(Block& b, Expr object, const std::vector<std::string>& picks) {
  ForInLoop(b, object, [&] {
    for (const std::string& pick : picks) {
      const Asm::Label next = b.code.NewLabel();
      Local(8)(b);
      Str(pick)(b);
      b.code.Set(EQ, V, V).Bf(next);
      Print(b, Local(8));
      b.code.Bind(next);
    }
  });
}

// scr_3(v): this.v = v (a constructor).
void Constructor(Block& b) { SetMember(b, Helper("@@This@@"), "v", Argument(0)); }
// scr_4(x): local 1 = x; return a function object of scr_5 closing over it.
void MakeClosure(Block& b) {
  SetLocal(b, 1, Argument(0));
  Helper("@@script_ref@@", {Num(kVarBase + 5)})(b);
  b.code.Ret(V);
}
// scr_5(): the enclosing function's local 1.
void ClosureBody(Block& b) {
  Outer(1)(b);
  b.code.Ret(V);
}
// scr_6(...): arguments.length (the arguments object is local 0).
void ArgumentCount(Block& b) {
  Member(Local(0), "length")(b);
  b.code.Ret(V);
}
// scr_7(a, b), called with a only: lists the arguments passed, then b = 5;
// return b.
void SetsMissingArgument(Block& b) {
  b.args = 2;
  ForIn(b, Local(0));
  Num(5)(b);
  b.code.Op(op::kPop, V, V, static_cast<uint16_t>(-13)).Emit32(kNoIndex | kSelectorInWord | 1u);
  Argument(1)(b);
  b.code.Ret(V);
}

void ObjectsCreate(Block& b) {
  SetLocal(b, 1, Helper("@@NewObject@@", {Str("a"), Num(5)}));
  Print(b, Member(Local(1), "a"));
  // o.a by the variable's name (selector -9: the object on the stack, the
  // name from the variable table); o.a = 6 the same way.
  constexpr uint32_t kNamedA = kNoIndex | kSelectorInWord | uint32_t(kVarBase + 2);
  Print(b, [](Block& b) {
    Local(1)(b);
    b.code.PushVar(kNamedA, -9);
  });
  Num(6)(b);
  Local(1)(b);
  b.code.Op(op::kPop, V, V, static_cast<uint16_t>(-9)).Emit32(kNamedA);
  Print(b, Member(Local(1), "a"));
  Print(b, Member(Local(1), "b"));
  // delete o.a
  Str("a")(b);
  Local(1)(b);
  b.code.Op(op::kPop, V, DEL, static_cast<uint16_t>(-10)).Emit32(kRef);
  Print(b, [](Block&) {});
  Print(b, Member(Local(1), "a"));
  // Prototypes: c inherits x from p until it has its own.
  SetLocal(b, 2, Helper("@@NewObject@@", {Str("x"), Num(1)}));
  SetLocal(b, 3, Call(Member(Global("Object"), "create"), {Local(2)}));
  Print(b, Member(Local(3), "x"));
  Print(b, Method(Local(3), "hasOwnProperty", {Str("x")}));
  SetMember(b, Local(3), "y", Num(2));
  ForIn(b, Local(3));  // own names first, then the prototype's
  SetMember(b, Local(3), "x", Num(7));
  Print(b, Add(Member(Local(3), "x"), Member(Local(2), "x")));
  SetLocal(b, 4, Helper("@@NewObject@@", {Str("y"), Num(3)}));
  SetLocal(b, 3, Call(Member(Global("Object"), "create"), {Local(4)}));
  SetMember(b, Local(3), "y", Num(4));
  ForIn(b, Local(3));  // a name shadowed by the object is listed once
  // An array: elements in order, then named properties; never "length".
  SetLocal(b, 5, ArrayOf({Num(7), Num(8)}));
  SetMember(b, Local(5), "k", Num(1));
  ForIn(b, Local(5));
  ForIn(b, Global("undefined"));  // no iteration
  // "kw" lists the runner's routines, then its constants, then its global
  // variables; "global" is not among its constants.
  ForInPicked(b, Global("kw"), {"score", "c_white", "global", "abs"});
  // Properties deleted while the loop runs are not listed: the first name
  // deletes all three, so the body runs once.
  SetLocal(b, 3, Helper("@@NewObject@@", {Str("a"), Num(1), Str("b"), Num(2), Str("c"), Num(3)}));
  SetLocal(b, 6, Num(0));
  ForInLoop(b, Local(3), [&] {
    SetLocal(b, 6, Add(Local(6), Num(1)));
    for (const char* name : {"a", "b", "c"}) DeleteMember(b, Local(3), name);
  });
  Print(b, Local(6));
  // Property attributes: a read-only, hidden property; a frozen object.
  SetLocal(b, 7, Helper("@@NewObject@@"));
  Drop(b, Call(Member(Global("Object"), "defineProperty"),
               {Local(7), Str("ro"), Helper("@@NewObject@@", {Str("value"), Num(1)})}));
  SetMember(b, Local(7), "ro", Num(2));
  Print(b, Member(Local(7), "ro"));
  Print(b, Method(Local(7), "propertyIsEnumerable", {Str("ro")}));
  Print(b, Method(Global("JSON"), "stringify", {Local(7)}));
  Drop(b, Call(Member(Global("Object"), "freeze"), {Local(1)}));
  SetMember(b, Local(1), "z", Num(1));
  Print(b, Member(Local(1), "z"));
  Print(b, Call(Member(Global("Object"), "isFrozen"), {Local(1)}));
  Print(b, Method(Local(2), "isPrototypeOf", {Local(3)}));
  Print(b, Member(Call(Member(Global("Object"), "getOwnPropertyDescriptor"), {Local(2), Str("x")}), "writable"));
  // JSON.
  Print(b, Method(Global("JSON"), "stringify", {Helper("@@NewObject@@", {Str("a"), ArrayOf({Num(1), Str("x\"")})})}));
  SetLocal(b, 6, Method(Global("JSON"), "parse", {Str(R"({"a": {"b": 2}, "n": null})")}));
  Print(b, Member(Member(Local(6), "a"), "b"));
  Print(b, Method(Local(6), "hasOwnProperty", {Str("n")}));
  TryCatch(
      b, 7, [&] { Drop(b, Method(Global("JSON"), "parse", {Str("{} x")})); }, [&] { PrintError(b, 7); });
  TryCatch(
      b, 7, [&] { Drop(b, Method(Global("JSON"), "parse", {Str("{\"a\":")})); }, [&] { PrintError(b, 7); });
  // new on a script function; instanceof.
  SetLocal(b, 6, New(Global("scr_3"), {Num(7)}));
  Print(b, Member(Local(6), "v"));
  Print(b, Helper("@@instanceof@@", {Global("scr_3"), Local(6)}));
  Print(b, Helper("@@instanceof@@", {Global("Array"), Local(6)}));
  // A closure keeps its enclosing function's locals.
  SetLocal(b, 6, Call(Global("scr_4"), {Num(42)}));
  Print(b, Call(Local(6)));
  Print(b, Call(Global("scr_6"), {Num(1), Num(2), Num(3)}));
  // A declared parameter not passed is no argument listed, but it can be set
  // and read back.
  Print(b, Call(Global("scr_7"), {Num(1)}));
  // The running instance as an object: its built-in variables are properties.
  Print(b, Member(Helper("@@This@@"), "x"));
  SetMember(b, Helper("@@This@@"), "x", Num(40));
  Print(b, Member(Helper("@@This@@"), "x"));
  // Resource names: the room and the script scr_2 by their indices.
  Print(b, Add(Member(Global("resource"), "rm_hello"), Member(Global("resource"), "scr_2")));
  // An accessor from an object literal: the getter runs on each read.
  Print(b, Member(Helper("@@NewObject@@", {Str("v"), Helper("@@NewProperty@@", {Undefined(), Global("scr_6")})}), "v"));
  // Redefinitions of a fixed property: the same value and attributes again
  // is accepted; a new value, making it configurable, or giving it a getter
  // is refused. A non-object, and a new property on an object that takes no
  // more, are refused too.
  auto define = [&](Expr object, const char* name, std::vector<Expr> descriptor) {
    return Call(Member(Global("Object"), "defineProperty"), {object, Str(name), Helper("@@NewObject@@", descriptor)});
  };
  SetLocal(b, 8, Helper("@@NewObject@@"));
  Drop(b, define(Local(8), "k", {Str("value"), Num(1)}));
  Drop(b, define(Local(8), "k", {Str("value"), Num(1)}));
  Print(b, Member(Local(8), "k"));
  TryCatch(
      b, 9,
      [&] {
        Drop(b, define(Local(8), "k", {Str("value"), Num(2)}));
      },
      [&] { PrintError(b, 9); });
  TryCatch(
      b, 9,
      [&] {
        Drop(b, define(Local(8), "k", {Str("value"), Num(1), Str("configurable"), Num(1)}));
      },
      [&] { PrintError(b, 9); });
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks): the analyzer loses the expressions' std::function
  // storage in the nested lists; each is freed with the list
  TryCatch(
      b, 9,
      [&] {
        Drop(b, define(Local(8), "k", {Str("get"), Global("scr_6")}));
      },
      [&] { PrintError(b, 9); });
  // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
  TryCatch(
      b, 9,
      [&] {
        Drop(b, define(Num(3), "k", {Str("value"), Num(1)}));
      },
      [&] { PrintError(b, 9); });
  // defineProperties reads every descriptor first: a bad one defines none.
  TryCatch(
      b, 9,
      [&] {
        Drop(b, Call(Member(Global("Object"), "defineProperties"),
                     {Local(8), Helper("@@NewObject@@", {Str("a"), Helper("@@NewObject@@", {Str("value"), Num(1)}),
                                                         Str("b"), Helper("@@NewObject@@", {Str("get"), Num(5)})})}));
      },
      [&] { PrintError(b, 9); });
  Print(b, Method(Local(8), "hasOwnProperty", {Str("a")}));
  Drop(b, Call(Member(Global("Object"), "preventExtensions"), {Local(8)}));
  TryCatch(
      b, 9,
      [&] {
        Drop(b, define(Local(8), "n", {Str("value"), Num(1)}));
      },
      [&] { PrintError(b, 9); });
  Print(b, Member(Local(8), "k"));
  // A property of undefined cannot be resolved; null has no object form to
  // read from. Deleting a property of a number deletes nothing and gives 0.
  auto namedOf = [](Expr object) {
    return [object](Block& b) {
      object(b);
      b.code.PushVar(kNamedA, -9);
    };
  };
  const Expr null = Call(Member(Global("Object"), "getPrototypeOf"), {Member(Global("Object"), "prototype")});
  TryCatch(
      b, 9, [&] { Print(b, namedOf(Undefined())); }, [&] { PrintError(b, 9); });
  TryCatch(
      b, 9, [&] { Print(b, namedOf(null)); }, [&] { PrintError(b, 9); });
  auto deleteKey = [](Expr object, Expr key) {
    return [object, key](Block& b) {
      key(b);
      object(b);
      b.code.Op(op::kPop, V, DEL, static_cast<uint16_t>(-10)).Emit32(kRef);
    };
  };
  Print(b, deleteKey(Num(3), Str("a")));
  // An array's element is emptied by delete; past its elements nothing is.
  Print(b, deleteKey(Local(5), Num(5)));
  Print(b, deleteKey(Local(5), Num(0)));
  // Every function's text is the same; a plain object has none.
  Print(b, Method(Global("scr_3"), "toString"));
  TryCatch(
      b, 9, [&] { Drop(b, CallWith(Member(Global("scr_3"), "toString"), Helper("@@NewObject@@"), {})); },
      [&] { PrintError(b, 9); });
  // A local is never deleted: the answer is whether it holds undefined.
  auto deleteLocal = [](int k) {
    return [k](Block& b) {
      b.code.Op(op::kPop, V, DEL, static_cast<uint16_t>(-7))
          .Emit32(kNoIndex | kSelectorInWord | uint32_t(kVarBase + k));
    };
  };
  SetLocal(b, 9, Undefined());
  Print(b, deleteLocal(9));
  Print(b, deleteLocal(8));
  b.Call("game_end", 0);
}

// scr_1(): throw "deep" (from a called function).
void ThrowDeep(Block& b) { Drop(b, Helper("@@throw@@", {Str("deep")})); }

void ExceptionsCreate(Block& b) {
  TryCatch(
      b, 1, [&] { Drop(b, Call(Global("scr_1"))); }, [&] { Print(b, Local(1)); });
  TryCatch(
      b, 1, [&] { Drop(b, Call(Global("undefined"))); }, [&] { PrintError(b, 1); });
  // A throw inside a with-block: the catch runs with the with-block left.
  TryCatch(
      b, 1,
      [&] {
        const Asm::Label body = b.code.NewLabel(), end = b.code.NewLabel();
        b.code.PushI(-1).PushEnv(end).Bind(body);
        Drop(b, Helper("@@throw@@", {Num(1)}));
        b.code.Bind(end).PopEnv(body);
      },
      [&] { Print(b, Add(Str("with "), Local(1))); });
  // finally runs, then the value goes on to the outer handler.
  TryCatch(
      b, 1,
      [&] {
        TryFinally(
            b, [&] { Drop(b, Helper("@@throw@@", {Str("inner")})); }, [&] { Print(b, Str("finally")); });
      },
      [&] { Print(b, Local(1)); });
  TryFinally(
      b, [&] {}, [&] { Print(b, Str("finally without a throw")); });
  // What the try block pushed before the throw is released on the way to the
  // handler (a leak under LeakSanitizer otherwise): a text value under a
  // throw here and under one from a called function, a text item beneath a
  // call's operands, and values inside a with-block.
  TryCatch(
      b, 1, [&] { Drop(b, Add(Str("held "), Helper("@@throw@@", {Str("mid")}))); }, [&] { Print(b, Local(1)); });
  TryCatch(
      b, 1, [&] { Drop(b, Add(Str("held "), Call(Global("scr_1")))); }, [&] { Print(b, Local(1)); });
  TryCatch(
      b, 1,
      [&] {
        b.code.PushS(StringIndex("raw"));
        Drop(b, Add(Str("held "), Helper("@@throw@@", {Str("under raw")})));
        b.code.PopZ(S);
      },
      [&] { Print(b, Local(1)); });
  TryCatch(
      b, 1,
      [&] {
        const Asm::Label body = b.code.NewLabel(), end = b.code.NewLabel();
        Str("outside")(b);
        b.code.PushI(-1).PushEnv(end).Bind(body);
        Drop(b, Add(Str("held "), Call(Global("scr_1"))));
        b.code.Bind(end).PopEnv(body);
        b.code.PopZ(V);
      },
      [&] { Print(b, Add(Str("with "), Local(1))); });
  SetLocal(b, 2, New(Global("RangeError"), {Str("bad")}));
  Print(b, Local(2));
  Print(b, Helper("@@instanceof@@", {Global("Error"), Local(2)}));
  Print(b, Call(Global("TypeError"), {Str("called")}));
  // Errors the object model raises itself reach the script's handler.
  TryCatch(
      b, 1, [&] { Drop(b, New(Helper("@@NewObject@@"))); }, [&] { PrintError(b, 1); });
  TryCatch(
      b, 1, [&] { Drop(b, Call(Global("encodeURI"), {Str("x")})); }, [&] { PrintError(b, 1); });
  // A valueOf that throws, met while a built-in reads its argument: the
  // handler takes the thrown value.
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks): the analyzer loses the expressions' std::function
  // storage in the nested lists; each is freed with the list
  TryCatch(
      b, 1,
      [&] {
        Drop(b, Helper("abs", {Helper("@@NewObject@@", {Str("valueOf"), Global("scr_1")})}));
      },
      [&] { Print(b, Add(Str("argument "), Local(1))); });
  // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
  // An object whose valueOf and toString are not functions has no primitive:
  // a comparison with it raises the comparison's own TypeError (< and ==).
  const Expr noPrimitive = Helper("@@NewObject@@", {Str("valueOf"), Num(1), Str("toString"), Num(1)});
  for (const auto& operands : {std::pair{static_cast<Cmp>(7), Num(1)}, {static_cast<Cmp>(12), Str("x")}}) {
    TryCatch(
        b, 1,
        [&] {
          noPrimitive(b);
          operands.second(b);
          b.code.Set(operands.first, V, V).PopZ(B);
        },
        [&] { PrintError(b, 1); });
  }
  Print(b, Str("after"));
  b.Call("game_end", 0);
}

void UnhandledCreate(Block& b) {
  Print(b, Str("before"));
  Drop(b, Helper("@@throw@@", {Num(42)}));
  Print(b, Str("not reached"));
}

void RegExpDateCreate(Block& b) {
  // RegExp is declared but not implemented: calling or constructing it and
  // each method of its prototype raise the unimplemented function's error.
  const Expr regexpProto = Member(Global("RegExp"), "prototype");
  for (const Expr& unimplemented : {New(Global("RegExp"), {Str("a+b"), Str("")}), Call(Global("RegExp"), {Str("a+b")}),
                                    Method(regexpProto, "exec", {Str("xaab")}),
                                    Method(regexpProto, "test", {Str("xaab")}), Method(regexpProto, "toString")}) {
    TryCatch(
        b, 2, [&] { Print(b, unimplemented); }, [&] { PrintError(b, 2); });
  }
  // replace looks for its search value as text; match and search are not
  // implemented.
  Print(b, Method(Str("a1b22c"), "replace", {Str("22"), Str("#")}));
  for (const Expr& unimplemented :
       {Method(Str("aBc"), "match", {Str("b")}), Method(Str("xyz"), "search", {Str("y")})}) {
    TryCatch(
        b, 2, [&] { Print(b, unimplemented); }, [&] { PrintError(b, 2); });
  }
  auto iso = [](Expr time) { return Method(New(Global("Date"), {time}), "toISOString"); };
  Print(b, iso(Num(0)));
  Print(b, iso(Num(-1)));
  Print(b, Method(New(Global("Date"), {Num(2016), Num(1), Num(29)}), "toISOString"));
  // The fields are read as numbers by the argument reader: a text that is no
  // number is NaN, and the date has no time value.
  TryCatch(
      b, 2,
      [&] {
        Print(b, Method(New(Global("Date"), {Num(2000), Str("abc")}), "toISOString"));
      },
      [&] { PrintError(b, 2); });
  Print(b, Call(Member(Global("Date"), "UTC"), {Num(99), Num(0)}));
  Print(b, Call(Member(Global("Date"), "parse"), {Str("2000-01-01T00:00:00.000+01:00")}));
  Print(b, Call(Member(Global("Date"), "parse"), {Str("2015")}));
  TryCatch(
      b, 2, [&] { Drop(b, Method(New(Global("Date")), "getTime")); }, [&] { PrintError(b, 2); });
  // Date.UTC reads its fields with the real reader: a text that is no number
  // is NaN, so the time is NaN too.
  Print(b, Call(Member(Global("Date"), "UTC"), {Str("abc")}));
  Print(b, Call(Member(Global("Date"), "UTC"), {Num(2015), Str("11"), Num(25)}));
  b.Call("game_end", 0);
}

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
  // action_fault.win: the Create event runs scr_greet, which divides by
  // zero, through action_execute_script with five arguments, then prints
  // "after" and ends the game: the script's error is reported without ending
  // the game.
  Variant actionFault = fault;
  actionFault.file = "action_fault.win";
  actionFault.strings = {"after"};
  actionFault.create = [](Block& b) {
    for (double v : {5.0, 4.0, 3.0, 2.0, 1.0, 0.0}) b.Number(v);
    b.Call("action_execute_script", 6);
    b.Text(2);
    b.Call("show_debug_message", 1);
    b.Call("game_end", 0);
  };
  // extension_init.win: the extension's initialisation function is
  // scr_greet, which prints and then divides by zero before the first room.
  Variant extensionInit = fault;
  extensionInit.file = "extension_init.win";
  extensionInit.extensionInit = "scr_greet";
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
  // scores.win: the high-score table an earlier run left, then a new score.
  Variant scores{"scores.win", "show_debug_message", false};
  scores.strings = {"ann"};
  scores.create = [](Block& b) {
    for (const char* read : {"highscore_value", "highscore_name"}) {
      b.Number(1);
      b.Value(read, 1);
      b.Call("show_debug_message", 1);
    }
    b.Number(500);
    b.Text(2);
    b.Call("highscore_add", 2);
    b.Call("game_end", 0);
  };
  // Hostile code the loader refuses: a string item taken as a with-block's
  // target (the record then read as the event's result), and push.b of an
  // instance variable.
  Variant hostileWith{"hostile_with.win", "show_debug_message", false};
  hostileWith.create = [](Block& b) {
    const Asm::Label end = b.code.NewLabel();
    b.code.PushS(0).PushEnv(end).Bind(end).PushInt(0x41414141);
  };
  Variant hostileBuiltin{"hostile_builtin.win", "show_debug_message", false};
  hostileBuiltin.create = [](Block& b) {
    b.Builtin("x");
    b.code.PopZ(V);
  };
  auto objectModel = [](const char* file, void (*create)(Block&), std::vector<void (*)(Block&)> scripts = {}) {
    Variant v{file, "show_debug_message", false};
    v.objectModel = true;
    v.create = create;
    v.locals = 10;
    v.script = [](Block& b) { b.code.PushD(0).Conv(D, V).Ret(V); };
    v.moreScripts = std::move(scripts);
    return v;
  };
  Variant numbers = objectModel("numbers.win", NumbersCreate, {MinusSevenText, SixtyFive});
  numbers.names = {"c_white", "score", "abs", "fresh"};
  // Their arrays' members (length, the methods) read by name: a keyed read
  // of an array reads only its own elements and named properties. Slots 0
  // and 1 are the prototype and element-store slots, as for objects below.
  Variant strings = objectModel("strings.win", StringsCreate, {MinusSevenText});
  Variant arrays = objectModel("arrays.win", ArraysCreate, {Descending, Thrower, Double, IsOdd, Sum, Shrinker});
  for (Variant* named : {&strings, &arrays}) {
    named->namedMembers = true;
    named->names = {"prototype", "elements"};
  }
  Variant objects = objectModel(
      "objects.win", ObjectsCreate,
      {Descending, Thrower, Constructor, MakeClosure, ClosureBody, ArgumentCount, SetsMissingArgument});
  // Slots 0 and 1 of every object are the prototype and element-store slots
  // (a compiled package names slot 0 "prototype"; slot 1's name is only a
  // placeholder here), so the game's own names start at slot 2.
  objects.names = {"prototype", "elements", "a"};
  const Variant exceptions = objectModel("exceptions.win", ExceptionsCreate, {ThrowDeep});
  const Variant unhandled = objectModel("unhandled.win", UnhandledCreate);
  const Variant regexp = objectModel("regexp_date.win", RegExpDateCreate);
  Variant compare{"compare.win", "show_debug_message", false};
  compare.create = CompareCreate;
  Variant files{"files.win", "show_debug_message", false};
  files.create = FilesCreate;
  Variant conditions{"conditions.win", "show_debug_message", false};
  conditions.create = ConditionsCreate;
  conditions.names = {"one", "two"};
  Variant localName{"local_name.win", "show_debug_message", false};
  localName.create = LocalNameCreate;
  localName.locals = 1;
  localName.createLocals = {"counter"};
  Variant arguments{"arguments.win", "show_debug_message", false};
  arguments.create = ArgumentsCreate;
  arguments.script = ArgumentsScript;
  arguments.moreScripts = {ArgumentsInner};
  Variant selfVars{"self_vars.win", "show_debug_message", false};
  selfVars.create = SelfVarsCreate;
  selfVars.names = {"hp", "tag"};
  selfVars.strings = {"text"};
  const Variant variants[] = {compare,
                              conditions,
                              localName,
                              selfVars,
                              arguments,
                              files,
                              numbers,
                              strings,
                              arrays,
                              objects,
                              exceptions,
                              unhandled,
                              regexp,
                              launch,
                              fault,
                              actionFault,
                              extensionInit,
                              surface,
                              debug,
                              physics,
                              hostileWith,
                              hostileBuiltin,
                              scores,
                              {"hello.win", "show_debug_message", false},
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
