/*
 * Saves the running game to a buffer or file and loads it back, as four blocks in a fixed order:
 * the run's globals, the global variables, the rooms and the virtual buttons. A load request only
 * queues a buffer; GameLoad_ProcessQueued does the work when it is called later. It first reads
 * the whole save through the Check functions, then returns to the start and reads it again to
 * apply it. A change to what one block writes must be matched in both its check and its apply
 * step.
 */
#include "runner/world/game_save.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "runner/core/builtin_vars.h"
#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/core/value_serialise.h"
#include "runner/core/variables.h"
#include "runner/core/variables_serialise.h"
#include "runner/data/buffer.h"
#include "runner/shell/error_report.h"
#include "runner/files/paths.h"
#include "runner/input/io.h"
#include "runner/shell/run_state.h"
#include "runner/world/draw_services.h"
#include "runner/world/frame.h"
#include "runner/world/game.h"
#include "runner/world/instance_serialise.h"
#include "runner/world/layers.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/room_serialise.h"
#include "runner/world/world_lifetime.h"

namespace {

using InstanceSerial::Reader;
using InstanceSerial::S32;
using Stream = BufferValueStream;

constexpr int kTypeF64 = 9;
constexpr int kTypeS16 = 4;
constexpr int32_t kGrowBuffer = 1;
constexpr int32_t kFileBufferSize = 131072;

// ---- block 1: the run's global values ----

struct Globals {
  // Holds block 1 between reading and applying, so that GameLoad_Check can read it without
  // touching the run.
  int32_t format = 0, gameId = 0, room = -1, newRoom = -1, transitionKind = 0;
  int32_t score = 0, lives = 0, cursorSprite = -1, frameCounter = 0;
  bool showScore = false, captionsSet = false, showLives = false, showHealth = false, drawEvents = true;
  std::string captionScore, captionLives, captionHealth;
  double health = 0;
};

// A missing caption is written as an empty string, so the reader finds a string in each caption's
// place.
const char* CaptionText(const RefString* s) { return s && s->text ? s->text : ""; }

void WriteGlobals(Stream& b) {
  const ScoreState& st = BuiltinVar_Score();
  const BuiltinVarHooks& hooks = BuiltinVar_Hooks();
  // The format number comes first so that ReadGlobals can refuse a different layout before it
  // reads further. The fields after it carry no names: their order here is the order ReadGlobals
  // expects.
  S32(b, kSaveFormat);
  // The saved field is signed: it keeps the id's 32 bits.
  S32(b, static_cast<int32_t>(BuiltinVar_GameId()));
  S32(b, g_WorldGame.roomIndex);
  S32(b, g_Run.newRoom);
  S32(b, BuiltinVar_TransitionKind());
  S32(b, st.score);
  S32(b, st.showScore);
  S32(b, st.scoreCaptionChanged);
  b.WriteString(CaptionText(st.captionScore));
  S32(b, st.lives);
  S32(b, st.showLives);
  b.WriteString(CaptionText(st.captionLives));
  double health = st.health;
  b.Write(kTypeF64, &health);
  S32(b, st.showHealth);
  b.WriteString(CaptionText(st.captionHealth));
  // Without a hook the save holds -1 for the cursor sprite. ApplyGlobals makes the same test
  // before it sets one.
  S32(b, hooks.cursorSprite ? hooks.cursorSprite() : -1);
  // The frames completed since the game started, which pick the cursor
  // sprite's frame.
  S32(b, g_WorldGame.frame.frameCounter);
  S32(b, g_WorldGame.frame.drawEventsEnabled);
}

bool ReadText(Stream& b, std::string& out) {
  char* text = b.ReadString();
  // A null string means the read failed, and out is left as it was. Otherwise the text belongs to
  // this function, which frees it once it is copied.
  if (!text) return false;
  out = text;
  MemoryManager::Free(text);
  return true;
}

bool ReadGlobals(Stream& b, Globals& g, const char** error) {
  Reader<Stream> r{b};
  g.format = r.S32();
  // The comma form sets the message and then returns false. The fields below are read in groups
  // with one test of ok after each, ahead of the captions, which report failure by their own
  // result.
  if (!r.ok) return *error = "the saved game is truncated", false;
  if (g.format != kSaveFormat) return *error = "the saved game has another format number", false;
  g.gameId = r.S32();
  g.room = r.S32();
  g.newRoom = r.S32();
  g.transitionKind = r.S32();
  g.score = r.S32();
  g.showScore = r.Bool();
  g.captionsSet = r.Bool();
  if (!r.ok || !ReadText(b, g.captionScore)) return *error = "the saved game is truncated", false;
  g.lives = r.S32();
  g.showLives = r.Bool();
  if (!r.ok || !ReadText(b, g.captionLives)) return *error = "the saved game is truncated", false;
  g.health = r.Raw(kTypeF64);
  g.showHealth = r.Bool();
  if (!r.ok || !ReadText(b, g.captionHealth)) return *error = "the saved game is truncated", false;
  g.cursorSprite = r.S32();
  g.frameCounter = r.S32();
  g.drawEvents = r.Bool();
  if (!r.ok) return *error = "the saved game is truncated", false;
  // A pending change must be one the frame can act on: none, end, restart,
  // quit, or a room the game has (never another queued load).
  const bool code = g.newRoom == -1 || g.newRoom == -100 || g.newRoom == -200 || g.newRoom == -400;
  // A room number passes only when the game has that room's data; a negative number outside the
  // listed codes, such as -5, is refused.
  if (!code && !(g.newRoom >= 0 && Room_Data(g.newRoom))) {
    return *error = "the saved game's pending room change is out of range", false;
  }
  return true;
}

void ReplaceCaption(RefString*& slot, const std::string& text) {
  if (slot) RefString_Release(slot);
  RValue v = MakeUndefined();
  RValue_InitString(&v, text.c_str());
  // The slot takes over the reference that RValue_InitString made, so v is not released here. The
  // old string was released above, or each load would leak it.
  slot = v.str;
}

// game_id and transition_kind are read but not applied: the id is the
// running package's own (a saved game never changes which game this is), and
// transition_kind is always 0 in this runner (its setter keeps it there), so a
// saved value could only put it where nothing else can. The frame counter
// is restored; the counter of event passes, which stamps instances, is not
// saved and never goes back.
void ApplyGlobals(const Globals& g) {
  ScoreState& st = BuiltinVar_Score();
  g_Run.newRoom = g.newRoom;
  st.score = g.score;
  st.showScore = g.showScore;
  st.scoreCaptionChanged = g.captionsSet;
  ReplaceCaption(st.captionScore, g.captionScore);
  st.lives = g.lives;
  st.showLives = g.showLives;
  ReplaceCaption(st.captionLives, g.captionLives);
  st.health = g.health;
  st.showHealth = g.showHealth;
  ReplaceCaption(st.captionHealth, g.captionHealth);
  if (BuiltinVar_Hooks().setCursorSprite) BuiltinVar_Hooks().setCursorSprite(g.cursorSprite);
  g_WorldGame.frame.frameCounter = g.frameCounter;
  g_WorldGame.frame.drawEventsEnabled = g.drawEvents;
}

// ---- block 2 checked without applying it ----

bool CheckGlobalVariables(Stream& b, const char** error) {
  ValueSerial::ReadState st;
  int32_t count = 0;
  if (!ValueSerial::ReadS32(b, &count, st)) return *error = "the saved game is truncated", false;
  // The count must equal the running game's own, so a save from a game with more or fewer global
  // variables is refused before its values are read.
  if (count != Variable_Global_Count()) {
    VXError("Save game format has changed");
    return *error = "Save game format has changed", false;
  }
  for (int32_t i = 0; i < count; ++i) {
    RValue v = MakeUndefined();
    const bool ok = RValue_Deserialise(&v, b, error);
    // The value is released before the result is tested, so one that was only partly read is freed
    // too.
    RValue_Release(&v);
    if (!ok) return false;
  }
  int32_t flags = 0;
  // The upper limit also bounds the loop below, so a corrupt count cannot make it run on for long.
  if (!ValueSerial::ReadS32(b, &flags, st) || flags < 0 || flags > kGlobalDeclarationFlags) {
    return *error = "the saved game's global flags are corrupt", false;
  }
  for (int32_t i = 0; i < flags; ++i) {
    int32_t flag = 0;
    if (!ValueSerial::ReadS32(b, &flag, st)) return *error = "the saved game is truncated", false;
  }
  return true;
}

// ---- block 3: the rooms ----

void WriteRooms(Stream& b) {
  std::vector<CRoom*>& rooms = Room_LiveRooms();
  S32(b, static_cast<int32_t>(rooms.size()));
  S32(b, g_WorldGame.lastInstanceId);
  S32(b, g_WorldGame.lastTileId);
  for (CRoom* room : rooms) {
    // An empty slot is written as a 0 so that the rooms keep their indexes. Three slots with only
    // room 1 live are written as count 3, the two id counters, 0, 1, the room, 0.
    S32(b, room ? 1 : 0);
    if (room) Room_Serialise(room, b);
  }
}

struct RoomsHeader {
  int32_t count = 0, lastInstanceId = 0, lastTileId = 0;
};

bool ReadRoomsHeader(Stream& b, const Globals& g, RoomsHeader& h, const char** error) {
  Reader<Stream> r{b};
  h.count = r.S32();
  h.lastInstanceId = r.S32();
  h.lastTileId = r.S32();
  if (!r.ok) return *error = "the saved game is truncated", false;
  // ApplyRooms sizes the room list by this count and indexes it by g.room, so both are held to
  // their ranges here.
  if (h.count < 0 || h.count > Room_Count()) return *error = "the saved game's room count is out of range", false;
  if (g.room < 0 || g.room >= h.count) return *error = "the saved game's current room is out of range", false;
  if (h.lastInstanceId < 0 || h.lastTileId < 0) return *error = "the saved game's ids are corrupt", false;
  return true;
}

bool CheckRooms(Stream& b, const Globals& g, const char** error) {
  RoomsHeader h;
  if (!ReadRoomsHeader(b, g, h, error)) return false;
  Reader<Stream> r{b};
  bool current = false;
  std::unordered_set<int32_t> ids;  // an id names one instance in the whole game
  for (int32_t i = 0; i < h.count; ++i) {
    const bool held = r.Bool();
    if (!r.ok) return *error = "the saved game is truncated", false;
    if (!held) continue;
    if (i == g.room) current = true;
    // Each room is read into a local that ends with the loop pass. It is read with the flag false,
    // which ApplyRooms sets only for the current room.
    CRoom scratch;
    if (!Room_Deserialise(&scratch, b, false, error)) return false;
    for (const InstanceChain* list : {&scratch.active, &scratch.deactivatedList}) {
      for (const CInstance* inst = list->head; inst; inst = inst->next) {
        // The set spans the rooms and both chains, so a repeat in another room or among
        // deactivated instances is caught as well.
        if (!ids.insert(inst->id).second) return *error = "the saved game holds two instances with one id", false;
      }
    }
  }
  // The range test on g.room is not enough: its slot may be marked empty, and ApplyRooms would
  // then go on with a null current room.
  if (!current) return *error = "the saved game holds no current room", false;
  return true;
}

// Empties the running game's rooms and instances.
void ClearLiveRooms() {
  Layer_FreeRoom();
  if (g_WorldGame.room) {
    g_WorldGame.room->DeleteAllInstances();
    g_WorldGame.room->DeleteAllDeactivated();
  }
  for (int32_t i = 0; i < Object_Count(); ++i) {
    // The objects' lists hold pointers to the instances being deleted, so they are emptied too. An
    // index without an object is skipped.
    if (CObject* o = Object_Find(i)) o->ClearInstanceLists();
  }
  Instance_DeleteAll();
  for (CRoom*& room : Room_LiveRooms()) {
    Room_DeleteLive(room);
    // The slot is cleared through the reference, so the list keeps no pointer to a deleted room
    // until ApplyRooms refills it.
    room = nullptr;
  }
  g_WorldGame.room = nullptr;
}

// Reads block 3 into the running game. Only called on a saved game that
// GameLoad_Check accepted, so every read succeeds.
void ApplyRooms(Stream& b, const Globals& g) {
  RoomsHeader h;
  const char* error = nullptr;
  ReadRoomsHeader(b, g, h, &error);
  ClearLiveRooms();
  std::vector<CRoom*>& rooms = Room_LiveRooms();
  // Starts with every slot null; rooms the save does not hold stay that way.
  rooms.assign(static_cast<size_t>(h.count), nullptr);
  g_WorldGame.lastInstanceId = h.lastInstanceId;
  g_WorldGame.lastTileId = h.lastTileId;
  Reader<Stream> r{b};
  for (int32_t i = 0; i < h.count; ++i) {
    if (!r.Bool()) continue;
    auto* room = new CRoom();
    Room_Deserialise(room, b, i == g.room, &error);
    // What the saved form leaves out comes from the room's resource.
    if (const CRoom* resource = Room_Data(i)) {
      room->name = resource->name;
      room->layerDefs = resource->layerDefs;
    }
    rooms[static_cast<size_t>(i)] = room;
    // A new instance's id must be one no saved instance holds.
    for (const InstanceChain* list : {&room->active, &room->deactivatedList}) {
      for (const CInstance* inst = list->head; inst; inst = inst->next) {
        // With a saved counter of 100050 and an instance numbered 100072, the counter ends at
        // 100072.
        g_WorldGame.lastInstanceId = std::max(g_WorldGame.lastInstanceId, inst->id);
      }
    }
  }
  g_WorldGame.roomIndex = g.room;
  g_WorldGame.room = rooms[static_cast<size_t>(g.room)];
  // The layers are rebuilt for the loaded room: those of the room that was
  // running went with it, and keeping them would put the loaded instances
  // into another room's layers.
  Layer_BuildRoom(g_WorldGame.room);
  if (const auto resize = Graphics().world.resizeWindowForViews) resize();
  for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) {
    // An instance the id map already gives back is passed over, so it is not entered in the map or
    // its layer twice.
    if (Instance_Find(i->id) != i) {
      Instance_MapInsert(i);
      Layer_AddInstance(i);
    }
  }
}

