/*
 * Binds the ds_* script functions to the structure classes and gives native code entry points to
 * the same tables. A script call arrives through a binder thunk, whose handle turns the index into
 * a structure or reports the shared error; the bound function then calls the structure's method
 * and copies a stored value out where it answers one. Native helpers either build arguments and go
 * through the same thunks or look the table up directly. The accessors ds_grid_set and ds_grid_get
 * have a checking and a quiet form, chosen by a flag in g_DataProcess that the native cell
 * functions read too.
 */
#include "runner/data/ds_builtins.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/data/data_hooks.h"
#include "runner/data/ds.h"
#include "runner/data/ds_secure.h"
#include "runner/data/ds_slots.h"
#include "runner/data/data_lifetime.h"

namespace {

using binder::Bind;
using binder::Handle;
using binder::Raw;
using binder::RoundedIndex;
using binder::VarArgs;

// A structure kind: its one check reports the shared error for an index
// naming no structure of the kind.
template <class T, DsSlotTable<T>& (*Table)()>
struct DsKind {
  using Item = T;
  // Handles and several native functions look structures up here, so a bad index gives the same
  // message either way. The caller gets null and must stop there.
  static T* Find(int32_t index) {
    T* item = Table().Get(index);
    if (!item) Data_ReportError(kDsNoSuchStructure);
    return item;
  }
};
using StackKind = DsKind<CDS_Stack, DsGetStackTable>;
using QueueKind = DsKind<CDS_Queue, DsGetQueueTable>;
using ListKind = DsKind<CDS_List, DsLists>;
using MapKind = DsKind<CDS_Map, DsMaps>;
using PriorityKind = DsKind<CDS_Priority, DsGetPriorityTable>;
using GridKind = DsKind<CDS_Grid, DsGetGridTable>;
// The grid accessors of release mode look grids up without a message.
struct QuietGridKind {
  using Item = CDS_Grid;
  static CDS_Grid* Find(int32_t index) { return DsGetGridTable().Get(index); }
};

using Stack = Handle<StackKind>;
using Queue = Handle<QueueKind>;
using List = Handle<ListKind>;
using Map = Handle<MapKind>;
using Priority = Handle<PriorityKind>;
using Grid = Handle<GridKind>;
// A few built-ins take the index as the payload rounded half to even.
using RoundedList = Handle<ListKind, RoundedIndex>;
using RoundedMap = Handle<MapKind, RoundedIndex>;
using RoundedPriority = Handle<PriorityKind, RoundedIndex>;
// Built-ins whose result is the real Missing even without a structure.
template <class Kind, int Missing>
using HandleOr = Handle<Kind, int32_t, Missing>;

// A copy of a stored value (undefined when there is none).
RValue CopyOf(const RValue* v) {
  // The copy belongs to the caller, so the structure may change or go afterwards. Starting from
  // undefined gives RValue_Copy a valid value to overwrite and doubles as the answer for null. For
  // reads from lists and maps use UnmarkedCopyOf instead.
  RValue r = MakeUndefined();
  if (v) RValue_Copy(&r, v);
  return r;
}
// Lookups in lists and maps answer through this, because a stored real may carry a nesting mark in
// its kind word and the script is to see a plain real.
RValue UnmarkedCopyOf(const RValue* v) {
  RValue r = MakeUndefined();
  if (v) ds_slots::CopyUnmarked(&r, v);
  return r;
}

// A built-in registered with the argument count of its shortest form that
// also decodes its longer forms, up to the most its arguments allow.
template <auto Fn>
constexpr binder::BuiltinEntry BindForms(const char* name) {
  using Forms = binder::detail::VarBounds<typename binder::detail::LastVarArgs<decltype(Fn)>::Last>;
  // Both counts come from the bounds of the function's last parameter: VarArgs<2, 3> registers two
  // arguments and accepts up to three. The bounds count the whole call, the structure's index
  // included.
  return {name, &binder::Thunk<Fn>, Forms::kLeast, true, Forms::kMost};
}

// The count is tested first, since a two-argument call has no args[2] to read. No argument, 0 or a
// negative number all mean not legacy.
bool LegacyArg(int argc, RValue* args) { return argc > 2 && VXGetReal(args, 2) > 0; }

// The operations the kinds share.
template <class T, DsSlotTable<T>& (*Table)()>
struct Common {
  using H = Handle<DsKind<T, Table>>;
  // The table holds the new structure until Destroy or Ds_DestroyAll, and its slot index goes to
  // the script as a real. Members of this template are compiled only where they are used, so
  // Common also serves CDS_Grid, which has no Size and no Clear without a value.
  static double Create() { return Table().Insert(new T); }
  static void Clear(H h) { h->Clear(); }
  static void Copy(H dst, H src) { dst->Assign(*src); }
  static double Size(H h) { return h->Size(); }
  static bool Empty(H h) {
    // CDS_Priority has no Empty method, so its size decides; the requires test picks the branch
    // when the template is compiled.
    if constexpr (requires { h->Empty(); }) return h->Empty();
    else return h->Size() == 0;
  }
  static std::string Write(H h) { return h->WriteToString(); }
  // Lists and maps are silent about an index inside the table whose slot
  // is already free.
  template <bool SilentWhenFree>
  static void Destroy(int32_t index) {
    // With SilentWhenFree, destroying list 3 twice in a table of 16 slots says nothing the second
    // time, while index 20 is still reported. Without it, both are errors.
    if (Table().Destroy(index)) return;
    if (SilentWhenFree && Table().InRange(index)) return;
    Data_ReportError(kDsNoSuchStructure);
  }
  // The optional third argument is read only when given.
  static void Read(H h, VarArgs<2, 3> a) { h->ReadFromString(VXGetString(a.args, 1), LegacyArg(a.argc, a.args)); }
};
using Stacks = Common<CDS_Stack, DsGetStackTable>;
using Queues = Common<CDS_Queue, DsGetQueueTable>;
using Lists = Common<CDS_List, DsLists>;
using Maps = Common<CDS_Map, DsMaps>;
using Priorities = Common<CDS_Priority, DsGetPriorityTable>;
using Grids = Common<CDS_Grid, DsGetGridTable>;

// ---- stacks ----

// The index alone is a call that adds nothing.
void StackPush(Stack s, VarArgs<1> values) {
  // Values go in from left to right, so the last argument ends up on top.
  for (int i = 0; i < values.size(); ++i) s->Push(&values[i]);
}
// Pop answers a slot the stack still owns, so the value is copied out before the stack can use
// that slot again. An empty stack gives undefined.
RValue StackPop(Stack s) { return CopyOf(s->Pop()); }
RValue StackTop(Stack s) { return CopyOf(s->Top()); }

// ---- queues ----

void QueueEnqueue(Queue q, VarArgs<1> values) {
  // Values go in from left to right, so the first argument is the first of them to be dequeued.
  for (int i = 0; i < values.size(); ++i) q->Enqueue(&values[i]);
}
RValue QueueDequeue(Queue q) { return CopyOf(q->Dequeue()); }
RValue QueueHead(Queue q) { return CopyOf(q->Head()); }
RValue QueueTail(Queue q) { return CopyOf(q->Tail()); }

// ---- lists ----

void ListAdd(List l, VarArgs<1> values) {
  // Values are appended in argument order: adding 5 and 6 to a list of two entries puts them at
  // positions 2 and 3.
  for (int i = 0; i < values.size(); ++i) l->Add(&values[i]);
}
void ListInsert(List l, int32_t pos, const RValue& v) { l->Insert(pos, &v); }
void ListReplace(List l, int32_t pos, const RValue& v) { l->Replace(pos, &v); }
void ListDelete(List l, int32_t pos) { l->Delete(pos); }
double ListFindIndex(List l, const RValue& v) { return l->FindIndex(&v); }
RValue ListFindValue(List l, int32_t pos) { return UnmarkedCopyOf(l->GetValue(pos)); }
template <class H, uint32_t Mark>
RValue ListMark(H l, int32_t pos) {
  // The script gets the entry without marks while the list keeps the mark; from then on, clearing
  // or destroying the list destroys the structure the entry names. H differs between the two
  // registrations: ds_list_mark_as_list rounds its index, ds_list_mark_as_map converts it the
  // ordinary way.
  RValue r = MakeUndefined();
  l->Mark(pos, Mark, &r);
  return r;
}
void ListSort(List l, bool ascending) { l->Sort(ascending); }
void ListShuffle(List l) { l->Shuffle(); }
void ListSet(List l, int32_t pos, const RValue& v) { l->Set(pos, &v); }
RValue ListSetPost(List l, int32_t pos, const RValue& v) {
  // Receives the old entry with its kind word as stored, so a marked entry comes out with its
  // mark. If Set writes nothing here, the script gets undefined.
  RValue before = MakeUndefined();
  l->Set(pos, &v, &before);
  return before;
}
RValue ListSetPre(RoundedList l, int32_t pos, const RValue& v) {
  l->Set(pos, &v);
  // Copied from the argument and not read back from the list, so the result does not depend on
  // what Set did with pos.
  return CopyOf(&v);
}

// ---- maps ----

double MapCreate(VarArgs<0, 1> a) {
  // The number is the map's bucket count, not a limit on its entries. The default repeats the one
  // in CDS_Map's constructor, so keep the two equal.
  int32_t buckets = a.size() > 0 ? VXGetInt32(a.args, 0) : 4096;
  return DsMaps().Insert(new CDS_Map(buckets));
}
// HandleOr makes a missing map answer 0, the same as an Add that returns false.
bool MapAdd(HandleOr<MapKind, 0> m, const RValue& key, const RValue& v) { return m->Add(&key, &v); }
void MapSet(Map m, const RValue& key, const RValue& v) { m->Set(&key, &v); }
// The result is the value even when the map is missing.
RValue MapSetPre(int32_t index, const RValue& key, const RValue& v) {
  // Takes a bare index because a handle would end the call on a missing map before the value could
  // be returned. Find still reports the error.
  if (CDS_Map* m = MapKind::Find(index)) m->Set(&key, &v);
  return CopyOf(&v);
}
RValue MapSetPost(Map m, const RValue& key, const RValue& v) {
  // For an absent key, Set puts the new value here: setting a new key to 5 answers 5, not
  // undefined.
  RValue before = MakeUndefined();
  m->Set(&key, &v, &before);
  return before;
}
// Adds or replaces a value marked as a nested list or map; the value must be
// a plain real naming an existing structure of that kind.
template <bool IsMap, bool Replace>
bool MapNested(HandleOr<MapKind, 0> m, const RValue& key, const RValue& v) {
  bool exists = false;
  // The range is tested on the double, before the cast, because converting a real that does not
  // fit int32_t is undefined. The limits allow for truncation: 2147483647.5 passes and becomes
  // 2147483647, while 2147483648 fails. NaN fails the comparisons too, and other kinds, such as
  // strings, are refused by the kind test.
  if (v.kind == KIND_REAL && v.real > -2147483649.0 && v.real < 2147483648.0) {
    int32_t index = static_cast<int32_t>(v.real);
    exists = IsMap ? DsMaps().Get(index) != nullptr : DsLists().Get(index) != nullptr;
  }
  if (!exists) {
    Data_ReportError(IsMap ? "Invalid map index for value" : "Invalid list index for value");
    return false;
  }
  // The mark goes on a local copy, so the caller's argument stays a plain real. A real holds no
  // storage, so the copy needs no release. Once stored, the nested structure is destroyed along
  // with the map's entries by a clear or destroy.
  RValue marked = v;
  marked.kind = IsMap ? DS_MARK_MAP : DS_MARK_LIST;
  return Replace ? m->Replace(&key, &marked) : m->Add(&key, &marked);
}
// An answer of 0 has two meanings: the key was absent and the pair was added, or the map does not
// exist.
bool MapReplace(HandleOr<MapKind, 0> m, const RValue& key, const RValue& v) { return m->Replace(&key, &v); }
void MapDelete(Map m, const RValue& key) { m->Delete(&key); }
bool MapExists(Map m, const RValue& key) { return m->Exists(&key); }
RValue MapFindValue(RoundedMap m, const RValue& key) { return UnmarkedCopyOf(m->Find(&key)); }
// This and the next three answer keys, not values, in the map's bucket order, which need not be
// the order of insertion. Past either end the null becomes undefined, which is how a script's walk
// over the map finishes.
RValue MapFindPrevious(Map m, const RValue& key) { return UnmarkedCopyOf(m->FindPrevious(&key)); }
RValue MapFindNext(Map m, const RValue& key) { return UnmarkedCopyOf(m->FindNext(&key)); }
RValue MapFindFirst(Map m) { return UnmarkedCopyOf(m->FindFirst()); }
RValue MapFindLast(Map m) { return UnmarkedCopyOf(m->FindLast()); }
// A third argument (the legacy flag of the other readers) is taken and ignored.
void MapRead(RoundedMap m, VarArgs<2, 3> a) { m->ReadFromString(VXGetString(a.args, 1)); }

// ---- priority queues ----

void PriorityAdd(Priority p, const RValue& v, const RValue& priority) { p->Add(&v, &priority); }
void PriorityChange(Priority p, const RValue& v, const RValue& priority) { p->ChangePriority(&v, &priority); }
RValue PriorityFindPriority(Priority p, const RValue& v) { return CopyOf(p->FindPriority(&v)); }
void PriorityDeleteValue(Priority p, const RValue& v) { p->DeleteValue(&v); }
// The removed value; 0 for an empty queue and for a missing one.
template <bool Max>
RValue PriorityDelete(HandleOr<PriorityKind, 0> p) {
  // Starts as 0 and not undefined, so 0 is what remains when the queue has nothing to remove. A
  // stored 0 looks the same to the script.
  RValue r = MakeReal(0);
  if (Max) p->DeleteMax(&r);
  else p->DeleteMin(&r);
  return r;
}
// An empty queue gives undefined here, unlike the delete forms, so a script can tell it from a
// queue holding 0.
RValue PriorityFindMin(Priority p) { return CopyOf(p->FindMin()); }
RValue PriorityFindMax(Priority p) { return CopyOf(p->FindMax()); }
std::string PriorityWrite(RoundedPriority p) { return p->WriteToString(); }
// The optional third argument is read only when given.
void PriorityRead(Priority p, VarArgs<2, 3> a) {
  p->ReadFromString(VXGetString(a.args, 1), a.argc > 2 && VXGetBool(a.args, 2));
}

// ---- grids ----

void OutOfBounds(const char* what, int32_t index, int32_t x, int32_t y, const CDS_Grid& g) {
  // Written as plain console output and not through Data_ReportError, so an installed error
  // reporter does not receive it.
  g_Console.output->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", index, what, x, y, g.Width(),
                           g.Height());
}

