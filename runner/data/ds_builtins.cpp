#include "runner/data/ds_builtins.h"

#include <cstdarg>
#include <initializer_list>
#include <string>

#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/data/data_hooks.h"
#include "runner/data/ds.h"
#include "runner/data/ds_secure.h"
#include "runner/data/ds_slots.h"

namespace {

bool g_gridChecked = true;

void SetReal(RValue* result, double d) {
  RValue_Release(result);
  *result = MakeReal(d);
}

void SetText(RValue* result, const std::string& text) {
  RValue_SetStringLen(result, text.data(), static_cast<uint32_t>(text.size()));
}

// The structure at an index, or the shared error and null.
template <class T>
T* Find(DsSlotTable<T>& table, int32_t index) {
  T* item = table.Get(index);
  if (!item) Data_ReportError(kDsNoSuchStructure);
  return item;
}

int32_t IndexArg(RValue* args, int i) { return VXGetInt32(args, i); }
// The index as some built-ins take it: the payload as a real, rounded.
int32_t RoundedIndexArg(RValue* args, int i) { return Num_RoundToInt32(args[i].real); }

template <class T>
void CreateInto(RValue* result, DsSlotTable<T>& table, T* item) {
  SetReal(result, table.Insert(item));
}

// Destroy with the silent case of lists and maps: an index inside the table
// whose slot is already free.
template <class T>
void DestroyAt(DsSlotTable<T>& table, int32_t index, bool silentWhenFree) {
  if (table.Get(index)) {
    table.Destroy(index);
    return;
  }
  if (silentWhenFree && table.InRange(index)) return;
  Data_ReportError(kDsNoSuchStructure);
}

bool LegacyArg(int argc, RValue* args) { return argc > 2 && VXGetReal(args, 2) > 0; }

}  // namespace

// ---- general ----

BUILTIN_ROUTINE(F_DsSetPrecision) { DS_SetPrecision(VXGetReal(args, 0)); }

BUILTIN_ROUTINE(F_DsExists) { SetReal(result, Ds_Exists(VXGetInt32(args, 0), VXGetInt32(args, 1)) ? 1 : 0); }

// ---- stacks ----

BUILTIN_ROUTINE(F_DsStackCreate) { CreateInto(result, DsStacks(), new CDS_Stack); }
BUILTIN_ROUTINE(F_DsStackDestroy) { DestroyAt(DsStacks(), IndexArg(args, 0), false); }
BUILTIN_ROUTINE(F_DsStackClear) {
  if (CDS_Stack* s = Find(DsStacks(), IndexArg(args, 0))) s->Clear();
}
BUILTIN_ROUTINE(F_DsStackCopy) {
  CDS_Stack* dst = Find(DsStacks(), IndexArg(args, 0));
  if (!dst) return;
  if (CDS_Stack* src = Find(DsStacks(), IndexArg(args, 1))) dst->Assign(*src);
}
BUILTIN_ROUTINE(F_DsStackSize) {
  if (CDS_Stack* s = Find(DsStacks(), IndexArg(args, 0))) SetReal(result, s->Size());
}
BUILTIN_ROUTINE(F_DsStackEmpty) {
  if (CDS_Stack* s = Find(DsStacks(), IndexArg(args, 0))) SetReal(result, s->Empty() ? 1 : 0);
}
BUILTIN_ROUTINE(F_DsStackPush) {
  if (!Builtin_ArgCountIn(argc, 2, kArgCountUnbounded)) return;
  CDS_Stack* s = Find(DsStacks(), IndexArg(args, 0));
  for (int i = 1; s && i < argc; ++i) s->Push(&args[i]);
}
BUILTIN_ROUTINE(F_DsStackPop) {
  CDS_Stack* s = Find(DsStacks(), IndexArg(args, 0));
  if (!s) return;
  if (RValue* v = s->Pop()) RValue_Copy(result, v);
}
BUILTIN_ROUTINE(F_DsStackTop) {
  CDS_Stack* s = Find(DsStacks(), IndexArg(args, 0));
  if (!s) return;
  if (RValue* v = s->Top()) RValue_Copy(result, v);
}
BUILTIN_ROUTINE(F_DsStackWrite) {
  if (CDS_Stack* s = Find(DsStacks(), IndexArg(args, 0))) SetText(result, s->WriteToString());
}
BUILTIN_ROUTINE(F_DsStackRead) {
  if (!Builtin_ArgCountIn(argc, 2, 3)) return;
  if (CDS_Stack* s = Find(DsStacks(), IndexArg(args, 0))) s->ReadFromString(VXGetString(args, 1), LegacyArg(argc, args));
}

// ---- queues ----

