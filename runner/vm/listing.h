// What the interpreter tells about the code it runs: instruction listings and
// the source line of an instruction.
#pragma once

#include <cstdint>
#include <string>

struct VMBuffer;
class tagIConsole;

// The mnemonic of an opcode byte ("unknown" for a byte that names no instruction).
const char* VM_OpcodeName(uint8_t opcodeByte);
// The suffix of a data type (".d" ... ".e"); "" for the codes 8 to 14.
const char* VM_TypeSuffix(uint8_t type);
// An instruction's mnemonic with the suffixes of the data types it names, as
// listings write it ("add.d.v", "push.i", "b").
std::string VM_Mnemonic(uint32_t word);

// Writes one listing line for the instruction at `offset` and returns the
// offset of the next one. An instruction running past `size` is listed as
// far as it goes and ends the listing (the result is `size`).
int32_t VM_ListInstruction(const char* codeName, const uint8_t* code, int32_t size, int32_t offset,
                           tagIConsole* console);
void VM_ListCode(const char* codeName, const VMBuffer* code, tagIConsole* console);

// The line-table pair (8 bytes: code offset, source position) describing a
// code offset: the last pair whose offset is not greater; null when none.
const uint8_t* DebugInfo_FindLineEntry(const VMBuffer* lineTable, int32_t codeOffset);
// The line number of a pair's source position (honouring "#line name N"
// directives); -1 for a null pair. *name, when given, receives a malloc'd copy
// of the directive's name (null without a directive).
int32_t Code_FindLineDirective(const uint8_t* pair, const char* source, char** name);
// The text of the source line holding a pair's position, cut to 255 bytes, in
// a static buffer overwritten by the next call.
const char* DebugInfo_GetSourceLine(const uint8_t* pair, const char* source);