// The cell of a single-cell operation. Checked: a position outside the grid
// gives a console line. Unchecked (release mode): no messages, but still no
// cell outside the grid. Null when there is no cell.
template <class Kind>
RValue* CellOf(const Handle<Kind>& g, int32_t x, int32_t y) {
  // This test must come before Cell, which computes an address without checking: in a grid 4 wide
  // and 3 high, position (4, 0) would land on cell (0, 1).
  if (!g->Inside(x, y)) {
    if constexpr (std::is_same_v<Kind, GridKind>) OutOfBounds("writing", g.id, x, y, *g);
    return nullptr;
  }
  return g->Cell(x, y);
}

void GridResize(Grid g, int32_t w, int32_t h) {
  // Fatal to the game, which quits after the current step; the grid is left
  // as it was.
  if (w < 1 || h < 1) {
    Console_ReportError("Error: Can not resize a grid with a dimension of <=0\n", true);
    return;
  }
  if (!g->Resize(w, h)) {
    // The longest text, with two ten-digit sizes, takes 61 characters and fits. Unlike the refusal
    // above, this error lets the game go on.
    char text[96];
    std::snprintf(text, sizeof text, "Error: Can not resize a grid to %d x %d cells", w, h);
    Data_ReportError(text);
  }
}
// A missing grid answers 0 after the error, so a script loop up to the width or height does not
// run.
double GridWidth(HandleOr<GridKind, 0> g) { return g->Width(); }
double GridHeight(HandleOr<GridKind, 0> g) { return g->Height(); }
void GridClear(Grid g, const RValue& v) { g->Clear(&v); }
template <class Kind>
void GridSet(Handle<Kind> g, int32_t x, int32_t y, const RValue& v) {
  // A null cell makes the write a no-op; any message has already been given by CellOf.
  if (RValue* cell = CellOf(g, x, y)) RValue_Copy(cell, &v);
}
// The result is the value also when the cell is outside the grid and nothing
// was stored.
RValue GridSetPre(Grid g, int32_t x, int32_t y, const RValue& v) {
  if (RValue* cell = CellOf(g, x, y)) RValue_Copy(cell, &v);
  return CopyOf(&v);
}
RValue GridSetPost(Grid g, int32_t x, int32_t y, const RValue& v) {
  RValue* cell = CellOf(g, x, y);
  // Nothing is stored outside the grid and the answer is undefined, where GridSetPre would answer
  // the value.
  if (!cell) return MakeUndefined();
  // The old value must be copied before the write, since cell points into the grid and RValue_Copy
  // overwrites it in place.
  RValue before = CopyOf(cell);
  RValue_Copy(cell, &v);
  return before;
}
template <class Kind>
RValue GridGet(Handle<Kind> g, int32_t x, int32_t y) {
  // A position outside the grid gives undefined. DsGridGetCell differs: in checked mode it falls
  // back to cell (0, 0).
  return CopyOf(CellOf(g, x, y));
}
template <int32_t Op>
void GridOpOnCell(Grid g, int32_t x, int32_t y, const RValue& v) {
  // Registered for add and multiply only; setting a single cell goes through GridSet, which has
  // the two accessor forms.
  if (RValue* cell = CellOf(g, x, y)) CDS_Grid::CellOp(Op, cell, &v);
}
template <int32_t Op>
void GridRegionOp(Grid g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& v) {
  g->RegionOp(Op, x1, y1, x2, y2, &v);
}
template <int32_t Op>
void GridDiskOp(Grid g, double xm, double ym, double r, const RValue& v) {
  g->DiskOp(Op, xm, ym, r, &v);
}
template <int32_t Op>
void GridGridRegionOp(Grid g, Grid src, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x, int32_t y) {
  // A script may name one grid as both source and target, so the two regions handed on here can
  // overlap.
  g->GridRegionOp(Op, *src, x1, y1, x2, y2, x, y);
}
template <bool Mean>
double GridSum(HandleOr<GridKind, 0> g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return g->RegionSum(x1, y1, x2, y2, Mean);
}
template <int Sign>
RValue GridExtreme(Grid g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // RegionExtreme leaves this untouched when no cell lies in the clipped rectangle, so undefined
  // is then the answer.
  RValue r = MakeUndefined();
  g->RegionExtreme(x1, y1, x2, y2, Sign, &r);
  return r;
}
template <bool Mean>
double GridDiskSum(HandleOr<GridKind, 0> g, double xm, double ym, double r) {
  return g->DiskSum(xm, ym, r, Mean);
}
template <int Sign>
RValue GridDiskExtreme(Grid g, double xm, double ym, double r) {
  RValue out = MakeUndefined();
  g->DiskExtreme(xm, ym, r, Sign, &out);
  return out;
}
// What a value search answers: whether it was found, or its x or y (-1 when
// not found).
enum class Found { kExists, kX, kY };
// A coordinate needs -1, because 0 is a valid column or row. The function is constexpr because it
// also serves as a template argument below, where it makes a missing grid answer the same as a
// value that was not found.
constexpr int NotFound(Found what) { return what == Found::kExists ? 0 : -1; }
constexpr double FoundAt(Found what, int32_t x, int32_t y) {
  return what == Found::kExists ? 1 : (what == Found::kX ? x : y);
}
template <Found What>
double GridValueFind(HandleOr<GridKind, NotFound(What)> g, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const RValue& v) {
  // These hold nothing until the search finds a cell and are read only then. For a value found at
  // (2, 5) the three forms answer 1 for kExists, 2 for kX and 5 for kY.
  int32_t x, y;
  return g->RegionFind(x1, y1, x2, y2, &v, &x, &y) ? FoundAt(What, x, y) : NotFound(What);
}
template <Found What>
double GridValueDiskFind(HandleOr<GridKind, NotFound(What)> g, double xm, double ym, double r, const RValue& v) {
  int32_t x, y;
  return g->DiskFind(xm, ym, r, &v, &x, &y) ? FoundAt(What, x, y) : NotFound(What);
}
void GridShuffle(Grid g) { g->Shuffle(); }
// The optional third argument is read only when given.
void GridRead(Grid g, VarArgs<2, 3> a) {
  // The flag becomes an integer before the test, so 0.3 counts as not legacy here, while
  // LegacyArg, which compares the real, takes it as legacy.
  g->ReadFromString(VXGetString(a.args, 1), a.argc > 2 && VXGetInt32(a.args, 2) > 0);
}
// The grid's Sort takes a direction of 1 or -1, where the list's takes the flag itself.
void GridSort(Grid g, int32_t column, bool ascending) { g->Sort(column, ascending ? 1 : -1); }

}  // namespace