BUILTIN_ROUTINE(F_DsQueueCreate) { CreateInto(result, DsQueues(), new CDS_Queue); }
BUILTIN_ROUTINE(F_DsQueueDestroy) { DestroyAt(DsQueues(), IndexArg(args, 0), false); }
BUILTIN_ROUTINE(F_DsQueueClear) {
  if (CDS_Queue* q = Find(DsQueues(), IndexArg(args, 0))) q->Clear();
}
BUILTIN_ROUTINE(F_DsQueueCopy) {
  CDS_Queue* dst = Find(DsQueues(), IndexArg(args, 0));
  if (!dst) return;
  if (CDS_Queue* src = Find(DsQueues(), IndexArg(args, 1))) dst->Assign(*src);
}
BUILTIN_ROUTINE(F_DsQueueSize) {
  if (CDS_Queue* q = Find(DsQueues(), IndexArg(args, 0))) SetReal(result, q->Size());
}
BUILTIN_ROUTINE(F_DsQueueEmpty) {
  if (CDS_Queue* q = Find(DsQueues(), IndexArg(args, 0))) SetReal(result, q->Empty() ? 1 : 0);
}
BUILTIN_ROUTINE(F_DsQueueEnqueue) {
  if (!Builtin_ArgCountIn(argc, 2, kArgCountUnbounded)) return;
  CDS_Queue* q = Find(DsQueues(), IndexArg(args, 0));
  for (int i = 1; q && i < argc; ++i) q->Enqueue(&args[i]);
}
BUILTIN_ROUTINE(F_DsQueueDequeue) {
  CDS_Queue* q = Find(DsQueues(), IndexArg(args, 0));
  if (!q) return;
  if (RValue* v = q->Dequeue()) RValue_Copy(result, v);
}
BUILTIN_ROUTINE(F_DsQueueHead) {
  CDS_Queue* q = Find(DsQueues(), IndexArg(args, 0));
  if (!q) return;
  if (RValue* v = q->Head()) RValue_Copy(result, v);
}
BUILTIN_ROUTINE(F_DsQueueTail) {
  CDS_Queue* q = Find(DsQueues(), IndexArg(args, 0));
  if (!q) return;
  if (RValue* v = q->Tail()) RValue_Copy(result, v);
}
BUILTIN_ROUTINE(F_DsQueueWrite) {
  if (CDS_Queue* q = Find(DsQueues(), IndexArg(args, 0))) SetText(result, q->WriteToString());
}
BUILTIN_ROUTINE(F_DsQueueRead) {
  if (!Builtin_ArgCountIn(argc, 2, 3)) return;
  if (CDS_Queue* q = Find(DsQueues(), IndexArg(args, 0))) q->ReadFromString(VXGetString(args, 1), LegacyArg(argc, args));
}

// ---- lists ----

BUILTIN_ROUTINE(F_DsListCreate) { CreateInto(result, DsLists(), new CDS_List); }
BUILTIN_ROUTINE(F_DsListDestroy) { DestroyAt(DsLists(), IndexArg(args, 0), true); }
BUILTIN_ROUTINE(F_DsListClear) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) l->Clear();
}
BUILTIN_ROUTINE(F_DsListCopy) {
  CDS_List* dst = Find(DsLists(), IndexArg(args, 0));
  if (!dst) return;
  if (CDS_List* src = Find(DsLists(), IndexArg(args, 1))) dst->Assign(*src);
}
BUILTIN_ROUTINE(F_DsListSize) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) SetReal(result, l->Size());
}
BUILTIN_ROUTINE(F_DsListEmpty) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) SetReal(result, l->Empty() ? 1 : 0);
}
BUILTIN_ROUTINE(F_DsListAdd) {
  if (!Builtin_ArgCountIn(argc, 2, kArgCountUnbounded)) return;
  CDS_List* l = Find(DsLists(), IndexArg(args, 0));
  for (int i = 1; l && i < argc; ++i) l->Add(&args[i]);
}
BUILTIN_ROUTINE(F_DsListInsert) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) l->Insert(VXGetInt32(args, 1), &args[2]);
}
BUILTIN_ROUTINE(F_DsListReplace) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) l->Replace(VXGetInt32(args, 1), &args[2]);
}
BUILTIN_ROUTINE(F_DsListDelete) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) l->Delete(VXGetInt32(args, 1));
}
BUILTIN_ROUTINE(F_DsListFindIndex) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) SetReal(result, l->FindIndex(&args[1]));
}
BUILTIN_ROUTINE(F_DsListFindValue) {
  CDS_List* l = Find(DsLists(), IndexArg(args, 0));
  if (!l) return;
  if (RValue* v = l->GetValue(VXGetInt32(args, 1))) ds_slots::CopyUnmarked(result, v);
}
BUILTIN_ROUTINE(F_DsListMarkAsList) {
  if (CDS_List* l = Find(DsLists(), RoundedIndexArg(args, 0))) l->Mark(VXGetInt32(args, 1), DS_MARK_LIST, result);
}
BUILTIN_ROUTINE(F_DsListMarkAsMap) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) l->Mark(VXGetInt32(args, 1), DS_MARK_MAP, result);
}
BUILTIN_ROUTINE(F_DsListSort) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) l->Sort(VXGetBool(args, 1));
}
BUILTIN_ROUTINE(F_DsListShuffle) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) l->Shuffle();
}
BUILTIN_ROUTINE(F_DsListWrite) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) SetText(result, l->WriteToString());
}
BUILTIN_ROUTINE(F_DsListRead) {
  if (!Builtin_ArgCountIn(argc, 2, 3)) return;
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) l->ReadFromString(VXGetString(args, 1), LegacyArg(argc, args));
}
BUILTIN_ROUTINE(F_DsListSet) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) l->Set(VXGetInt32(args, 1), &args[2]);
}
BUILTIN_ROUTINE(F_DsListSetPost) {
  if (CDS_List* l = Find(DsLists(), IndexArg(args, 0))) l->Set(VXGetInt32(args, 1), &args[2], result);
}
BUILTIN_ROUTINE(F_DsListSetPre) {
  CDS_List* l = Find(DsLists(), RoundedIndexArg(args, 0));
  if (!l) return;
  l->Set(VXGetInt32(args, 1), &args[2]);
  RValue_Copy(result, &args[2]);
}

// ---- maps ----

