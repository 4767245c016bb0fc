#include "runner/data/ds_secure.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/digest.h"
#include "runner/core/memory.h"
#include "runner/data/data_files.h"
#include "runner/data/ds.h"
#include "runner/data/json.h"
#include "runner/data/data_lifetime.h"

namespace {

constexpr size_t kTagLength = 80;
// Nested objects and arrays deeper than this are read as undefined.
constexpr int kMaxJsonDepth = 64;

std::string ReadIdFile(const char* path) {
  std::ifstream in(path);
  std::string id;
  std::getline(in, id);
  while (!id.empty() && (id.back() == '\r' || id.back() == ' ')) id.pop_back();
  return id;
}

void JsonToValue(json_object* j, RValue* out, int depth);

void FillMap(CDS_Map& map, json_object* obj, int depth) {
  json_object_object_foreach(obj, key, member) {
    RValue k = MakeUndefined(), v = MakeUndefined();
    RValue_SetString(&k, key);
    JsonToValue(member, &v, depth + 1);
    map.Add(&k, &v);
    RValue_Release(&k);
    RValue_Release(&v);
  }
}

void JsonToValue(json_object* j, RValue* out, int depth) {
  switch (json_object_get_type(j)) {
    case json_type_boolean: *out = MakeReal(json_object_get_boolean(j) ? 1 : 0); return;
    case json_type_double:
    case json_type_int: *out = MakeReal(json_object_get_double(j)); return;
    case json_type_string:
      RValue_SetStringLen(out, json_object_get_string(j), static_cast<uint32_t>(json_object_get_string_len(j)));
      return;
    case json_type_object: {
      if (depth > kMaxJsonDepth) break;
      auto* map = new CDS_Map;
      FillMap(*map, j, depth);
      *out = MakeReal(DsMapNewSlot(map));
      out->kind = DS_MARK_MAP;
      return;
    }
    case json_type_array: {
      if (depth > kMaxJsonDepth) break;
      auto* list = new CDS_List;
      size_t n = json_object_array_length(j);
      for (size_t i = 0; i < n; ++i) {
        RValue v = MakeUndefined();
        JsonToValue(json_object_array_get_idx(j, i), &v, depth + 1);
        list->Add(&v);
        RValue_Release(&v);
      }
      *out = MakeReal(DsListNewSlot(list));
      out->kind = DS_MARK_LIST;
      return;
    }
    default: break;
  }
  *out = MakeUndefined();
}

void AppendDigestWords(std::string& out, const SHA1Context& a, const SHA1Context& b) {
  char piece[9];
  for (int i = 0; i < 5; ++i) {
    std::snprintf(piece, sizeof piece, "%08x", a.intermediateHash[i]);
    out += piece;
    std::snprintf(piece, sizeof piece, "%08x", b.intermediateHash[i]);
    out += piece;
  }
}

}  // namespace

void DsSecureMap_SetBinding(const DsSecureMapBinding& binding) { g_DataProcess.secureBinding = binding; }
void DsSecureMap_SetMachineIdSource(MachineIdFn fn) { g_DataProcess.machineId = fn; }

std::string OS_GetMachineId() {
  std::string id = g_DataProcess.machineId ? g_DataProcess.machineId() : ReadIdFile("/etc/machine-id");
  if (id.empty() && !g_DataProcess.machineId) id = ReadIdFile("/var/lib/dbus/machine-id");
  return id.empty() ? "NOT SUPPORTED" : id;
}

std::string DsSecureMapTag() {
  std::string id = OS_GetMachineId();
  const size_t n = id.size();  // never 0
  // The insertion position comes from an id byte taken unsigned, so every
  // byte value gives a position inside the id.
  auto selector = static_cast<uint8_t>(id[static_cast<size_t>(g_DataProcess.secureBinding.index) % n]);
  size_t p = selector % n;
  int mixed = static_cast<int8_t>(id[p]) ^
              (p % 2 ? g_DataProcess.secureBinding.oddConstant : g_DataProcess.secureBinding.evenConstant);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", mixed);
  std::string m = id.substr(0, p) + digits + id.substr(p);
  SHA1Context a, b;
  SHA1Reset(&a);
  SHA1Input(&a, reinterpret_cast<const uint8_t*>(m.c_str()), m.size() + 1);
  SHA1Result(&a);
  SHA1Reset(&b);
  SHA1Input(&b, reinterpret_cast<const uint8_t*>(digits), std::strlen(digits) + 1);
  SHA1Result(&b);
  std::string tag;
  AppendDigestWords(tag, a, b);
  return tag;
}

bool DsSecureMapCheckTag(const char* first80) {
  std::string tag = DsSecureMapTag();
  return std::memcmp(tag.data(), first80, kTagLength) == 0;
}

int32_t DsJsonToMap(const char* text, size_t length, int32_t map) {
  json_tokener* tok = json_tokener_new();
  json_object* obj = json_tokener_parse_ex(tok, text, static_cast<int>(length));
  bool complete = json_tokener_get_error(tok) == json_tokener_success;
  json_tokener_free(tok);
  int32_t result = -1;
  if (complete && obj && json_object_get_type(obj) == json_type_object) {
    if (map == -1) {
      auto* m = new CDS_Map;
      FillMap(*m, obj, 0);
      result = DsMapNewSlot(m);
    } else if (CDS_Map* m = DsMaps().Get(map)) {
      FillMap(*m, obj, 0);
    }
  }
  json_object_put(obj);
  return result;
}

void F_DsMapSecureSave(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  *result = MakeReal(0);
  int32_t map = VXGetInt32(args, 0);
  const char* name = VXGetString(args, 1);
  // The map's text as json_encode writes it; the empty object for no map.
  std::string json;
  if (!JSON_EncodeMapToText(map, &json)) json = "{ }";
  std::string file = DsSecureMapTag();
  std::vector<char> base64(Base64_EncodedLength(json.size()) + 1);
  Base64_Encode(json.data(), json.size(), base64.data(), base64.size());
  file += base64.data();
  // A written file answers 0. One that could not be written (a refused name,
  // a full disk) answers -1: answering 0 there too would report a lost save as
  // a stored one.
  if (!Data_WriteFile(name, file.data(), static_cast<int32_t>(file.size()))) *result = MakeReal(-1);
}

void F_DsMapSecureLoad(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  *result = MakeReal(-1);
  const char* name = VXGetString(args, 0);
  int32_t size = 0;
  uint8_t* bytes = Data_ReadSaveFile(name, &size);
  if (!bytes) return;
  if (static_cast<size_t>(size) >= kTagLength && DsSecureMapCheckTag(reinterpret_cast<const char*>(bytes))) {
    std::string text(reinterpret_cast<const char*>(bytes) + kTagLength, static_cast<size_t>(size) - kTagLength);
    std::vector<uint8_t> decoded(text.size() * 3 / 4 + 4);
    size_t n = Base64_Decode(text.c_str(), decoded.size(), decoded.data(), false);
    *result = MakeReal(DsJsonToMap(reinterpret_cast<const char*>(decoded.data()), n, -1));
  }
  KW_FREE(bytes);
}
