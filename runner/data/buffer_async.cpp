// Asynchronous buffer saves and loads: calls collect entries (inside a group
// or one at a time), and a request performs them all in the frame's
// asynchronous stage, then reports event 72 with {"id", "status", "error"}.
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/function_table.h"
#include "runner/core/console.h"
#include "runner/core/hook_audit.h"
#include "runner/core/memory.h"
#include "runner/data/buffer.h"
#include "runner/data/buffer_builtins.h"
#include "runner/data/data_files.h"
#include "runner/data/data_hooks.h"
#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/data/data_lifetime.h"

namespace {

constexpr int32_t kAsyncSubtype = 72;

class AsyncSaveLoadRequest : public DataAsyncRequest {
 public:
  AsyncSaveLoadRequest(bool save, EntryList entries, std::string group)
      : m_save(save), m_entries(std::move(entries)), m_group(std::move(group)) {}

  void Step() override {
    if (m_done) return;
    for (const AsyncEntry& e : m_entries) {
      if (!(m_save ? SaveOne(e) : LoadOne(e))) m_status = 0;
    }
    m_done = true;
  }

  int32_t Result(int32_t* mapIndex) override {
    *mapIndex = CreateDsMap(3, "id", static_cast<double>(id), static_cast<const char*>(nullptr), "status",
                            static_cast<double>(m_status), static_cast<const char*>(nullptr), "error", 0.0,
                            static_cast<const char*>(nullptr));
    return kAsyncSubtype;
  }

 private:
  bool SaveOne(const AsyncEntry& e) const {
    std::string path = m_group + "/" + e.name;
    return Data_WriteFile(path.c_str(), e.data.data(), static_cast<int32_t>(e.data.size()));
  }

  static uint8_t* ReadEither(const std::string& path, int32_t* size) {
    if (Data_SaveFileExists(path.c_str())) return Data_ReadSaveFile(path.c_str(), size);
    return Data_ReadBundleFile(path.c_str(), size);
  }

  bool LoadOne(const AsyncEntry& e) const {
    // A buffer deleted since the call (its index possibly reused) is not filled.
    IBuffer* b = Buffer_Lookup(e.buffer);
    if (!b || b->Serial() != e.serial) return false;
    int32_t size = 0;
    uint8_t* bytes = ReadEither(m_group + "/" + e.name, &size);
    if (!bytes) bytes = ReadEither(e.name, &size);
    if (!bytes) return false;
    CopyMemoryToBuffer(b, bytes, size, 0, e.size, e.offset, true, false, false);
    KW_FREE(bytes);
    return true;
  }

  bool m_save;
  EntryList m_entries;
  std::string m_group;
  int32_t m_status = 1;
  bool m_done = false;
};

int32_t StartGroup(bool save, EntryList& list, const std::string& group) {
  auto* request = new AsyncSaveLoadRequest(save, std::move(list), group);
  list.clear();
  return Data_PostAsync(request);
}

void SetReal(RValue* result, double d) {
  RValue_Release(result);
  *result = MakeReal(d);
}

}  // namespace

RUNNER_HOOK_SETTER(Data_SetAsyncPoster)
void Data_SetAsyncPoster(DataAsyncPostFn fn) {
  RUNNER_HOOK_INSTALLED(Data_SetAsyncPoster);
  g_DataProcess.asyncPoster = fn;
}

int32_t Data_PostAsync(DataAsyncRequest* request) {
  if (g_DataProcess.asyncPoster) {
    request->id = g_DataProcess.asyncPoster(request);
    return request->id;
  }
  request->id = g_DataGame.nextAsyncId++;
  g_DataGame.asyncWaiting.emplace_back(request);
  return request->id;
}

void Data_RunAsyncRequests(void (*dispatch)(int32_t mapIndex, int32_t subtype)) {
  std::deque<std::unique_ptr<DataAsyncRequest>>& waiting = g_DataGame.asyncWaiting;
  while (!waiting.empty()) {
    std::unique_ptr<DataAsyncRequest> request = std::move(waiting.front());
    waiting.pop_front();
    request->Step();
    int32_t map = -1;
    int32_t subtype = request->Result(&map);
    if (dispatch) dispatch(map, subtype);
    if (DsGetMap(map)) DsMaps().Destroy(map);
  }
}

const BufferGroupOptions& Buffer_GroupOptions() { return g_DataProcess.groupOptions; }