namespace {

// Adds or replaces a value marked as a nested list or map; the value must be
// a plain real naming an existing structure of that kind.
void AddNested(RValue* result, RValue* args, bool isMap, bool replace) {
  SetReal(result, 0);
  CDS_Map* m = Find(DsMaps(), IndexArg(args, 0));
  if (!m) return;
  const RValue& v = args[2];
  bool exists = false;
  if (v.kind == KIND_REAL && v.real > -2147483649.0 && v.real < 2147483648.0) {
    int32_t index = static_cast<int32_t>(v.real);
    exists = isMap ? DsMaps().Get(index) != nullptr : DsLists().Get(index) != nullptr;
  }
  if (!exists) {
    Data_ReportError(isMap ? "Invalid map index for value" : "Invalid list index for value");
    return;
  }
  RValue marked = v;
  marked.kind = isMap ? DS_MARK_MAP : DS_MARK_LIST;
  bool answer = replace ? m->Replace(&args[1], &marked) : m->Add(&args[1], &marked);
  SetReal(result, answer ? 1 : 0);
}

void SetKey(RValue* result, const RValue* key) {
  if (key) ds_slots::CopyUnmarked(result, key);
}

}  // namespace

BUILTIN_ROUTINE(F_DsMapCreate) {
  if (!Builtin_ArgCountIn(argc, 0, 1)) return;
  int32_t buckets = argc > 0 ? VXGetInt32(args, 0) : 4096;
  CreateInto(result, DsMaps(), new CDS_Map(buckets));
}
BUILTIN_ROUTINE(F_DsMapDestroy) { DestroyAt(DsMaps(), IndexArg(args, 0), true); }
BUILTIN_ROUTINE(F_DsMapClear) {
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) m->Clear();
}
BUILTIN_ROUTINE(F_DsMapCopy) {
  CDS_Map* dst = Find(DsMaps(), IndexArg(args, 0));
  if (!dst) return;
  if (CDS_Map* src = Find(DsMaps(), IndexArg(args, 1))) dst->Assign(*src);
}
BUILTIN_ROUTINE(F_DsMapSize) {
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) SetReal(result, m->Size());
}
BUILTIN_ROUTINE(F_DsMapEmpty) {
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) SetReal(result, m->Empty() ? 1 : 0);
}
BUILTIN_ROUTINE(F_DsMapAdd) {
  SetReal(result, 0);
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) SetReal(result, m->Add(&args[1], &args[2]) ? 1 : 0);
}
BUILTIN_ROUTINE(F_DsMapSet) {
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) m->Set(&args[1], &args[2]);
}
BUILTIN_ROUTINE(F_DsMapSetPre) {
  RValue_Copy(result, &args[2]);
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) m->Set(&args[1], &args[2]);
}
BUILTIN_ROUTINE(F_DsMapSetPost) {
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) m->Set(&args[1], &args[2], result);
}
BUILTIN_ROUTINE(F_DsMapAddList) { AddNested(result, args, false, false); }
BUILTIN_ROUTINE(F_DsMapAddMap) { AddNested(result, args, true, false); }
BUILTIN_ROUTINE(F_DsMapReplace) {
  SetReal(result, 0);
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) SetReal(result, m->Replace(&args[1], &args[2]) ? 1 : 0);
}
BUILTIN_ROUTINE(F_DsMapReplaceList) { AddNested(result, args, false, true); }
BUILTIN_ROUTINE(F_DsMapReplaceMap) { AddNested(result, args, true, true); }
BUILTIN_ROUTINE(F_DsMapDelete) {
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) m->Delete(&args[1]);
}
BUILTIN_ROUTINE(F_DsMapExists) {
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) SetReal(result, m->Exists(&args[1]) ? 1 : 0);
}
BUILTIN_ROUTINE(F_DsMapFindValue) {
  CDS_Map* m = Find(DsMaps(), RoundedIndexArg(args, 0));
  if (!m) return;
  if (RValue* v = m->Find(&args[1])) ds_slots::CopyUnmarked(result, v);
}
BUILTIN_ROUTINE(F_DsMapFindPrevious) {
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) SetKey(result, m->FindPrevious(&args[1]));
}
BUILTIN_ROUTINE(F_DsMapFindNext) {
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) SetKey(result, m->FindNext(&args[1]));
}
BUILTIN_ROUTINE(F_DsMapFindFirst) {
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) SetKey(result, m->FindFirst());
}
BUILTIN_ROUTINE(F_DsMapFindLast) {
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) SetKey(result, m->FindLast());
}
BUILTIN_ROUTINE(F_DsMapWrite) {
  if (CDS_Map* m = Find(DsMaps(), IndexArg(args, 0))) SetText(result, m->WriteToString());
}
BUILTIN_ROUTINE(F_DsMapRead) {
  if (CDS_Map* m = Find(DsMaps(), RoundedIndexArg(args, 0))) m->ReadFromString(VXGetString(args, 1));
}

// ---- priority queues ----