// ---- registration ----

void InitDSFunctions() {
  // Static storage keeps the entries valid after this function returns. Functions whose last
  // argument is optional go through BindForms, which registers both counts. The two grid accessors
  // are entered in their checking form; the quiet form can only replace them afterwards.
  static constexpr binder::BuiltinEntry kList[] = {
      Bind<DS_SetPrecision>("ds_set_precision", true),
      Bind<Ds_Exists>("ds_exists", true),
      Bind<Stacks::Create>("ds_stack_create", true),
      Bind<Stacks::Destroy<false>>("ds_stack_destroy", true),
      Bind<Stacks::Clear>("ds_stack_clear", true),
      Bind<Stacks::Copy>("ds_stack_copy", true),
      Bind<Stacks::Size>("ds_stack_size", true),
      Bind<Stacks::Empty>("ds_stack_empty", true),
      Bind<StackPush>("ds_stack_push", true),
      Bind<StackPop>("ds_stack_pop", true),
      Bind<StackTop>("ds_stack_top", true),
      Bind<Stacks::Write>("ds_stack_write", true),
      BindForms<Stacks::Read>("ds_stack_read"),
      Bind<Queues::Create>("ds_queue_create", true),
      Bind<Queues::Destroy<false>>("ds_queue_destroy", true),
      Bind<Queues::Clear>("ds_queue_clear", true),
      Bind<Queues::Copy>("ds_queue_copy", true),
      Bind<Queues::Size>("ds_queue_size", true),
      Bind<Queues::Empty>("ds_queue_empty", true),
      Bind<QueueEnqueue>("ds_queue_enqueue", true),
      Bind<QueueDequeue>("ds_queue_dequeue", true),
      Bind<QueueHead>("ds_queue_head", true),
      Bind<QueueTail>("ds_queue_tail", true),
      Bind<Queues::Write>("ds_queue_write", true),
      BindForms<Queues::Read>("ds_queue_read"),
      Bind<Lists::Create>("ds_list_create", true),
      Bind<Lists::Destroy<true>>("ds_list_destroy", true),
      Bind<Lists::Clear>("ds_list_clear", true),
      Bind<Lists::Copy>("ds_list_copy", true),
      Bind<Lists::Size>("ds_list_size", true),
      Bind<Lists::Empty>("ds_list_empty", true),
      Bind<ListAdd>("ds_list_add", true),
      Bind<ListInsert>("ds_list_insert", true),
      Bind<ListReplace>("ds_list_replace", true),
      Bind<ListDelete>("ds_list_delete", true),
      Bind<ListFindIndex>("ds_list_find_index", true),
      Bind<ListFindValue>("ds_list_find_value", true),
      Bind<ListMark<RoundedList, DS_MARK_LIST>>("ds_list_mark_as_list", true),
      Bind<ListMark<List, DS_MARK_MAP>>("ds_list_mark_as_map", true),
      Bind<ListSort>("ds_list_sort", true),
      Bind<ListShuffle>("ds_list_shuffle", true),
      Bind<Lists::Write>("ds_list_write", true),
      BindForms<Lists::Read>("ds_list_read"),
      Bind<ListSet>("ds_list_set", true),
      Bind<ListSetPost>("ds_list_set_post", true),
      Bind<ListSetPre>("ds_list_set_pre", true),
      BindForms<MapCreate>("ds_map_create"),
      Bind<Maps::Destroy<true>>("ds_map_destroy", true),
      Bind<Maps::Clear>("ds_map_clear", true),
      Bind<Maps::Copy>("ds_map_copy", true),
      Bind<Maps::Size>("ds_map_size", true),
      Bind<Maps::Empty>("ds_map_empty", true),
      Bind<MapAdd>("ds_map_add", true),
      Bind<MapSet>("ds_map_set", true),
      Bind<MapSetPre>("ds_map_set_pre", true),
      Bind<MapSetPost>("ds_map_set_post", true),
      Bind<MapNested<false, false>>("ds_map_add_list", true),
      Bind<MapNested<true, false>>("ds_map_add_map", true),
      Bind<MapReplace>("ds_map_replace", true),
      Bind<MapNested<false, true>>("ds_map_replace_list", true),
      Bind<MapNested<true, true>>("ds_map_replace_map", true),
      Bind<MapDelete>("ds_map_delete", true),
      Bind<MapExists>("ds_map_exists", true),
      Bind<MapFindValue>("ds_map_find_value", true),
      Bind<MapFindPrevious>("ds_map_find_previous", true),
      Bind<MapFindNext>("ds_map_find_next", true),
      Bind<MapFindFirst>("ds_map_find_first", true),
      Bind<MapFindLast>("ds_map_find_last", true),
      Bind<Maps::Write>("ds_map_write", true),
      BindForms<MapRead>("ds_map_read"),
      // The secure pair checks its own arguments and files.
      Raw("ds_map_secure_save", F_DsMapSecureSave, 2, true),
      Raw("ds_map_secure_load", F_DsMapSecureLoad, 1, true),
      Bind<Priorities::Create>("ds_priority_create", true),
      Bind<Priorities::Destroy<false>>("ds_priority_destroy", true),
      Bind<Priorities::Clear>("ds_priority_clear", true),
      Bind<Priorities::Copy>("ds_priority_copy", true),
      Bind<Priorities::Size>("ds_priority_size", true),
      Bind<Priorities::Empty>("ds_priority_empty", true),
      Bind<PriorityAdd>("ds_priority_add", true),
      Bind<PriorityChange>("ds_priority_change_priority", true),
      Bind<PriorityFindPriority>("ds_priority_find_priority", true),
      Bind<PriorityDeleteValue>("ds_priority_delete_value", true),
      Bind<PriorityDelete<false>>("ds_priority_delete_min", true),
      Bind<PriorityFindMin>("ds_priority_find_min", true),
      Bind<PriorityDelete<true>>("ds_priority_delete_max", true),
      Bind<PriorityFindMax>("ds_priority_find_max", true),
      Bind<PriorityWrite>("ds_priority_write", true),
      BindForms<PriorityRead>("ds_priority_read"),
      Bind<DsGridCreate>("ds_grid_create", true),
      Bind<Grids::Destroy<false>>("ds_grid_destroy", true),
      Bind<Grids::Copy>("ds_grid_copy", true),
      Bind<GridResize>("ds_grid_resize", true),
      Bind<GridWidth>("ds_grid_width", true),
      Bind<GridHeight>("ds_grid_height", true),
      Bind<GridClear>("ds_grid_clear", true),
      Bind<GridSet<GridKind>>("ds_grid_set", true),
      Bind<GridSetPre>("ds_grid_set_pre", true),
      Bind<GridSetPost>("ds_grid_set_post", true),
      Bind<GridOpOnCell<GRID_OP_ADD>>("ds_grid_add", true),
      Bind<GridOpOnCell<GRID_OP_MULTIPLY>>("ds_grid_multiply", true),
      Bind<GridRegionOp<GRID_OP_SET>>("ds_grid_set_region", true),
      Bind<GridRegionOp<GRID_OP_ADD>>("ds_grid_add_region", true),
      Bind<GridRegionOp<GRID_OP_MULTIPLY>>("ds_grid_multiply_region", true),
      Bind<GridDiskOp<GRID_OP_SET>>("ds_grid_set_disk", true),
      Bind<GridDiskOp<GRID_OP_ADD>>("ds_grid_add_disk", true),
      Bind<GridDiskOp<GRID_OP_MULTIPLY>>("ds_grid_multiply_disk", true),
      Bind<GridGridRegionOp<GRID_OP_SET>>("ds_grid_set_grid_region", true),
      Bind<GridGridRegionOp<GRID_OP_ADD>>("ds_grid_add_grid_region", true),
      Bind<GridGridRegionOp<GRID_OP_MULTIPLY>>("ds_grid_multiply_grid_region", true),
      Bind<GridGet<GridKind>>("ds_grid_get", true),
      Bind<GridSum<false>>("ds_grid_get_sum", true),
      Bind<GridExtreme<1>>("ds_grid_get_max", true),
      Bind<GridExtreme<-1>>("ds_grid_get_min", true),
      Bind<GridSum<true>>("ds_grid_get_mean", true),
      Bind<GridDiskSum<false>>("ds_grid_get_disk_sum", true),
      Bind<GridDiskExtreme<1>>("ds_grid_get_disk_max", true),
      Bind<GridDiskExtreme<-1>>("ds_grid_get_disk_min", true),
      Bind<GridDiskSum<true>>("ds_grid_get_disk_mean", true),
      Bind<GridValueFind<Found::kExists>>("ds_grid_value_exists", true),
      Bind<GridValueFind<Found::kX>>("ds_grid_value_x", true),
      Bind<GridValueFind<Found::kY>>("ds_grid_value_y", true),
      Bind<GridValueDiskFind<Found::kExists>>("ds_grid_value_disk_exists", true),
      Bind<GridValueDiskFind<Found::kX>>("ds_grid_value_disk_x", true),
      Bind<GridValueDiskFind<Found::kY>>("ds_grid_value_disk_y", true),
      Bind<GridShuffle>("ds_grid_shuffle", true),
      Bind<Grids::Write>("ds_grid_write", true),
      BindForms<GridRead>("ds_grid_read"),
      Bind<GridSort>("ds_grid_sort", true),
  };
  Builtin_Register(kList);
  // Has to follow the registration, which enters the checking pair whatever the flag says. A
  // switch to the quiet form made earlier is kept in the flag and takes effect here.
  BindGridAccessors(g_DataProcess.gridChecked);
}

