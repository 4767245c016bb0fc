// Variables: ids, the built-in variable table, named-variable lists, reads
// and writes on one object or on a target, globals, and the name tables.
//
// Ids 0..9999 are built-in variables (their index in the built-in variable
// table); ids from 100000 up are game variables, whose slot is id - 100000.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/call_state.h"
#include "runner/core/value.h"

class CInstance;
class VXObjectBase;

inline constexpr int32_t kBuiltinVariableIdLimit = 10000;
inline constexpr int32_t kGameVariableIdBase = 100000;
inline constexpr int kBuiltinVariableMax = 500;
inline constexpr int kGlobalDeclarationFlags = 10000;
// What a read of a missing named variable yields when unset variables are errors.
inline constexpr double kUnsetVariableMark = 12345678.9;

// Targets of reads and writes by target.
inline constexpr int32_t kTargetAll = -3;

// ---- built-in variable table ----

// (self, array index or ARRAY_INDEX_NONE, value). True when served.
using BuiltinVarGet = bool (*)(CInstance* self, int32_t arrayIndex, RValue* out);
using BuiltinVarSet = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

// A variable of an instance that always reads as a real, and whose setter
// stores a value by its number alone, also has both as routines of the number
// (its get and set are made from them): code that holds the number itself
// reads and writes it through them, building no value. On an instance,
// get(self, ARRAY_INDEX_NONE, out) is *out = MakeReal(real(self)) and true;
// set(self, ARRAY_INDEX_NONE, value) is setReal(self, value->real) and true.
using BuiltinVarReal = double (*)(CInstance* self);
using BuiltinVarSetReal = void (*)(CInstance* self, double value);
struct BuiltinVarNumber {
  BuiltinVarReal real = nullptr;        // null unless the variable reads as a real
  BuiltinVarSetReal setReal = nullptr;  // null unless set stores by the number alone
  // When real reads a float field of the instance as it is: that field, which
  // code then reads in place.
  float CInstance::*field = nullptr;
};

struct RBuiltinVar {
  char* name;  // MemoryManager copy owned by the entry
  BuiltinVarGet get;
  BuiltinVarSet set;  // null for a read-only variable
  uint8_t canSet;     // 1 exactly when set is given
  bool perInstance;   // the routines read and write the instance they are given
  bool named;         // code has looked the variable up by name since it was added
  BuiltinVarNumber number;
};

// Appends an entry; a 501st entry is refused with "INTERNAL ERROR: Adding too
// many variables". A variable of an instance (perInstance) is served only
// with an instance: reads of it that have none are refused. number, when
// given, holds the routines of the number that get and set are made from.
void Variable_BuiltIn_Add(const char* name, BuiltinVarGet get, BuiltinVarSet set, bool perInstance = false,
                          BuiltinVarNumber number = {});
// The index of a variable, -1 for an unknown name. The lookup is how code
// names a variable (binding its links, reading a name at run time): the
// entry found is marked as named.
int32_t Variable_BuiltIn_Find(const char* name);
// Whether code has looked the variable up by name since the table was built
// (the game's start); the question itself marks nothing.
bool Variable_BuiltIn_Named(const char* name);
// "<unknown built-in variable>" outside the table.
const char* Variable_BuiltIn_GetName(int32_t index);
int32_t Variable_BuiltIn_Count();
// The registered entries, read on every access to a built-in variable.
struct BuiltinVariableTable {
  RBuiltinVar entries[kBuiltinVariableMax];
  int32_t count = 0;
};
extern BuiltinVariableTable g_BuiltinVariables;
// The entry of a registered built-in variable, null for any other index.
inline const RBuiltinVar* Variable_BuiltIn_Entry(int32_t index) {
  return index >= 0 && index < g_BuiltinVariables.count ? &g_BuiltinVariables.entries[index] : nullptr;
}
// Releases the names, empties the table and releases the declaration flags.
void Variable_BuiltIn_Free();

// ---- named-variable lists ----

struct CVariable {
  CVariable* next;  // next node of the same bucket
  CVariable* link;  // next free node while pooled
  RValue key;       // the id as KIND_INT32, or the property name as KIND_STRING
  RValue value;     // a new node holds the real 0
  uint32_t hash;    // bucket = hash & 63

  static CVariable* CreateById(int32_t id);
  static CVariable* CreateNamed(const char* name);
  static CVariable* Create(const RValue* key);
  static CVariable* CreateCopy(const CVariable* other);
  // Releases key and value and returns the node to the pool.
  static void Free(CVariable* node);
  // Nodes waiting in the pool (nodes are recycled, never given back).
  static int32_t PoolSize();
};

class CVariableList {
 public:
  static constexpr int kBuckets = 64;

  CVariableList() = default;
  CVariableList(const CVariableList&) = delete;
  CVariableList& operator=(const CVariableList&) = delete;
  virtual ~CVariableList();

  CVariable* Find(int32_t id) const;
  bool Contains(int32_t id) const { return Find(id) != nullptr; }
  CVariable* FindByName(const char* name) const;
  CVariable* FindByValue(const RValue* key) const;

  // Reads the id's value (or one element of it). A missing id yields the real
  // 0 and true, or kUnsetVariableMark and false when unset variables are errors.
  bool GetValue(int32_t id, int32_t arrayIndex, RValue* dst);
  void SetValue(int32_t id, int32_t arrayIndex, const RValue* value);

  // Puts a node at the head of its bucket.
  void Insert(CVariable* node);
  void Remove(CVariable* node);
  void Clear();
  void CopyFrom(const CVariableList& other);