BUILTIN_ROUTINE(F_DsPriorityCreate) { CreateInto(result, DsPriorities(), new CDS_Priority); }
BUILTIN_ROUTINE(F_DsPriorityDestroy) { DestroyAt(DsPriorities(), IndexArg(args, 0), false); }
BUILTIN_ROUTINE(F_DsPriorityClear) {
  if (CDS_Priority* p = Find(DsPriorities(), IndexArg(args, 0))) p->Clear();
}
BUILTIN_ROUTINE(F_DsPriorityCopy) {
  CDS_Priority* dst = Find(DsPriorities(), IndexArg(args, 0));
  if (!dst) return;
  if (CDS_Priority* src = Find(DsPriorities(), IndexArg(args, 1))) dst->Assign(*src);
}
BUILTIN_ROUTINE(F_DsPrioritySize) {
  if (CDS_Priority* p = Find(DsPriorities(), IndexArg(args, 0))) SetReal(result, p->Size());
}
BUILTIN_ROUTINE(F_DsPriorityEmpty) {
  if (CDS_Priority* p = Find(DsPriorities(), IndexArg(args, 0))) SetReal(result, p->Size() == 0 ? 1 : 0);
}
BUILTIN_ROUTINE(F_DsPriorityAdd) {
  if (CDS_Priority* p = Find(DsPriorities(), IndexArg(args, 0))) p->Add(&args[1], &args[2]);
}
BUILTIN_ROUTINE(F_DsPriorityChangePriority) {
  if (CDS_Priority* p = Find(DsPriorities(), IndexArg(args, 0))) p->ChangePriority(&args[1], &args[2]);
}
BUILTIN_ROUTINE(F_DsPriorityFindPriority) {
  CDS_Priority* p = Find(DsPriorities(), IndexArg(args, 0));
  if (!p) return;
  if (const RValue* v = p->FindPriority(&args[1])) RValue_Copy(result, v);
}
BUILTIN_ROUTINE(F_DsPriorityDeleteValue) {
  if (CDS_Priority* p = Find(DsPriorities(), IndexArg(args, 0))) p->DeleteValue(&args[1]);
}
BUILTIN_ROUTINE(F_DsPriorityDeleteMin) {
  SetReal(result, 0);
  if (CDS_Priority* p = Find(DsPriorities(), IndexArg(args, 0))) p->DeleteMin(result);
}
BUILTIN_ROUTINE(F_DsPriorityFindMin) {
  CDS_Priority* p = Find(DsPriorities(), IndexArg(args, 0));
  if (!p) return;
  if (const RValue* v = p->FindMin()) RValue_Copy(result, v);
}
BUILTIN_ROUTINE(F_DsPriorityDeleteMax) {
  SetReal(result, 0);
  if (CDS_Priority* p = Find(DsPriorities(), IndexArg(args, 0))) p->DeleteMax(result);
}
BUILTIN_ROUTINE(F_DsPriorityFindMax) {
  CDS_Priority* p = Find(DsPriorities(), IndexArg(args, 0));
  if (!p) return;
  if (const RValue* v = p->FindMax()) RValue_Copy(result, v);
}
BUILTIN_ROUTINE(F_DsPriorityWrite) {
  if (CDS_Priority* p = Find(DsPriorities(), RoundedIndexArg(args, 0))) SetText(result, p->WriteToString());
}
BUILTIN_ROUTINE(F_DsPriorityRead) {
  if (!Builtin_ArgCountIn(argc, 2, 3)) return;
  CDS_Priority* p = Find(DsPriorities(), IndexArg(args, 0));
  if (p) p->ReadFromString(VXGetString(args, 1), argc > 2 && VXGetBool(args, 2));
}

// ---- grids ----

namespace {

CDS_Grid* GridArg(RValue* args) { return Find(DsGrids(), IndexArg(args, 0)); }

void OutOfBounds(const char* what, int32_t index, int32_t x, int32_t y, const CDS_Grid& g) {
  g_Console.output->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", index, what, x, y, g.Width(),
                        g.Height());
}

// The cell of a single-cell operation. Checked: a bad index gives the shared
// error and a position outside the grid a console line. Unchecked (release
// mode): no messages, but still no cell outside the grid. Null when there is
// no cell.
RValue* GridCell(RValue* args, bool checked) {
  int32_t index = IndexArg(args, 0);
  CDS_Grid* g = checked ? Find(DsGrids(), index) : DsGrids().Get(index);
  if (!g) return nullptr;
  int32_t x = VXGetInt32(args, 1), y = VXGetInt32(args, 2);
  if (!g->Inside(x, y)) {
    if (checked) OutOfBounds("writing", index, x, y, *g);
    return nullptr;
  }
  return g->Cell(x, y);
}

}  // namespace

BUILTIN_ROUTINE(F_DsGridCreate) { SetReal(result, DsGridCreate(VXGetInt32(args, 0), VXGetInt32(args, 1))); }
BUILTIN_ROUTINE(F_DsGridDestroy) { DestroyAt(DsGrids(), IndexArg(args, 0), false); }
BUILTIN_ROUTINE(F_DsGridCopy) {
  CDS_Grid* dst = GridArg(args);
  if (!dst) return;
  if (CDS_Grid* src = Find(DsGrids(), IndexArg(args, 1))) dst->Assign(*src);
}
BUILTIN_ROUTINE(F_DsGridResize) {
  CDS_Grid* g = GridArg(args);
  if (!g) return;
  int32_t w = VXGetInt32(args, 1), h = VXGetInt32(args, 2);
  if (w < 1 || h < 1) {
    VXError("Error: Can not resize a grid with a dimension of <=0\n");
    return;
  }
  g->Resize(w, h);
}
BUILTIN_ROUTINE(F_DsGridWidth) {
  SetReal(result, 0);
  if (CDS_Grid* g = GridArg(args)) SetReal(result, g->Width());
}
BUILTIN_ROUTINE(F_DsGridHeight) {
  SetReal(result, 0);
  if (CDS_Grid* g = GridArg(args)) SetReal(result, g->Height());
}
BUILTIN_ROUTINE(F_DsGridClear) {
  if (CDS_Grid* g = GridArg(args)) g->Clear(&args[1]);
}
BUILTIN_ROUTINE(F_DsGridSet) {
  if (RValue* cell = GridCell(args, true)) RValue_Copy(cell, &args[3]);
}
BUILTIN_ROUTINE(F_DsGridSetUnchecked) {
  if (RValue* cell = GridCell(args, false)) RValue_Copy(cell, &args[3]);
}
BUILTIN_ROUTINE(F_DsGridSetPre) {
  RValue* cell = GridCell(args, true);
  if (!cell) return;
  RValue_Copy(cell, &args[3]);
  RValue_Copy(result, &args[3]);
}
BUILTIN_ROUTINE(F_DsGridSetPost) {
  RValue* cell = GridCell(args, true);
  if (!cell) return;
  RValue_Copy(result, cell);
  RValue_Copy(cell, &args[3]);
}
BUILTIN_ROUTINE(F_DsGridGet) {
  if (RValue* cell = GridCell(args, true)) RValue_Copy(result, cell);
}
BUILTIN_ROUTINE(F_DsGridGetUnchecked) {
  if (RValue* cell = GridCell(args, false)) RValue_Copy(result, cell);
}
BUILTIN_ROUTINE(F_DsGridAdd) {
  if (RValue* cell = GridCell(args, true)) CDS_Grid::CellOp(GRID_OP_ADD, cell, &args[3]);
}
BUILTIN_ROUTINE(F_DsGridMultiply) {
  if (RValue* cell = GridCell(args, true)) CDS_Grid::CellOp(GRID_OP_MULTIPLY, cell, &args[3]);
}