void Buffer_ResetAsyncGroups() {
  g_DataGame.asyncGroup = GroupState();
  g_DataGame.asyncWaiting.clear();
}

double Buffer_SaveAsync(int32_t index, const char* name, int32_t offset, int32_t size) {
  GroupState& st = g_DataGame.asyncGroup;
  if (!st.pendingLoads.empty()) {
    VXError("mixing async save and loads in the same group");
    return -1;
  }
  IBuffer* b = Buffer_Find(index);
  if (!b) return -1;
  // The bytes are taken now; a range outside the buffer is refused.
  if (offset < 0 || size < 0 || offset > b->GetSize() || size > b->GetSize() - offset) {
    Data_ReportError("Illegal Buffer Range");
    return -1;
  }
  AsyncEntry e;
  e.name = name ? name : "";
  e.data.assign(b->GetData() + offset, b->GetData() + offset + size);
  e.size = size;
  e.offset = offset;
  st.pendingSaves.push_front(std::move(e));
  return st.open ? -1 : StartGroup(true, st.pendingSaves, "default");
}

double Buffer_LoadAsync(int32_t index, const char* name, int32_t offset, int32_t size) {
  GroupState& st = g_DataGame.asyncGroup;
  if (!st.pendingSaves.empty()) {
    VXError("mixing async save and loads in the same group");
    return -1;
  }
  IBuffer* b = Buffer_Find(index);
  if (!b) return -1;
  if (offset < 0) {
    Data_ReportError("Illegal Buffer Range");
    return -1;
  }
  AsyncEntry e;
  e.name = name ? name : "";
  e.buffer = index;
  e.serial = b->Serial();
  e.size = size;
  e.offset = offset;
  st.pendingLoads.push_front(std::move(e));
  return st.open ? -1 : StartGroup(false, st.pendingLoads, "default");
}

void Buffer_AsyncGroupBegin(const char* name) {
  GroupState& st = g_DataGame.asyncGroup;
  if (st.open) {
    VXError("only one buffer group at a time");
    return;
  }
  std::string group = name ? name : "";
  // Any other name opens the group, an empty one or ".." too: the files'
  // paths are checked where they are read and written, so a group folder
  // that would lie outside the save area only makes its files fail.
  if (group.find_first_of(" \t\r\n\\/") != std::string::npos) {
    VXError("Group name should not contain whitespace or slash characters.");
    return;
  }
  st.name = group;
  st.open = true;
}

double Buffer_AsyncGroupEnd() {
  GroupState& st = g_DataGame.asyncGroup;
  if (!st.open) {
    VXError("no matching buffer_group_begin");
    return -1;
  }
  double id = -1;
  if (!st.pendingLoads.empty()) {
    id = StartGroup(false, st.pendingLoads, st.name);
  } else if (!st.pendingSaves.empty()) {
    id = StartGroup(true, st.pendingSaves, st.name);
  } else {
    VXError("no content in group to save");
  }
  st.open = false;
  st.name.clear();
  return id;
}

BUILTIN_ROUTINE(F_BufferAsyncGroupOption) {
  SetReal(result, 0);
  if (args[0].Kind() != KIND_STRING) return;
  BufferGroupOptions& o = g_DataProcess.groupOptions;
  const char* option = RValue_GetText(&args[0]);
  if (!option) return;
  const char* text = args[1].Kind() == KIND_STRING ? RValue_GetText(&args[1]) : nullptr;
  if (std::strcmp(option, "subtitle") == 0) {
    o.subtitle = text ? text : "";
    SetReal(result, 1);
  } else if (std::strcmp(option, "slottitle") == 0) {
    o.slotTitle = text ? text : "";
    SetReal(result, 1);
  } else if (std::strcmp(option, "showdialog") == 0) {
    o.showDialog = VXGetReal(args, 1) > 0;
    SetReal(result, 1);
  } else if (std::strcmp(option, "temprloc") == 0) {
    // A script does not widen where the file functions may write: a folder
    // of its choosing (even "/") would open the whole tree below it to every
    // file built-in, so the save area and the game's folder stay the only
    // places files go.
  } else if (std::strcmp(option, "savepadindex") == 0) {
    o.padIndex = VXGetInt32(args, 1);
  } else if (std::strcmp(option, "saveslotsize") == 0) {
    o.slotSize = VXGetInt32(args, 1);
  } else {
    g_Console.debug->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
  }
}
