#include <cmath>

#include "runner/data/ds.h"
#include "runner/data/data_lifetime.h"

double DS_GetPrecision() { return g_DataGame.precision; }
void DS_SetPrecision(double p) { g_DataGame.precision = std::fabs(p); }

int DsCompare(const RValue* a, const RValue* b) { return VXCompareVal(a, b, g_DataGame.precision); }

DsSlotTable<CDS_Stack>& DsGetStackTable() { return g_DataGame.stacks; }
DsSlotTable<CDS_Queue>& DsGetQueueTable() { return g_DataGame.queues; }
DsSlotTable<CDS_List>& DsLists() { return g_DataGame.lists; }
DsSlotTable<CDS_Map>& DsMaps() { return g_DataGame.maps; }
DsSlotTable<CDS_Priority>& DsGetPriorityTable() { return g_DataGame.priorities; }
DsSlotTable<CDS_Grid>& DsGetGridTable() { return g_DataGame.grids; }

void Ds_DestroyAll() {
  DsGetStackTable().DestroyAll();
  DsGetQueueTable().DestroyAll();
  DsLists().DestroyAll();
  DsMaps().DestroyAll();
  DsGetPriorityTable().DestroyAll();
  DsGetGridTable().DestroyAll();
}

void DsDestroyMarked(uint32_t kindWord, double index) {
  if ((kindWord & 0xFFFFu) != 0 || (kindWord & DS_MARKS) == 0) return;
  if (!(index > -2147483649.0 && index < 2147483648.0)) return;  // names no slot (NaN too)
  int32_t i = static_cast<int32_t>(index);                       // truncation toward zero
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
    case DS_KIND_STACK: return DsGetStackTable().Get(index) != nullptr;
    case DS_KIND_QUEUE: return DsGetQueueTable().Get(index) != nullptr;
    case DS_KIND_GRID: return DsGetGridTable().Get(index) != nullptr;
    case DS_KIND_PRIORITY: return DsGetPriorityTable().Get(index) != nullptr;
    default: return false;
  }
}