// ---- block 4 checked without applying it ----

bool CheckVirtualButtons(Stream& b, const char** error) {
  Reader<Stream> r{b};
  if (r.S32() != kIOVirtualButtonsVersion) return *error = "the saved game's virtual buttons are corrupt", false;
  const int32_t count = r.S32();
  if (!r.ok || count < 0 || count > kIOVirtualButtons)
    return *error = "the saved game's virtual buttons are corrupt", false;
  for (int32_t i = 0; i < count && r.ok; ++i) {
    // Each button is two 16-bit values and ten 32-bit ones. They are read only to move past them
    // and to find a truncated save.
    r.Raw(kTypeS16);
    r.Raw(kTypeS16);
    for (int k = 0; k < 10; ++k) r.S32();
  }
  if (!r.ok) return *error = "the saved game is truncated", false;
  return true;
}

void DeleteFileBuffer() {
  // Only GameLoad_FromFile sets this id, so a buffer that a script queued itself is left to the
  // script.
  if (g_WorldGame.queuedFileBuffer >= 0) Buffer_Delete(g_WorldGame.queuedFileBuffer);
  g_WorldGame.queuedFileBuffer = -1;
}


}  // namespace

void GameSave_Write(IBuffer& buffer) {
  Stream b(buffer);
  WriteGlobals(b);
  Variable_Global_Serialise(b);
  WriteRooms(b);
  IO_SaveVirtualButtons(b);
}