void BindGridAccessors(bool checked) {
  using binder::Thunk;
  // Only these two names change form. The other grid functions, ds_grid_set_pre and
  // ds_grid_set_post among them, keep reporting in both modes.
  Function_Rebind("ds_grid_set", checked ? &Thunk<GridSet<GridKind>> : &Thunk<GridSet<QuietGridKind>>);
  Function_Rebind("ds_grid_get", checked ? &Thunk<GridGet<GridKind>> : &Thunk<GridGet<QuietGridKind>>);
}

void SetCheckedMode(bool checked) {
  // Storing the flag matters as much as rebinding: DsGridGetCell and DsGridSetCell read it at
  // every call, and InitDSFunctions reads it when it registers.
  g_DataProcess.gridChecked = checked;
  BindGridAccessors(checked);
}

bool GridCheckedMode() { return g_DataProcess.gridChecked; }

// ---- native entry points ----

int32_t DsGridCreate(int32_t width, int32_t height) { return DsGetGridTable().Insert(new CDS_Grid(width, height)); }

// Answers a pointer into the grid's own cells, so it must not be kept across a resize or destroy.
// Callers have to handle null in both modes: for a missing grid, for a grid without cells and,
// when unchecked, for a position outside.
RValue* DsGridGetCell(int32_t grid, int32_t x, int32_t y) {
  CDS_Grid* g = g_DataProcess.gridChecked ? GridKind::Find(grid) : DsGetGridTable().Get(grid);
  if (!g) return nullptr;
  if (!g->Inside(x, y)) {
    if (!g_DataProcess.gridChecked) return nullptr;
    // In a grid of 4 x 3 cells, reading (9, 9) prints the line and gives cell (0, 0) when checked,
    // and gives null without a line when not.
    OutOfBounds("reading", grid, x, y, *g);
    // A grid of no cells has no cell (0, 0) to give instead.
    return g->Width() > 0 && g->Height() > 0 ? g->Cell(0, 0) : nullptr;
  }
  return g->Cell(x, y);
}