namespace {

void RegionOp(RValue* args, int32_t mode) {
  if (CDS_Grid* g = GridArg(args))
    g->RegionOp(mode, VXGetInt32(args, 1), VXGetInt32(args, 2), VXGetInt32(args, 3), VXGetInt32(args, 4), &args[5]);
}
void DiskOp(RValue* args, int32_t mode) {
  if (CDS_Grid* g = GridArg(args)) g->DiskOp(mode, VXGetReal(args, 1), VXGetReal(args, 2), VXGetReal(args, 3), &args[4]);
}
void GridRegionOp(RValue* args, int32_t mode) {
  CDS_Grid* g = GridArg(args);
  if (!g) return;
  CDS_Grid* src = Find(DsGrids(), VXGetInt32(args, 1));
  if (!src) return;
  g->GridRegionOp(mode, *src, VXGetInt32(args, 2), VXGetInt32(args, 3), VXGetInt32(args, 4), VXGetInt32(args, 5),
                  VXGetInt32(args, 6), VXGetInt32(args, 7));
}
void RegionStat(RValue* result, RValue* args, int kind) {
  if (kind == 0 || kind == 1) SetReal(result, 0);
  CDS_Grid* g = GridArg(args);
  if (!g) return;
  int32_t x1 = VXGetInt32(args, 1), y1 = VXGetInt32(args, 2), x2 = VXGetInt32(args, 3), y2 = VXGetInt32(args, 4);
  if (kind <= 1) SetReal(result, g->RegionSum(x1, y1, x2, y2, kind == 1));
  else g->RegionExtreme(x1, y1, x2, y2, kind == 2 ? 1 : -1, result);
}
void DiskStat(RValue* result, RValue* args, int kind) {
  if (kind == 0 || kind == 1) SetReal(result, 0);
  CDS_Grid* g = GridArg(args);
  if (!g) return;
  double xm = VXGetReal(args, 1), ym = VXGetReal(args, 2), r = VXGetReal(args, 3);
  if (kind <= 1) SetReal(result, g->DiskSum(xm, ym, r, kind == 1));
  else g->DiskExtreme(xm, ym, r, kind == 2 ? 1 : -1, result);
}
// what: 0 exists, 1 x, 2 y
void RegionSearch(RValue* result, RValue* args, int what) {
  SetReal(result, what == 0 ? 0 : -1);
  CDS_Grid* g = GridArg(args);
  if (!g) return;
  int32_t x, y;
  if (g->RegionFind(VXGetInt32(args, 1), VXGetInt32(args, 2), VXGetInt32(args, 3), VXGetInt32(args, 4), &args[5], &x,
                    &y))
    SetReal(result, what == 0 ? 1 : (what == 1 ? x : y));
}
void DiskSearch(RValue* result, RValue* args, int what) {
  SetReal(result, what == 0 ? 0 : -1);
  CDS_Grid* g = GridArg(args);
  if (!g) return;
  int32_t x, y;
  if (g->DiskFind(VXGetReal(args, 1), VXGetReal(args, 2), VXGetReal(args, 3), &args[4], &x, &y))
    SetReal(result, what == 0 ? 1 : (what == 1 ? x : y));
}

}  // namespace