bool GameSave_ToBuffer(int32_t bufferId) {
  IBuffer* buffer = Buffer_Lookup(bufferId);
  if (!buffer) return false;
  GameSave_Write(*buffer);
  return true;
}

// A save that reaches no file is shown to the player (not fatal): silently
// dropping it would let the player believe the game was saved.
bool GameSave_ToFile(const char* name) {
  if (!name || !*name) {
    Error_Show_Action("game_save: no file name given", false);
    return false;
  }
  const int32_t id = Buffer_Create(kFileBufferSize, kGrowBuffer, 1);
  IBuffer* buffer = Buffer_Lookup(id);
  if (!buffer) {
    Error_Show_Action("game_save: no buffer available", false);
    return false;
  }
  GameSave_Write(*buffer);
  // The used size is written and not the allocated one, so the file does not carry the unused end
  // of the buffer.
  const bool written = LoadSave_WriteFile(name, buffer->GetData(), static_cast<size_t>(buffer->GetUsedSize()));
  Buffer_Delete(id);
  if (!written) {
    const std::string text = std::string("game_save: could not write \"") + name + "\"";
    Error_Show_Action(text.c_str(), false);
  }
  return written;
}

bool GameLoad_Pending() { return g_WorldGame.queuedSave >= 0; }

bool GameLoad_QueueBuffer(int32_t bufferId) {
  if (g_WorldGame.queuedSave >= 0) {
    g_Console.debug->Output("WARNING: Load game being ignored due to load game already queued\n");
    return false;
  }
  // The buffer is looked up now to give the script an honest answer, and again in
  // GameLoad_ProcessQueued, as it may be deleted in between.
  if (!Buffer_Lookup(bufferId)) {
    g_Console.debug->Output("WARNING: No buffer available for %d\n", bufferId);
    return false;
  }
  g_WorldGame.queuedSave = bufferId;
  return true;
}

