// The data library's state by lifetime, inside the library: what one game
// keeps (DataGame: the buffers, the data structures, their comparison
// precision and the asynchronous saves and loads; started afresh by
// Data_ResetGame in data.cpp when a run ends) and what the process
// keeps (DataProcess: the buffers' serial numbers, the argument-checking
// form of the grid accessors, the save groups' stored options and the
// routines the program or a test put in).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/id_pool.h"
#include "runner/data/buffer.h"
#include "runner/data/buffer_builtins.h"
#include "runner/data/data_hooks.h"
#include "runner/data/ds.h"
#include "runner/data/ds_secure.h"

// ---- the asynchronous saves and loads (buffer_async.cpp) ----

struct AsyncEntry {
  std::string name;
  std::vector<uint8_t> data;  // saves: the bytes, taken at the call
  int32_t buffer = -1;        // loads: the buffer index (looked up when the load runs)
  uint64_t serial = 0;        // and which buffer it named at the call
  int32_t size = 0;
  int32_t offset = 0;
};

// Newest entry first, as the calls put them at the head of their list.
using EntryList = std::deque<AsyncEntry>;

struct GroupState {
  EntryList pendingSaves, pendingLoads;
  bool open = false;
  std::string name;
};

// ---- by lifetime ----

struct DataGame {
  DataGame() = default;
  DataGame(const DataGame&) = delete;
  DataGame& operator=(const DataGame&) = delete;

  // The buffer ids: 32 slots at first, doubling when full.
  IdPool<IBuffer, id_pool::Doubling<32>> buffers;
  // The data structures by kind, and the precision their comparisons use.
  DsSlotTable<CDS_Stack> stacks;
  DsSlotTable<CDS_Queue> queues;
  DsSlotTable<CDS_List> lists;
  DsSlotTable<CDS_Map> maps;
  DsSlotTable<CDS_Priority> priorities;
  DsSlotTable<CDS_Grid> grids;
  double precision = 1e-08;
  // The group being gathered, and the requests waiting for the frame's
  // asynchronous stage when no poster is installed (with their ids).
  GroupState asyncGroup;
  std::deque<std::unique_ptr<DataAsyncRequest>> asyncWaiting;
  int32_t nextAsyncId = 0;
};

struct DataProcess {
  // The last buffer serial handed out: a serial names one buffer for the
  // life of the process.
  uint64_t lastBufferSerial = 0;
  // The grid accessors' checking form (the argument-checking switch).
  bool gridChecked = true;
  // The request list buffer saves and loads go on, the error reporter, the
  // random source, the machine id source and the secure maps' binding; each
  // null (or default) takes the library's own.
  DataAsyncPostFn asyncPoster = nullptr;
  DataErrorFn reportError = nullptr;
  DataRandomFn randomInt = nullptr;
  MachineIdFn machineId = nullptr;
  DsSecureMapBinding secureBinding;
  // What buffer_async_group_option stored; kept across games.
  BufferGroupOptions groupOptions;
};

extern DataGame g_DataGame;
extern DataProcess g_DataProcess;
