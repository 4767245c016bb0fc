// Values, reference-counted strings and copy-on-write arrays.
#include "runner/core/value.h"

#include <cstring>

#include "runner/core/console.h"
#include "runner/core/core_lifetime.h"
#include "runner/core/memory.h"

ArrayErrorRecord g_ArrayError = {};

namespace {


RValue* DiscardSlot() {
  if (g_CoreProcess.discardSlot.Kind() < 4) RValue_Free(&g_CoreProcess.discardSlot);
  g_CoreProcess.discardSlot = MakeUndefined();
  return &g_CoreProcess.discardSlot;
}

struct SplitIndex {
  int32_t row;
  int32_t column;
};

// Truncating division: -1 is row 0, column -1.
SplitIndex Split(int32_t index) { return {index / ARRAY_ROW_STRIDE, index % ARRAY_ROW_STRIDE}; }

void SetArrayError(const RefArray* a, int32_t row, int32_t column) {
  g_ArrayError.failed = 1;
  g_ArrayError.row = row;
  g_ArrayError.column = column;
  g_ArrayError.rowCount = a ? a->rowCount : 0;
  g_ArrayError.rowLength = (a && row >= 0 && row < a->rowCount) ? a->rows[row].length : -1;
}

uint32_t BlockBytes(int32_t count, size_t itemSize) { return static_cast<uint32_t>(count * itemSize); }

void GrowRows(RefArray* a, int32_t rowCount) {
  if (rowCount <= a->rowCount) return;
  a->rows = static_cast<ArrayRow*>(KW_REALLOC(a->rows, BlockBytes(rowCount, sizeof(ArrayRow))));
  a->rowCount = rowCount;
}

// New elements are zero bytes, which read as the real 0.
void GrowRow(ArrayRow* row, int32_t length) {
  if (length <= row->length) return;
  row->items = static_cast<RValue*>(KW_REALLOC(row->items, BlockBytes(length, sizeof(RValue))));
  row->length = length;
}

// Takes one more reference on whatever record the value holds, and fixes the
// copy's flags: only one holder may own (and delete) a pointee.
void AddReference(RValue* v) {
  switch (v->Kind()) {
    case KIND_STRING:
      if (v->str) ++v->str->references;
      break;
    case KIND_ARRAY:
      if (v->arr) ++v->arr->references;
      break;
    case KIND_PTR: v->flags &= ~VALUE_FLAG_OWNS_POINTER; break;
    default: break;
  }
}

// The payload as the copy table says: kinds without a payload copy only their
// kind and flags.
RValue CopyOf(const RValue* src) {
  RValue out;
  out.v64 = 0;
  out.flags = src->flags;
  out.kind = src->kind;
  switch (src->Kind()) {
    case KIND_REAL:
    case KIND_INT64:
    case KIND_BOOL:
    case KIND_STRING:
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_OBJECT:
    case KIND_ITERATOR: out.v64 = src->v64; break;
    case KIND_INT32: out.v32 = src->v32; break;
    default: break;
  }
  AddReference(&out);
  return out;
}

// Moves an already referenced value into a slot: releases what the slot held
// and claims ownership of an ownerless array record.
void StoreTaken(RValue* dst, const RValue& taken) {
  if (dst->Kind() < 4) RValue_Free(dst);
  *dst = taken;
  if (dst->Kind() == KIND_ARRAY && dst->arr && !dst->arr->owner) dst->arr->owner = dst;
}

void ReleaseArray(RefArray* a, const RValue* holder) {
  if (!a) return;
  int32_t before = a->references--;
  if (a->owner == holder) a->owner = nullptr;
  if (before > 1) return;
  for (int32_t r = 0; r < a->rowCount; ++r) {
    ArrayRow& row = a->rows[r];
    for (int32_t c = 0; c < row.length; ++c) RValue_Release(&row.items[c]);
    KW_FREE(row.items);
  }
  KW_FREE(a->rows);
  KW_FREE(a);
}

// Makes sure the array value may change its record in place: gives it a
// record when it has none, takes a private copy of a record shared with an
// owner elsewhere, and claims an ownerless record.
void PrepareForWrite(RValue* v) {
  RefArray* a = v->arr;
  if (!a) {
    v->arr = RefArray_Create(v);
    return;
  }
  if (a->references > 1 && a->owner != v) {
    RefArray* copy = RefArray_Clone(a, v);
    ReleaseArray(a, v);
    v->arr = copy;
    return;
  }
  if (!a->owner) a->owner = v;
}

void MakeEmptyArray(RValue* v) {
  if (v->Kind() < 4) RValue_Free(v);
  v->v64 = 0;
  v->flags = 0;
  v->kind = KIND_ARRAY;
}

RefString* NewRefString(const char* text, uint32_t length) {
  RefString* s = new RefString;
  s->references = 1;
  if (text) {
    s->text = static_cast<char*>(KW_ALLOC(length + 1));
    std::memcpy(s->text, text, length);
    s->text[length] = '\0';
    s->length = length;
  } else {
    s->text = nullptr;
    s->length = 0;
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------- values

void RefString::Release(RefString* s) {
  if (!s) return;
  if (--s->references > 0) return;
  KW_FREE(s->text);
  s->text = nullptr;
  s->length = 0;
  delete s;
}

void RValue_FreePayload(RValue* v) {
  switch (v->Kind()) {
    case KIND_STRING:
      RefString::Release(v->str);
      v->str = nullptr;
      break;
    case KIND_ARRAY:
      ReleaseArray(v->arr, v);
      v->arr = nullptr;
      break;
    case KIND_PTR:
      if ((v->flags & VALUE_FLAG_OWNS_POINTER) && v->ptr) {
        delete static_cast<OwnedPointee*>(v->ptr);
        v->ptr = nullptr;
      }
      break;
    default: break;
  }
}

void RValue_Release(RValue* v) {
  RValue_Free(v);
  *v = MakeUndefined();
}

void RValue_Copy(RValue* dst, const RValue* src) {
  if (dst == src) return;
  // The source may live inside what dst releases (a = a[0]): reference it first.
  RValue taken = CopyOf(src);
  StoreTaken(dst, taken);
}

void RValue_SetStringLen(RValue* v, const char* text, uint32_t length) {
  // Built before the release: text may belong to the string v holds.
  RefString* s = NewRefString(text, length);
  if (v->Kind() < 4) RValue_Free(v);
  v->v64 = 0;
  v->str = s;
  v->flags = 0;
  v->kind = KIND_STRING;
}

void RValue_SetString(RValue* v, const char* text) {
  RValue_SetStringLen(v, text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

void RValue_InitString(RValue* v, const char* text) {
  v->v64 = 0;
  v->str = NewRefString(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
  v->flags = 0;
  v->kind = KIND_STRING;
}

const char* RValue_GetText(const RValue* v) {
  if (v->Kind() != KIND_STRING || !v->str) return nullptr;
  return v->str->text;
}

// ---------------------------------------------------------------- text blocks

char* String_Duplicate(const char* text) { return String_DuplicateLen(text, nullptr); }

char* String_DuplicateLen(const char* text, uint32_t* outLength) {
  if (!text) {
    if (outLength) *outLength = 0;
    return nullptr;
  }
  uint32_t length = static_cast<uint32_t>(std::strlen(text));
  char* copy = static_cast<char*>(KW_ALLOC(length + 1));
  std::memcpy(copy, text, length + 1);
  if (outLength) *outLength = length;
  return copy;
}

char* String_Concat(const char* a, const char* b) {
  if (!a) return String_Duplicate(b);
  if (!b) return String_Duplicate(a);
  size_t la = std::strlen(a), lb = std::strlen(b);
  char* out = static_cast<char*>(KW_ALLOC(static_cast<uint32_t>(la + lb + 1)));
  std::memcpy(out, a, la);
  std::memcpy(out + la, b, lb + 1);
  return out;
}

// ---------------------------------------------------------------- arrays

RefArray* RefArray_Create(RValue* owner) {
  RefArray* a = static_cast<RefArray*>(KW_ALLOC_ZERO(sizeof(RefArray)));
  a->references = 1;
  a->owner = owner;
  return a;
}

RefArray* RefArray_Clone(RefArray* src, RValue* newOwner) {
  if (!src) return nullptr;
  RefArray* a = RefArray_Create(newOwner);
  GrowRows(a, src->rowCount);
  for (int32_t r = 0; r < src->rowCount; ++r) {
    const ArrayRow& from = src->rows[r];
    if (from.length <= 0) continue;
    ArrayRow& to = a->rows[r];
    GrowRow(&to, from.length);
    for (int32_t c = 0; c < from.length; ++c) RValue_Copy(&to.items[c], &from.items[c]);
  }
  return a;
}

bool RValue_GetElement(RValue* dst, RValue* src, int32_t index) {
  if (src->Kind() != KIND_ARRAY) {
    if (index != ARRAY_INDEX_NONE) VXError("trying to index a variable which is not an array");
    RValue_Copy(dst, src);
    return true;
  }
  RefArray* a = src->arr;
  if (a && !a->owner) a->owner = src;
  if (index == ARRAY_INDEX_NONE) {
    RValue_Copy(dst, src);
    return true;
  }
  SplitIndex at = Split(index);
  if (!a || at.row < 0 || at.row >= a->rowCount || at.column < 0 || at.column >= a->rows[at.row].length) {
    SetArrayError(a, at.row, at.column);
    if (dst->Kind() < 4) RValue_Free(dst);
    *dst = MakeReal(0.0);
    return false;
  }
  RValue_Copy(dst, &a->rows[at.row].items[at.column]);
  return true;
}

namespace {

// Stores an already referenced value at [row][column] of the value's record,
// growing it; a negative row or column stores nothing and reports false.
bool StoreElement(RValue* arrayValue, const RValue& taken, int32_t index) {
  RefArray* a = arrayValue->arr;
  SplitIndex at = Split(index);
  if (at.row >= a->rowCount) GrowRows(a, at.row + 1);
  if (at.row >= 0 && at.column >= 0 && at.column >= a->rows[at.row].length) GrowRow(&a->rows[at.row], at.column + 1);
  if (at.row < 0 || at.column < 0) {
    SetArrayError(a, at.row, at.column);
    return false;
  }
  StoreTaken(&a->rows[at.row].items[at.column], taken);
  return true;
}

void DropTaken(RValue* taken) {
  if (taken->Kind() < 4) RValue_Free(taken);
}

}  // namespace

void RefArray_SetElement(RValue* arrayValue, const RValue* src, int32_t index) {
  // Referenced first: src may be an element whose row moves when it grows.
  RValue taken = CopyOf(src);
  // A value without a record (or not an array at all) gets a fresh one rather
  // than a write through a null record.
  if (arrayValue->Kind() != KIND_ARRAY) MakeEmptyArray(arrayValue);
  if (!arrayValue->arr) arrayValue->arr = RefArray_Create(arrayValue);
  if (!StoreElement(arrayValue, taken, index)) DropTaken(&taken);
}

void RValue_SetElement(RValue* dst, const RValue* src, int32_t index) {
  if (index == ARRAY_INDEX_NONE) {
    if (dst->Kind() == KIND_ARRAY && src->Kind() == KIND_ARRAY && src->arr && !src->arr->owner)
      const_cast<RValue*>(src)->arr->owner = const_cast<RValue*>(src);
    RValue_Copy(dst, src);
    return;
  }
  RValue taken = CopyOf(src);
  if (dst->Kind() != KIND_ARRAY) MakeEmptyArray(dst);
  PrepareForWrite(dst);
  if (!StoreElement(dst, taken, index)) DropTaken(&taken);
}

RValue* RValue_GetElementForWrite(RValue* v, int32_t index) {
  SplitIndex at = Split(index);
  if (v->Kind() != KIND_ARRAY || !v->arr) MakeEmptyArray(v);
  PrepareForWrite(v);
  RefArray* a = v->arr;
  if (at.row >= a->rowCount) GrowRows(a, at.row + 1);
  if (at.row >= 0 && at.column >= 0 && at.column >= a->rows[at.row].length) GrowRow(&a->rows[at.row], at.column + 1);
  if (at.row < 0) {
    SetArrayError(a, at.row, at.column);
    VXError("first index out of bounds request %d maximum size is %d", at.row, a->rowCount);
    return DiscardSlot();
  }
  if (at.column < 0) {
    SetArrayError(a, at.row, at.column);
    VXError("second index out of bounds request %d,%d maximum size is %d", at.row, at.column, a->rows[at.row].length);
    return DiscardSlot();
  }
  return &a->rows[at.row].items[at.column];
}

RValue* RValue_ArrayGet(RValue* v, int32_t index) {
  if (v->Kind() != KIND_ARRAY || !v->arr) {
    VXError("trying to index variable that is not an array");
    return v;
  }
  RefArray* a = v->arr;
  if (!a->owner) a->owner = v;
  SplitIndex at = Split(index);
  if (at.row < 0 || at.row >= a->rowCount) {
    VXError("first index out of bounds request %d maximum size is %d", at.row, a->rowCount);
    return DiscardSlot();
  }
  int32_t length = a->rows[at.row].length;
  if (at.column < 0 || at.column >= length) {
    VXError("second index out of bounds request %d,%d maximum size is %d", at.row, at.column, length);
    return DiscardSlot();
  }
  return &a->rows[at.row].items[at.column];
}