bool GameLoad_FromFile(const char* name) {
  if (!name) {
    g_Console.debug->Output("WARNING: Game load failed, null filename passed\n");
    return false;
  }
  g_WorldGame.loadFileName = name;
  std::vector<uint8_t> bytes;
  // A file in the save area wins over one of the same name in the bundle. The bundle is also tried
  // when the save file exists but cannot be read.
  const bool found = (LoadSave_SaveFileExists(name) && LoadSave_ReadSaveFile(name, bytes)) ||
                     (LoadSave_BundleFileExists(name) && LoadSave_ReadBundleFile(name, bytes));
  // The size is passed on as an int32, so larger files are refused before the casts.
  if (!found || bytes.size() > 0x7FFFFFFF) {
    g_Console.debug->Output("WARNING: Game load failed, %s not found\n", name);
    return false;
  }
  const int32_t id = Buffer_Create(static_cast<int32_t>(bytes.size()), kGrowBuffer, 1);
  IBuffer* buffer = Buffer_Lookup(id);
  if (!buffer) return false;
  buffer->WriteBytes(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
  // Writing moved the cursor to the end, and the load starts from wherever the cursor stands.
  buffer->Seek(BUFFER_SEEK_START, 0);
  if (!GameLoad_QueueBuffer(id)) {
    // When the queue refuses the buffer, nothing else knows its id, so it is deleted here. Once
    // queued, it is kept in queuedFileBuffer for DeleteFileBuffer.
    Buffer_Delete(id);
    return false;
  }
  g_WorldGame.queuedFileBuffer = id;
  return true;
}

bool GameLoad_Check(IBuffer& buffer, const char** error) {
  Stream b(buffer);
  Globals g;
  // Each check starts where the one before it stopped, so the order is fixed and the first failure
  // ends the chain. The cursor is left moved, and the caller must seek back.
  return ReadGlobals(b, g, error) && CheckGlobalVariables(b, error) && CheckRooms(b, g, error) &&
         CheckVirtualButtons(b, error);
}

bool GameLoad_ProcessQueued() {
  if (g_WorldGame.queuedSave < 0) return false;
  const int32_t id = g_WorldGame.queuedSave;
  // The request is cleared before the load is tried, so a bad save is not tried again on the next
  // call.
  g_WorldGame.queuedSave = -1;
  IBuffer* buffer = Buffer_Lookup(id);
  bool loaded = false;
  if (buffer) {
    // The save may begin partway through a buffer, so the second reading returns to this position
    // and not to 0.
    const int32_t start = buffer->GetCursor();
    // Stands as the message if a check fails without setting one of its own.
    const char* error = "the saved game is corrupt";
    if (GameLoad_Check(*buffer, &error)) {
      buffer->Seek(BUFFER_SEEK_START, start);
      Stream b(*buffer);
      Globals g;
      ReadGlobals(b, g, &error);
      ApplyGlobals(g);
      Variable_Global_Deserialise(b);
      ApplyRooms(b, g);
      IO_LoadVirtualButtons(b);
      loaded = true;
    } else {
      g_Console.debug->Output("WARNING: Game load failed, %s\n", error);
    }
  }
  // Reached after a success, a refused save and a missing buffer alike, so a buffer made for a
  // file does not outlive its one attempt.
  DeleteFileBuffer();
  return loaded;
}