  int32_t Count() const { return m_count; }
  CVariable* Bucket(int index) const { return m_buckets[index]; }
  // Swaps the contents of two lists.
  void Swap(CVariableList& other);

  // Saved games (variables_serialise.h): the count, then per node, bucket by
  // bucket from each head, the variable's name and its value. Reading is all
  // or nothing: malformed data leaves the list as it was.
  template <typename B>
  void Serialise(B& buffer) const;
  template <typename B>
  bool Deserialise(B& buffer, const char** error = nullptr);

 private:
  CVariable* m_buckets[kBuckets] = {};
  int32_t m_count = 0;
};

// The unset-variable option and the not-found flag of a read by target are
// g_CodeOptions.unsetVariableIsError and g_Call.variableNotFound (call_state.h).

// ---- reads and writes on one object ----

bool Variable_GetValue_Direct(VXObjectBase* object, int32_t id, int32_t arrayIndex, RValue* dst);
bool Variable_SetValue_Direct(VXObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value);

// ---- reads and writes by target ----
// Target: -3 all, an instance id (100000 and up), an object index, or another
// negative number for nothing.

bool Variable_GetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* dst);
bool Variable_GetSlot(int32_t target, int32_t slot, int32_t arrayIndex, RValue* dst);
// Whether the last instance written took the value (false also when no
// instance was written, or for a built-in variable that cannot be set).
bool Variable_SetValue(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value);
void Variable_SetSlot(int32_t target, int32_t slot, int32_t arrayIndex, const RValue* value);

// The object name behind a target, for messages: of an object index, of an
// instance id's object, or of the first live instance (-3);
// "<unknown_object>" when there is none (-3 then also sets g_Call.variableNotFound).
const char* Object_GetNameForId(int32_t target);

// ---- globals ----

// The object holding the game's global variables (made by the package loader).
void Variable_Global_SetObject(VXObjectBase* globalObject);
VXObjectBase* Variable_Global_Object();
bool Variable_Global_GetValue(int32_t id, int32_t arrayIndex, RValue* dst);
void Variable_Global_SetValue(int32_t id, int32_t arrayIndex, const RValue* value);
void Variable_Global_InitFlags();
uint8_t Variable_Global_IsDeclared(int32_t id);
// The declaration flags (null and 0 when not allocated), and their
// replacement by a MemoryManager block of count flags (a saved game).
const uint8_t* Variable_Global_Flags(int32_t* count);
void Variable_Global_ReplaceFlags(uint8_t* block, int32_t count);
// Number of global slots a saved game holds: the running game's global count.
int32_t Variable_Global_Count();
// Number of instance-variable slots: the compiled code's count, or the
// variable chunk's for a game of bytecode.
int32_t Variable_Instance_Count();

// ---- name tables ----

// 100000 + the name's position in the runtime name list, appending it when absent.
int32_t Code_Variable_FindAlloc(const char* name);
// As FindAlloc without appending; -1 when absent.
int32_t Code_Variable_Find(const char* name);
// A built-in variable's index, else Code_Variable_FindAlloc.
int32_t Code_Variable_GetId(const char* name);
// The runtime list's name of a game variable id; null when unknown.
const char* Code_Variable_NameOf(int32_t id);
int32_t Code_Variable_NameCount();
// Names of a package variable chunk, by slot (games that carry one).
inline constexpr int32_t kVariKindBuiltin = -6;
inline constexpr int32_t kVariKindGlobal = -5;
inline constexpr int32_t kVariKindInstance = -1;
inline constexpr int32_t kVariKindLocal = -7;
inline constexpr int32_t kVariKindOuterLocal = -12;  // a local of the enclosing function
void Code_Variable_AllocNames(int32_t globalCount, int32_t instanceCount, int32_t localCount = 0);
// Records a chunk name: a built-in returns its table index; a global, an
// instance or a local name is stored at its slot. Others return index +
// 100000.
int32_t Code_Variable_SetVariName(const char* name, int32_t kind, int32_t index);
// The name of a global or instance variable slot (kVariKindGlobal or
// kVariKindInstance): the variable chunk's name of the slot, or without a
// chunk the compiled name of id 100000 + slot; null when it has none.
const char* Code_Variable_SlotName(int32_t kind, int32_t slot);
// Slot of a global or instance variable name, -1 when absent. Without a
// variable chunk a compiled variable's slot is its id - 100000.
int32_t Code_Variable_FindGlobalSlot(const char* name);
int32_t Code_Variable_FindInstanceSlot(const char* name);
// Global names for the global object, instance names for any other.
int32_t Code_Variable_FindSlot(VXObjectBase* object, const char* name);
// The name of a variable for messages and the debugger: a built-in's name
// below 100000, else by kind from the chunk's names, or from the runtime list
// in a game without a variable chunk; "<unknown variable>" when out of range.
const char* Code_Variable_GetName(const char* codeName, int32_t kind, int32_t id);
// The variable chunk's local names by slot, as many as its header counts
// locals (an empty text for a slot it names nothing at).
const std::vector<std::string>& Code_Variable_LocalSlotNames();
// Names the locals of a code entry, by slot (slots without a name stay
// unnamed); a later call for the same code name replaces its list.
void Code_Variable_SetLocalNames(const std::string& codeName, std::vector<std::string> namesBySlot);
// Drops the chunk's names, the local names with them.
void Code_Variable_FreeNames();

// Empties the runtime name list. Binding does this first, so a restart into
// another game numbers that game's variables from its own link tables.
void Code_Variable_ResetNames();
