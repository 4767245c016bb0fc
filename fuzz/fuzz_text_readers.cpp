// Feeds arbitrary bytes to the readers of text and small binary files: the
// first byte picks the reader, the rest is the file.
//   0 json_decode: what it reads, json_encode writes and json_decode reads back
//   1 INI text: once written, what is read and written again gives the same
//     text (every second write, as a write-back reverses the order)
//   2 the high-score file: what it reads, it writes and reads back the same
//   3 the 3D model text: what it reads, it writes and reads back the same
// Each reader must stay inside its input (AddressSanitizer) and allocate only
// what the input can hold (-rss_limit_mb).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/data/ds.h"
#include "runner/data/json.h"
#include "runner/draw/model3d.h"
#include "runner/files/highscore.h"
#include "runner/files/ini_file.h"

namespace {

class QuietConsole : public tagIConsole {
 public:
  void Output(const char*, ...) override {}
};

void Json(const std::string& text) {
  const int32_t map = JSON_DecodeToMap(text);
  if (map >= 0) {
    std::string encoded;
    if (!JSON_EncodeMapToText(map, &encoded)) std::abort();
    if (JSON_DecodeToMap(encoded) < 0) std::abort();  // our own output always reads back
  }
  Ds_DestroyAll();
}

// The first write normalises (names lose what would break their line, a
// value is cut at a double quote it holds); from then on a write and a read
// keep everything, so the text of every second write is the same.
void Ini(const std::string& text) {
  IniFile first = IniFile::FromString(text);
  const std::string t1 = first.ToText();
  const std::string t2 = IniFile::FromString(t1).ToText();
  const std::string t3 = IniFile::FromString(t2).ToText();
  const std::string t4 = IniFile::FromString(t3).ToText();
  if (t4 != t2) std::abort();
  // Every section read is found by name (the last of that name), and so is
  // every key of the section found (the last of that name in it).
  for (const IniFile::Section& s : first.Sections()) {
    const IniFile::Section* found = first.FindSection(s.name);
    if (!found || found->name != s.name) std::abort();
    for (const IniFile::Key& k : found->keys) {
      const IniFile::Key* key = first.FindKey(s.name, k.name);
      if (!key || key->name != k.name) std::abort();
    }
  }
}

void Highscore(const std::vector<uint8_t>& bytes) {
  HighscoreTable table;
  if (!table.Deserialise(bytes)) return;
  const std::vector<uint8_t> written = table.Serialise();
  HighscoreTable again;
  if (!again.Deserialise(written)) std::abort();
  for (int place = 1; place <= HighscoreTable::kPlaces; ++place) {
    if (again.Value(place) != table.Value(place) || again.Name(place) != table.Name(place)) std::abort();
  }
  if (again.Serialise() != written) std::abort();
}

void Model(const std::vector<uint8_t>& bytes) {
  Model3D model;
  std::string error;
  if (!Model_FromText(bytes.data(), bytes.size(), &model.commands, &error)) {
    if (!model.commands.empty()) std::abort();  // a refused file leaves the output alone
    return;
  }
  const std::string text = Model_ToText(model);
  Model3D again;
  if (!Model_FromText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &again.commands, &error))
    std::abort();
  if (again.commands.size() != model.commands.size() || Model_ToText(again) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietConsole quiet;
  g_Console.debug = &quiet;
  if (size == 0 || size > (1u << 20)) return 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  const std::string text(bytes.begin(), bytes.end());
  switch (data[0] % 4) {
    case 0: Json(text); break;
    case 1: Ini(text); break;
    case 2: Highscore(bytes); break;
    case 3: Model(bytes); break;
  }
  return 0;
}
