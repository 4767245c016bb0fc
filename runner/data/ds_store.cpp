#include <cmath>

#include "runner/data/ds.h"

namespace {

double g_precision = 1e-08;

}  // namespace

double DS_GetPrecision() { return g_precision; }
void DS_SetPrecision(double p) { g_precision = std::fabs(p); }

int DsCompare(const RValue* a, const RValue* b) { return VXCompareVal(a, b, g_precision); }

DsSlotTable<CDS_Stack>& DsStacks() {
  static DsSlotTable<CDS_Stack> table;
  return table;
}
DsSlotTable<CDS_Queue>& DsQueues() {
  static DsSlotTable<CDS_Queue> table;
  return table;
}
DsSlotTable<CDS_List>& DsLists() {
  static DsSlotTable<CDS_List> table;
  return table;
}
DsSlotTable<CDS_Map>& DsMaps() {
  static DsSlotTable<CDS_Map> table;
  return table;
}
DsSlotTable<CDS_Priority>& DsPriorities() {
  static DsSlotTable<CDS_Priority> table;
  return table;
}
DsSlotTable<CDS_Grid>& DsGrids() {
  static DsSlotTable<CDS_Grid> table;
  return table;
}

void Ds_DestroyAll() {
  DsStacks().DestroyAll();
  DsQueues().DestroyAll();
  DsLists().DestroyAll();
  DsMaps().DestroyAll();
  DsPriorities().DestroyAll();
  DsGrids().DestroyAll();
}

void DsDestroyMarked(uint32_t kindWord, double index) {
  if ((kindWord & 0xFFFFu) != 0 || (kindWord & DS_MARKS) == 0) return;
  if (!(index > -2147483649.0 && index < 2147483648.0)) return;  // names no slot (NaN too)
  int32_t i = static_cast<int32_t>(index);  // truncation toward zero
  if (kindWord & DS_MARK_MAP) {
    CDS_Map* map = DsMaps().Get(i);
    if (map && !map->Clearing()) DsMaps().Destroy(i);
  } else {
    CDS_List* list = DsLists().Get(i);
    if (list && !list->Clearing()) DsLists().Destroy(i);
  }
}

int32_t DsListNewSlot(CDS_List* list) { return DsLists().Insert(list); }
int32_t DsMapNewSlot(CDS_Map* map) { return DsMaps().Insert(map); }

CDS_Map* DsGetMap(int32_t index) { return DsMaps().Get(index); }

bool Ds_Exists(int32_t index, int32_t kind) {
  switch (kind) {
    case DS_KIND_MAP: return DsMaps().Get(index) != nullptr;
    case DS_KIND_LIST: return DsLists().Get(index) != nullptr;
    case DS_KIND_STACK: return DsStacks().Get(index) != nullptr;
    case DS_KIND_QUEUE: return DsQueues().Get(index) != nullptr;
    case DS_KIND_GRID: return DsGrids().Get(index) != nullptr;
    case DS_KIND_PRIORITY: return DsPriorities().Get(index) != nullptr;
    default: return false;
  }
}
