// Saved-game layout of named-variable lists and of the global variables,
// over any buffer with the operations of value_serialise.h.
#pragma once

#include <cstring>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/core/value_serialise.h"
#include "runner/core/variables.h"
#include "runner/core/instance_directory.h"

template <typename B>
void CVariableList::Serialise(B& buffer) const {
  ValueSerial::WriteS32(buffer, m_count);
  for (CVariable* head : m_buckets) {
    for (const CVariable* n = head; n; n = n->next) {
      const char* name = n->key.Kind() == KIND_INT32 ? Code_Variable_NameOf(n->key.v32) : RValue_GetText(&n->key);
      buffer.WriteString(name ? name : "");
      RValue_Serialise(&n->value, buffer);
    }
  }
}

template <typename B>
bool CVariableList::Deserialise(B& buffer, const char** error) {
  ValueSerial::ReadState st;
  int32_t count = 0;
  if (!ValueSerial::ReadS32(buffer, &count, st) || count < 0) {
    if (error) *error = st.error ? st.error : "saved variable list has a bad count";
    return false;
  }
  CVariableList loaded;
  for (int32_t i = 0; i < count; ++i) {
    char* name = buffer.ReadString();
    if (!name) {
      if (error) *error = "saved variable name is truncated";
      return false;
    }
    const int32_t id = Code_Variable_Find(name);
    if (id < 0) g_Console.debug->Output("WARNING: Load game failed to find variable \"%s\"\n", name);
    RValue value = MakeUndefined();
    const char* valueError = nullptr;
    if (!RValue_Deserialise(&value, buffer, &valueError)) {
      MemoryManager::Free(name);
      if (error) *error = valueError;
      return false;
    }
    if (id < 0) {
      RValue_Release(&value);
    } else {
      CVariable* node = CVariable::CreateById(id);
      node->value = value;
      if (value.Kind() == KIND_ARRAY && value.arr) value.arr->owner = &node->value;
      loaded.Insert(node);
    }
    MemoryManager::Free(name);
  }
  Swap(loaded);
  return true;
}

// The global count, every global slot, then the declaration flags as s32s.
template <typename B>
void Variable_Global_Serialise(B& buffer) {
  int32_t count = Variable_Global_Count();
  ValueSerial::WriteS32(buffer, count);
  VariableStorage storage;
  if (InstanceDirectory* dir = Instances_Directory(); dir && Variable_Global_Object())
    storage = dir->StorageOf(Variable_Global_Object());
  for (int32_t i = 0; i < count; ++i) {
    RValue undefined = MakeUndefined();
    RValue_Serialise(storage.slots && i < storage.slotCount ? &storage.slots[i] : &undefined, buffer);
  }
  int32_t flagCount = 0;
  const uint8_t* flags = Variable_Global_Flags(&flagCount);
  ValueSerial::WriteS32(buffer, flagCount);
  for (int32_t i = 0; i < flagCount; ++i) ValueSerial::WriteS32(buffer, flags[i]);
}

// All or nothing: the globals change only when the whole block reads back.
// A save from a game with another global count raises "Save game format has
// changed".
template <typename B>
bool Variable_Global_Deserialise(B& buffer, const char** error = nullptr) {
  ValueSerial::ReadState st;
  int32_t count = 0;
  if (!ValueSerial::ReadS32(buffer, &count, st)) {
    if (error) *error = st.error;
    return false;
  }
  if (count != Variable_Global_Count()) {
    VXError("Save game format has changed");
    if (error) *error = "Save game format has changed";
    return false;
  }
  std::vector<RValue> values(count, MakeUndefined());
  auto releaseAll = [&values] {
    for (RValue& v : values) RValue_Release(&v);
  };
  for (int32_t i = 0; i < count; ++i) {
    if (!RValue_Deserialise(&values[i], buffer, error)) {
      releaseAll();
      return false;
    }
  }
  int32_t flagCount = 0;
  if (!ValueSerial::ReadS32(buffer, &flagCount, st) || flagCount < 0) {
    releaseAll();
    if (error) *error = st.error ? st.error : "saved declaration flags have a bad count";
    return false;
  }
  // The flag array takes the saved count, whatever it is; the flags are read
  // before the array is made, so a count the block does not hold allocates
  // no more than the flags it does hold.
  std::vector<uint8_t> read;
  for (int32_t i = 0; i < flagCount; ++i) {
    int32_t flag = 0;
    if (!ValueSerial::ReadS32(buffer, &flag, st)) {
      releaseAll();
      if (error) *error = st.error;
      return false;
    }
    read.push_back(flag != 0 ? 1 : 0);
  }
  uint8_t* flags = flagCount > 0 ? static_cast<uint8_t*>(KW_ALLOC(static_cast<uint32_t>(flagCount))) : nullptr;
  if (flags) std::memcpy(flags, read.data(), read.size());

  VariableStorage storage;
  if (InstanceDirectory* dir = Instances_Directory(); dir && Variable_Global_Object())
    storage = dir->StorageOf(Variable_Global_Object());
  for (int32_t i = 0; i < count; ++i) {
    if (storage.slots && i < storage.slotCount) {
      RValue& slot = storage.slots[i];
      if (slot.Kind() < KIND_VEC3) RValue_Free(&slot);
      slot = values[i];
      if (slot.Kind() == KIND_ARRAY && slot.arr) slot.arr->owner = &slot;
    } else {
      RValue_Release(&values[i]);
    }
  }
  Variable_Global_ReplaceFlags(flags, flagCount);
  return true;
}