void DsGridSetCell(int32_t grid, int32_t x, int32_t y, const RValue* value) {
  CDS_Grid* g = g_DataProcess.gridChecked ? GridKind::Find(grid) : DsGetGridTable().Get(grid);
  if (!g) return;
  if (!g->Inside(x, y)) {
    // A write outside the grid is dropped in both modes and does not fall back to cell (0, 0) as
    // the read does; the flag decides only about the message.
    if (g_DataProcess.gridChecked) OutOfBounds("writing", grid, x, y, *g);
    return;
  }
  RValue_Copy(g->Cell(x, y), value);
}

namespace {

// Calls a built-in routine the way a script would, with its arguments built
// in place; the result is dropped.
void CallWith(BuiltinRoutine routine, std::initializer_list<RValue> argList) {
  // Room for four arguments, which nothing checks here; a longer list would need a larger array.
  // The routine also gets null for the two pointers between result and count, so call only
  // built-ins that do without them.
  RValue args[4];
  int n = 0;
  // Hands each value over to args. The loop at the end releases it there, strings made by Text
  // included, so callers must not release what they passed.
  for (const RValue& a : argList) args[n++] = a;
  RValue result = MakeUndefined();
  routine(&result, nullptr, nullptr, n, args);
  RValue_Release(&result);
  for (int i = 0; i < n; ++i) RValue_Release(&args[i]);
}

// The returned value owns its string, so whoever receives it must release it, as CallWith and
// DsMapAddString_Direct do.
RValue Text(const char* text) {
  RValue v = MakeUndefined();
  RValue_SetString(&v, text);
  return v;
}

}  // namespace