BUILTIN_ROUTINE(F_DsGridSetRegion) { RegionOp(args, GRID_OP_SET); }
BUILTIN_ROUTINE(F_DsGridAddRegion) { RegionOp(args, GRID_OP_ADD); }
BUILTIN_ROUTINE(F_DsGridMultiplyRegion) { RegionOp(args, GRID_OP_MULTIPLY); }
BUILTIN_ROUTINE(F_DsGridSetDisk) { DiskOp(args, GRID_OP_SET); }
BUILTIN_ROUTINE(F_DsGridAddDisk) { DiskOp(args, GRID_OP_ADD); }
BUILTIN_ROUTINE(F_DsGridMultiplyDisk) { DiskOp(args, GRID_OP_MULTIPLY); }
BUILTIN_ROUTINE(F_DsGridSetGridRegion) { GridRegionOp(args, GRID_OP_SET); }
BUILTIN_ROUTINE(F_DsGridAddGridRegion) { GridRegionOp(args, GRID_OP_ADD); }
BUILTIN_ROUTINE(F_DsGridMultiplyGridRegion) { GridRegionOp(args, GRID_OP_MULTIPLY); }
BUILTIN_ROUTINE(F_DsGridGetSum) { RegionStat(result, args, 0); }
BUILTIN_ROUTINE(F_DsGridGetMax) { RegionStat(result, args, 2); }
BUILTIN_ROUTINE(F_DsGridGetMin) { RegionStat(result, args, 3); }
BUILTIN_ROUTINE(F_DsGridGetMean) { RegionStat(result, args, 1); }
BUILTIN_ROUTINE(F_DsGridGetDiskSum) { DiskStat(result, args, 0); }
BUILTIN_ROUTINE(F_DsGridGetDiskMax) { DiskStat(result, args, 2); }
BUILTIN_ROUTINE(F_DsGridGetDiskMin) { DiskStat(result, args, 3); }
BUILTIN_ROUTINE(F_DsGridGetDiskMean) { DiskStat(result, args, 1); }
BUILTIN_ROUTINE(F_DsGridValueExists) { RegionSearch(result, args, 0); }
BUILTIN_ROUTINE(F_DsGridValueX) { RegionSearch(result, args, 1); }
BUILTIN_ROUTINE(F_DsGridValueY) { RegionSearch(result, args, 2); }
BUILTIN_ROUTINE(F_DsGridValueDiskExists) { DiskSearch(result, args, 0); }
BUILTIN_ROUTINE(F_DsGridValueDiskX) { DiskSearch(result, args, 1); }
BUILTIN_ROUTINE(F_DsGridValueDiskY) { DiskSearch(result, args, 2); }
BUILTIN_ROUTINE(F_DsGridShuffle) {
  if (CDS_Grid* g = GridArg(args)) g->Shuffle();
}
BUILTIN_ROUTINE(F_DsGridWrite) {
  if (CDS_Grid* g = GridArg(args)) SetText(result, g->WriteToString());
}
BUILTIN_ROUTINE(F_DsGridRead) {
  if (!Builtin_ArgCountIn(argc, 2, 3)) return;
  if (CDS_Grid* g = GridArg(args)) g->ReadFromString(VXGetString(args, 1), argc > 2 && VXGetInt32(args, 2) > 0);
}
BUILTIN_ROUTINE(F_DsGridSort) {
  if (CDS_Grid* g = GridArg(args)) g->Sort(VXGetInt32(args, 1), VXGetBool(args, 2) ? 1 : -1);
}

// ---- registration ----

