#include "runner/data/ds_secure.h"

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

std::string ReadIdFile(const char* path) {
  std::ifstream in(path);
  std::string id;
  std::getline(in, id);
  while (!id.empty() && (id.back() == '\r' || id.back() == ' ')) id.pop_back();
  return id;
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
  // The members are made as json_decode makes them.
  return JSON_ObjectTextToMap(std::string(text, length), map);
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