// Expects count triplets of key, real and text. A null text stores the real; otherwise the text is
// stored and the real is ignored. The caller receives the index and has to destroy the map.
int32_t CreateDsMap(int count, ...) {
  auto* map = new CDS_Map;
  va_list ap;
  va_start(ap, count);
  for (int i = 0; i < count; ++i) {
    const char* key = va_arg(ap, const char*);
    // The compiler does not convert variadic arguments to the type read here, so the real must be
    // passed as 7.0. A plain 7 arrives as an int, and reading it as a double is undefined.
    double real = va_arg(ap, double);
    const char* text = va_arg(ap, const char*);
    map->AddText(key, real, text);
  }
  va_end(ap);
  return DsMapNewSlot(map);
}

int32_t DsMapCreate() { return DsMapNewSlot(new CDS_Map); }
// Going through the thunk keeps the script's behaviour: a slot already freed is passed over
// silently, an index outside the table is reported.
void DsMapDestroy(int32_t map) { CallWith(binder::Thunk<Maps::Destroy<true>>, {MakeReal(map)}); }
void DsMapClear(int32_t map) { CallWith(binder::Thunk<Maps::Clear>, {MakeReal(map)}); }
void DsMapAddInt(int32_t map, const char* key, int32_t value) {
  CallWith(binder::Thunk<MapAdd>, {MakeReal(map), Text(key), MakeReal(value)});
}
void DsMapAddReal(int32_t map, const char* key, double value) {
  CallWith(binder::Thunk<MapAdd>, {MakeReal(map), Text(key), MakeReal(value)});
}
// Joins the halves as high * 2^32 + low: low 5 and high 1 give 4294967301. high is widened before
// the shift, because shifting a 32-bit value by 32 is undefined.
void DsMapAddInt64(int32_t map, const char* key, uint32_t low, uint32_t high) {
  CallWith(binder::Thunk<MapAdd>,
           {MakeReal(map), Text(key), MakeInt64(static_cast<int64_t>((uint64_t{high} << 32) | low))});
}
void DsMapAddString(int32_t map, const char* key, const char* text) {
  CallWith(binder::Thunk<MapAdd>, {MakeReal(map), Text(key), Text(text)});
}
void DsMapAddList(int32_t map, const char* key, int32_t list) {
  // The list must already exist, or MapNested reports an error and adds nothing. Once added it is
  // marked, so clearing or destroying the map destroys it as well.
  CallWith(binder::Thunk<MapNested<false, false>>, {MakeReal(map), Text(key), MakeReal(list)});
}
bool DsMapAddReal_Direct(int32_t map, const char* key, double value) {
  // The direct forms skip the thunk: a missing map answers false without a message, and the caller
  // learns whether the pair was added.
  CDS_Map* m = DsMaps().Get(map);
  return m && m->AddText(key, value, nullptr);
}
bool DsMapAddString_Direct(int32_t map, const char* key, const char* text) {
  CDS_Map* m = DsMaps().Get(map);
  if (!m) return false;
  RValue k = Text(key), v = Text(text);
  // The map stores copies of its own, so both temporaries are still released below, whether or not
  // the pair was added.
  bool added = m->Add(&k, &v);
  RValue_Release(&k);
  RValue_Release(&v);
  return added;
}