void InitDSFunctions() {
  struct Entry {
    const char* name;
    BuiltinRoutine routine;
    int32_t argCount;
  };
  static const Entry kEntries[] = {
      {"ds_set_precision", F_DsSetPrecision, 1},
      {"ds_exists", F_DsExists, 2},
      {"ds_stack_create", F_DsStackCreate, 0},
      {"ds_stack_destroy", F_DsStackDestroy, 1},
      {"ds_stack_clear", F_DsStackClear, 1},
      {"ds_stack_copy", F_DsStackCopy, 2},
      {"ds_stack_size", F_DsStackSize, 1},
      {"ds_stack_empty", F_DsStackEmpty, 1},
      {"ds_stack_push", F_DsStackPush, -1},
      {"ds_stack_pop", F_DsStackPop, 1},
      {"ds_stack_top", F_DsStackTop, 1},
      {"ds_stack_write", F_DsStackWrite, 1},
      {"ds_stack_read", F_DsStackRead, kAnyArgCount},
      {"ds_queue_create", F_DsQueueCreate, 0},
      {"ds_queue_destroy", F_DsQueueDestroy, 1},
      {"ds_queue_clear", F_DsQueueClear, 1},
      {"ds_queue_copy", F_DsQueueCopy, 2},
      {"ds_queue_size", F_DsQueueSize, 1},
      {"ds_queue_empty", F_DsQueueEmpty, 1},
      {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
      {"ds_queue_dequeue", F_DsQueueDequeue, 1},
      {"ds_queue_head", F_DsQueueHead, 1},
      {"ds_queue_tail", F_DsQueueTail, 1},
      {"ds_queue_write", F_DsQueueWrite, 1},
      {"ds_queue_read", F_DsQueueRead, kAnyArgCount},
      {"ds_list_create", F_DsListCreate, 0},
      {"ds_list_destroy", F_DsListDestroy, 1},
      {"ds_list_clear", F_DsListClear, 1},
      {"ds_list_copy", F_DsListCopy, 2},
      {"ds_list_size", F_DsListSize, 1},
      {"ds_list_empty", F_DsListEmpty, 1},
      {"ds_list_add", F_DsListAdd, -1},
      {"ds_list_insert", F_DsListInsert, 3},
      {"ds_list_replace", F_DsListReplace, 3},
      {"ds_list_delete", F_DsListDelete, 2},
      {"ds_list_find_index", F_DsListFindIndex, 2},
      {"ds_list_find_value", F_DsListFindValue, 2},
      {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
      {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
      {"ds_list_sort", F_DsListSort, 2},
      {"ds_list_shuffle", F_DsListShuffle, 1},
      {"ds_list_write", F_DsListWrite, 1},
      {"ds_list_read", F_DsListRead, kAnyArgCount},
      {"ds_list_set", F_DsListSet, 3},
      {"ds_list_set_post", F_DsListSetPost, 3},
      {"ds_list_set_pre", F_DsListSetPre, 3},
      {"ds_map_create", F_DsMapCreate, kAnyArgCount},
      {"ds_map_destroy", F_DsMapDestroy, 1},
      {"ds_map_clear", F_DsMapClear, 1},
      {"ds_map_copy", F_DsMapCopy, 2},
      {"ds_map_size", F_DsMapSize, 1},
      {"ds_map_empty", F_DsMapEmpty, 1},
      {"ds_map_add", F_DsMapAdd, 3},
      {"ds_map_set", F_DsMapSet, 3},
      {"ds_map_set_pre", F_DsMapSetPre, 3},
      {"ds_map_set_post", F_DsMapSetPost, 3},
      {"ds_map_add_list", F_DsMapAddList, 3},
      {"ds_map_add_map", F_DsMapAddMap, 3},
      {"ds_map_replace", F_DsMapReplace, 3},
      {"ds_map_replace_list", F_DsMapReplaceList, 3},
      {"ds_map_replace_map", F_DsMapReplaceMap, 3},
      {"ds_map_delete", F_DsMapDelete, 2},
      {"ds_map_exists", F_DsMapExists, 2},
      {"ds_map_find_value", F_DsMapFindValue, 2},
      {"ds_map_find_previous", F_DsMapFindPrevious, 2},
      {"ds_map_find_next", F_DsMapFindNext, 2},
      {"ds_map_find_first", F_DsMapFindFirst, 1},
      {"ds_map_find_last", F_DsMapFindLast, 1},
      {"ds_map_write", F_DsMapWrite, 1},
      {"ds_map_read", F_DsMapRead, 2},
      {"ds_map_secure_save", F_DsMapSecureSave, 2},
      {"ds_map_secure_load", F_DsMapSecureLoad, 1},
      {"ds_priority_create", F_DsPriorityCreate, 0},
      {"ds_priority_destroy", F_DsPriorityDestroy, 1},
      {"ds_priority_clear", F_DsPriorityClear, 1},
      {"ds_priority_copy", F_DsPriorityCopy, 2},
      {"ds_priority_size", F_DsPrioritySize, 1},
      {"ds_priority_empty", F_DsPriorityEmpty, 1},
      {"ds_priority_add", F_DsPriorityAdd, 3},
      {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
      {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
      {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
      {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
      {"ds_priority_find_min", F_DsPriorityFindMin, 1},
      {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
      {"ds_priority_find_max", F_DsPriorityFindMax, 1},
      {"ds_priority_write", F_DsPriorityWrite, 1},
      {"ds_priority_read", F_DsPriorityRead, kAnyArgCount},
      {"ds_grid_create", F_DsGridCreate, 2},
      {"ds_grid_destroy", F_DsGridDestroy, 1},
      {"ds_grid_copy", F_DsGridCopy, 2},
      {"ds_grid_resize", F_DsGridResize, 3},
      {"ds_grid_width", F_DsGridWidth, 1},
      {"ds_grid_height", F_DsGridHeight, 1},
      {"ds_grid_clear", F_DsGridClear, 2},
      {"ds_grid_set", F_DsGridSet, 4},
      {"ds_grid_set_pre", F_DsGridSetPre, 4},
      {"ds_grid_set_post", F_DsGridSetPost, 4},
      {"ds_grid_add", F_DsGridAdd, 4},
      {"ds_grid_multiply", F_DsGridMultiply, 4},
      {"ds_grid_set_region", F_DsGridSetRegion, 6},
      {"ds_grid_add_region", F_DsGridAddRegion, 6},
      {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
      {"ds_grid_set_disk", F_DsGridSetDisk, 5},
      {"ds_grid_add_disk", F_DsGridAddDisk, 5},
      {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
      {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
      {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
      {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
      {"ds_grid_get", F_DsGridGet, 3},
      {"ds_grid_get_sum", F_DsGridGetSum, 5},
      {"ds_grid_get_max", F_DsGridGetMax, 5},
      {"ds_grid_get_min", F_DsGridGetMin, 5},
      {"ds_grid_get_mean", F_DsGridGetMean, 5},
      {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
      {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
      {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
      {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
      {"ds_grid_value_exists", F_DsGridValueExists, 6},
      {"ds_grid_value_x", F_DsGridValueX, 6},
      {"ds_grid_value_y", F_DsGridValueY, 6},
      {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
      {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
      {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
      {"ds_grid_shuffle", F_DsGridShuffle, 1},
      {"ds_grid_write", F_DsGridWrite, 1},
      {"ds_grid_read", F_DsGridRead, kAnyArgCount},
      {"ds_grid_sort", F_DsGridSort, 3},
  };
  for (const Entry& e : kEntries) Function_Add(e.name, e.routine, e.argCount, true);
  BindGridAccessors(g_gridChecked);
}

void BindGridAccessors(bool checked) {
  Function_Rebind("ds_grid_set", checked ? F_DsGridSet : F_DsGridSetUnchecked);
  Function_Rebind("ds_grid_get", checked ? F_DsGridGet : F_DsGridGetUnchecked);
}

void SetCheckedMode(bool checked) {
  g_gridChecked = checked;
  BindGridAccessors(checked);
}

bool GridCheckedMode() { return g_gridChecked; }

// ---- native entry points ----

int32_t DsGridCreate(int32_t width, int32_t height) { return DsGrids().Insert(new CDS_Grid(width, height)); }

RValue* DsGridGetCell(int32_t grid, int32_t x, int32_t y) {
  CDS_Grid* g = g_gridChecked ? Find(DsGrids(), grid) : DsGrids().Get(grid);
  if (!g || g->Width() <= 0 || g->Height() <= 0) return nullptr;
  if (!g->Inside(x, y)) {
    if (!g_gridChecked) return nullptr;
    OutOfBounds("reading", grid, x, y, *g);
    return g->Cell(0, 0);
  }
  return g->Cell(x, y);
}

void DsGridSetCell(int32_t grid, int32_t x, int32_t y, const RValue* value) {
  CDS_Grid* g = g_gridChecked ? Find(DsGrids(), grid) : DsGrids().Get(grid);
  if (!g) return;
  if (!g->Inside(x, y)) {
    if (g_gridChecked) OutOfBounds("writing", grid, x, y, *g);
    return;
  }
  RValue_Copy(g->Cell(x, y), value);
}

namespace {

// Calls a built-in routine the way a script would, with its arguments built
// in place; the result is dropped.
void CallWith(BuiltinRoutine routine, std::initializer_list<RValue> argList) {
  RValue args[4];
  int n = 0;
  for (const RValue& a : argList) args[n++] = a;
  RValue result = MakeUndefined();
  routine(&result, nullptr, nullptr, n, args);
  RValue_Release(&result);
  for (int i = 0; i < n; ++i) RValue_Release(&args[i]);
}

RValue Text(const char* text) {
  RValue v = MakeUndefined();
  RValue_SetString(&v, text);
  return v;
}

}  // namespace

int32_t CreateDsMap(int count, ...) {
  auto* map = new CDS_Map;
  va_list ap;
  va_start(ap, count);
  for (int i = 0; i < count; ++i) {
    const char* key = va_arg(ap, const char*);
    double real = va_arg(ap, double);
    const char* text = va_arg(ap, const char*);
    map->AddText(key, real, text);
  }
  va_end(ap);
  return DsMapNewSlot(map);
}

int32_t DsMapCreate() { return DsMapNewSlot(new CDS_Map); }
void DsMapDestroy(int32_t map) { CallWith(F_DsMapDestroy, {MakeReal(map)}); }
void DsMapClear(int32_t map) { CallWith(F_DsMapClear, {MakeReal(map)}); }
void DsMapAddInt(int32_t map, const char* key, int32_t value) {
  CallWith(F_DsMapAdd, {MakeReal(map), Text(key), MakeReal(value)});
}
void DsMapAddReal(int32_t map, const char* key, double value) {
  CallWith(F_DsMapAdd, {MakeReal(map), Text(key), MakeReal(value)});
}
void DsMapAddInt64(int32_t map, const char* key, uint32_t low, uint32_t high) {
  CallWith(F_DsMapAdd, {MakeReal(map), Text(key), MakeInt64(static_cast<int64_t>((uint64_t{high} << 32) | low))});
}
void DsMapAddString(int32_t map, const char* key, const char* text) {
  CallWith(F_DsMapAdd, {MakeReal(map), Text(key), Text(text)});
}
void DsMapAddList(int32_t map, const char* key, int32_t list) {
  CallWith(F_DsMapAddList, {MakeReal(map), Text(key), MakeReal(list)});
}
bool DsMapAddReal_Direct(int32_t map, const char* key, double value) {
  CDS_Map* m = DsMaps().Get(map);
  return m && m->AddText(key, value, nullptr);
}
bool DsMapAddString_Direct(int32_t map, const char* key, const char* text) {
  CDS_Map* m = DsMaps().Get(map);
  if (!m) return false;
  RValue k = Text(key), v = Text(text);
  bool added = m->Add(&k, &v);
  RValue_Release(&k);
  RValue_Release(&v);
  return added;
}

int32_t DsListCreate() { return DsListNewSlot(new CDS_List); }
void DsListClear(int32_t list) { CallWith(F_DsListClear, {MakeReal(list)}); }
void DsListAddInt64(int32_t list, uint32_t low, uint32_t high) {
  if (CDS_List* l = Find(DsLists(), list)) {
    RValue v = MakeInt64(static_cast<int64_t>((uint64_t{high} << 32) | low));
    l->Add(&v);
  }
}
void DsListAddMap(int32_t list, int32_t map) {
  CDS_List* l = Find(DsLists(), list);
  if (!l) return;
  RValue v = MakeReal(map);
  l->Add(&v);
  l->Mark(l->Size() - 1, DS_MARK_MAP, nullptr);
}

int32_t DsQueueCreate() { return DsQueues().Insert(new CDS_Queue); }

void DsQueueEnqueueValues(int32_t queue, int n, ...) {
  if (queue < 0) return;
  va_list ap;
  va_start(ap, n);
  for (int i = 0; i < n; ++i) {
    double real = va_arg(ap, double);
    void* pointer = va_arg(ap, void*);
    RValue v = pointer ? MakePtr(pointer) : MakeReal(real);
    // once per pair, as a script's enqueue would
    if (CDS_Queue* q = Find(DsQueues(), queue)) q->Enqueue(&v);
  }
  va_end(ap);
}

void DsQueueDequeue(int32_t queue, RValue* out) {
  if (queue < 0) return;
  CDS_Queue* q = Find(DsQueues(), queue);
  if (!q) return;
  if (RValue* v = q->Dequeue()) RValue_Copy(out, v);
}

int32_t DsQueueSize(int32_t queue) {
  if (queue < 0) return 0;
  CDS_Queue* q = Find(DsQueues(), queue);
  return q ? q->Size() : 0;
}

void DsQueueClear(int32_t queue) {
  if (queue < 0) return;
  if (CDS_Queue* q = Find(DsQueues(), queue)) q->Clear();
}