int32_t DsListCreate() { return DsListNewSlot(new CDS_List); }
void DsListClear(int32_t list) { CallWith(binder::Thunk<Lists::Clear>, {MakeReal(list)}); }
void DsListAddInt64(int32_t list, uint32_t low, uint32_t high) {
  if (CDS_List* l = ListKind::Find(list)) {
    RValue v = MakeInt64(static_cast<int64_t>((uint64_t{high} << 32) | low));
    l->Add(&v);
  }
}
void DsListAddMap(int32_t list, int32_t map) {
  CDS_List* l = ListKind::Find(list);
  if (!l) return;
  RValue v = MakeReal(map);
  l->Add(&v);
  // Add appends, so the new entry is the last one: position 3 in a list that held three. The mark
  // makes the list destroy the map when it is cleared or destroyed. The map index is not checked
  // here, so the caller must pass an existing map.
  l->Mark(l->Size() - 1, DS_MARK_MAP, nullptr);
}

int32_t DsQueueCreate() { return DsGetQueueTable().Insert(new CDS_Queue); }

void DsQueueEnqueueValues(int32_t queue, int n, ...) {
  // A negative index counts as no queue and is passed over silently, here and in the three
  // functions below. An index from 0 up that names no queue is reported.
  if (queue < 0) return;
  va_list ap;
  va_start(ap, n);
  for (int i = 0; i < n; ++i) {
    // Both halves of a pair are read in every round, though only one is used; skipping one would
    // put the following reads out of step. As above, the real must be passed as a double.
    double real = va_arg(ap, double);
    void* pointer = va_arg(ap, void*);
    RValue v = pointer ? MakePtr(pointer) : MakeReal(real);
    // once per pair, as a script's enqueue would
    if (CDS_Queue* q = QueueKind::Find(queue)) q->Enqueue(&v);
  }
  va_end(ap);
}

// out must hold a valid value at the call, because it is copied over or released. For a negative
// or unknown index it stays as it was, so a caller cannot take undefined for granted there.
void DsQueueDequeue(int32_t queue, RValue* out) {
  if (queue < 0) return;
  CDS_Queue* q = QueueKind::Find(queue);
  if (!q) return;
  // An empty queue gives undefined, as ds_queue_dequeue does.
  RValue* v = q->Dequeue();
  if (v) {
    // The slot still belongs to the queue, so its value is copied out before the queue is used
    // again.
    RValue_Copy(out, v);
  } else {
    RValue_Release(out);
  }
}

int32_t DsQueueSize(int32_t queue) {
  if (queue < 0) return 0;
  CDS_Queue* q = QueueKind::Find(queue);
  // An empty queue and a missing one both answer 0; only the missing one is reported.
  return q ? q->Size() : 0;
}

void DsQueueClear(int32_t queue) {
  if (queue < 0) return;
  if (CDS_Queue* q = QueueKind::Find(queue)) q->Clear();
}
