#include "runner/files/ini_file.h"

#include <cstdlib>
#include <cstring>

#include "runner/core/console.h"
#include "runner/files/paths.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The reader's cursor over the text. Every access is checked against the end.
struct Reader {
  std::string_view text;
  size_t pos = 0;
  bool AtEnd() const { return pos >= text.size(); }
  char Peek() const { return text[pos]; }

  // Passes blanks and comments; true when an LF or a comment was passed. A
  // CR is a blank like a space: only the LF of a CR LF pair ends a line here,
  // so a lone CR after '=' does not drop the key.
  bool Skip() {
    bool crossed = false;
    while (!AtEnd()) {
      char c = Peek();
      if (c == '\n') {
        crossed = true;
        ++pos;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos;
      } else if (c == '#' || c == ';') {
        crossed = true;
        while (!AtEnd() && Peek() != '\r' && Peek() != '\n') ++pos;
      } else {
        break;
      }
    }
    return crossed;
  }
};

std::string TrimKeyName(std::string_view name) {
  size_t end = name.size();
  while (end > 0 && (IsBlank(name[end - 1]) || name[end - 1] == '#' || name[end - 1] == ';')) --end;
  return std::string(name.substr(0, end));
}

// The first of `quote` or a line end at or after `from`, or the text's end.
// Values can be megabytes long (a grid written as text): the scans are
// memchr's, not a step per character.
size_t FindQuoteOrLineEnd(std::string_view text, size_t from, char quote) {
  const char* begin = text.data() + from;
  size_t n = text.size() - from;
  for (const char stop : {quote, '\n', '\r'})
    if (const void* at = std::memchr(begin, stop, n)) n = static_cast<size_t>(static_cast<const char*>(at) - begin);
  return from + n;
}

// The first line end at or after `from`, or the text's end.
size_t FindLineEnd(std::string_view text, size_t from) {
  const char* begin = text.data() + from;
  size_t n = text.size() - from;
  for (const char stop : {'\n', '\r'})
    if (const void* at = std::memchr(begin, stop, n)) n = static_cast<size_t>(static_cast<const char*>(at) - begin);
  return from + n;
}

std::string_view TrimTrailingSpaces(std::string_view v) {
  size_t end = v.size();
  while (end > 0 && (v[end - 1] == ' ' || v[end - 1] == '\t')) --end;
  return v.substr(0, end);
}

// Written values are quoted; a CR or LF inside one would end its line and let
// the rest of the value read as new sections or keys, so they become spaces.
void AppendSafeValue(std::string& out, std::string_view value) {
  const size_t at = out.size();
  out += value;
  for (const char end : {'\r', '\n'})
    for (size_t found = out.find(end, at); found != std::string::npos; found = out.find(end, found + 1))
      out[found] = ' ';
}

// Names change only where they would change the file's structure: a line end
// anywhere, a ']' in a section name, a '=' in a key name (the rest would read
// as the value), and a '[' that would start a key's line (it would open a
// section); a '[' further on ("item[1]") reads back as written.
void AppendSafeName(std::string& out, std::string_view name, bool section) {
  bool lineStart = !section;
  for (char c : name) {
    const bool opensSection = lineStart && c == '[';
    if (c != ' ' && c != '\t') lineStart = false;
    out += c == '\r' || c == '\n' || (section && c == ']') || (!section && c == '=') || opensSection ? ' ' : c;
  }
}

}  // namespace

void IniFile::Parse(std::string_view text) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF)
    text.remove_prefix(3);
  Reader r{text};
  Section* current = nullptr;
  bool needHeader = true;
  while (true) {
    if (needHeader) {
      r.Skip();
      size_t open = r.text.find('[', r.pos);
      if (open == std::string_view::npos) return;
      size_t close = r.text.find(']', open + 1);
      if (close == std::string_view::npos) return;
      m_sections.push_back(Section{std::string(r.text.substr(open + 1, close - open - 1)), {}});
      current = &m_sections.back();
      r.pos = close + 1;
      needHeader = false;
    }
    r.Skip();
    if (r.AtEnd()) return;
    if (r.Peek() == '[') {
      needHeader = true;
      continue;
    }
    size_t eq = r.text.find('=', r.pos);
    if (eq == std::string_view::npos) return;
    std::string name = TrimKeyName(r.text.substr(r.pos, eq - r.pos));
    r.pos = eq + 1;
    if (r.Skip()) continue;  // '=' with nothing after it on its line: the key is dropped
    if (r.AtEnd()) return;
    std::string value;
    char first = r.Peek();
    if (first == '"' || first == '\'') {
      ++r.pos;
      size_t start = r.pos;
      r.pos = FindQuoteOrLineEnd(r.text, start, first);
      value = TrimTrailingSpaces(r.text.substr(start, r.pos - start));
      r.pos = FindLineEnd(r.text, r.pos);  // rest of the line
    } else {
      size_t start = r.pos;
      while (!r.AtEnd() && r.Peek() != '#' && r.Peek() != ';' && r.Peek() != '\r' && r.Peek() != '\n') ++r.pos;
      value = TrimTrailingSpaces(r.text.substr(start, r.pos - start));
    }
    current->keys.push_back(Key{std::move(name), std::move(value)});
  }
}

std::string IniFile::PathOf(std::string_view name) {
  // Before a save area is known nothing can be in it: only the game folder
  // is looked at (asking the save area would report the name as refused).
  const bool saved = !files::GetFolders().save.empty() && LoadSave_SaveFileExists(name);
  return saved ? LoadSave_SavePath(name) : LoadSave_BundlePath(name);
}

IniFile IniFile::Load(std::string_view name, bool log) {
  IniFile ini;
  ini.m_name = std::string(name);
  std::vector<uint8_t> bytes;
  const std::string path = PathOf(name);
  const ReadResult read = LoadSave_ReadWholeFileLimited(path, kIniFileMaxBytes, bytes);
  if (read == ReadResult::TooLarge) {
    // Nothing is written over a file that was not read.
    Files_Report("Error! INI file '%s' is larger than %zu MB: not read, and kept as it is\n", path.c_str(),
                 kIniFileMaxBytes >> 20);
    ini.m_name.reset();
  }
  if (read != ReadResult::Ok) return ini;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (log)
    g_Console.debug->Output("%s file contents: %.*s\n", ini.m_name->c_str(), static_cast<int>(text.size()),
                            text.data());
  ini.Parse(text);
  return ini;
}

IniFile IniFile::FromString(std::string_view text) {
  IniFile ini;
  ini.Parse(text);
  return ini;
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
  for (auto it = m_sections.rbegin(); it != m_sections.rend(); ++it)
    if (it->name == section) return &*it;
  return nullptr;
}

IniFile::Section* IniFile::FindSectionMut(std::string_view section) {
  return const_cast<Section*>(static_cast<const IniFile*>(this)->FindSection(section));
}

const IniFile::Key* IniFile::FindKey(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (auto it = s->keys.rbegin(); it != s->keys.rend(); ++it)
    if (it->name == key) return &*it;
  return nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const Key* k = FindKey(section, key);
  return k ? k->value : std::string(def);
}

int IniFile::ReadInt(std::string_view section, std::string_view key, int def) const {
  const Key* k = FindKey(section, key);
  return k ? std::atoi(k->value.c_str()) : def;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
  m_dirty = true;
  if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
    if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0) ToText();
    return true;
  }
  if (!section || !key) return false;
  Section* s = FindSectionMut(section);
  Key* k = nullptr;
  if (s) {
    for (auto it = s->keys.rbegin(); it != s->keys.rend() && !k; ++it)
      if (it->name == key) k = &*it;
  } else {
    m_sections.push_back(Section{section, {}});
    s = &m_sections.back();
  }
  if (!k) {
    s->keys.push_back(Key{key, {}});
    k = &s->keys.back();
  }
  k->value = value ? value : "";
  return true;
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSectionMut(section);
  if (!s) return false;
  for (auto it = s->keys.rbegin(); it != s->keys.rend(); ++it) {
    if (it->name == key) {
      s->keys.erase(std::next(it).base());
      m_dirty = true;
      return true;
    }
  }
  return false;
}

bool IniFile::DeleteSection(std::string_view section) {
  for (auto it = m_sections.rbegin(); it != m_sections.rend(); ++it) {
    if (it->name == section) {
      m_sections.erase(std::next(it).base());
      m_dirty = true;
      return true;
    }
  }
  return false;
}

std::string IniFile::ToText(bool* written) {
  size_t size = 0;
  for (const Section& s : m_sections) {
    size += s.name.size() + 4;
    for (const Key& k : s.keys) size += k.name.size() + k.value.size() + 5;
  }
  std::string text;
  text.reserve(size);
  for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s) {
    text += '[';
    AppendSafeName(text, s->name, true);
    text += "]\r\n";
    for (auto k = s->keys.rbegin(); k != s->keys.rend(); ++k) {
      AppendSafeName(text, k->name, false);
      text += "=\"";
      AppendSafeValue(text, k->value);
      text += "\"\r\n";
    }
  }
  bool ok = false;
  if (m_dirty && m_name) {
    ok = LoadSave_WriteFile(*m_name, text.data(), text.size());
    m_dirty = false;
  }
  if (written) *written = ok;
  return text;
}

void OptionsIni_ApplyWindows(const IniFile& ini, const WindowsCommandLine& cmd, WindowsOptions& out) {
  out.createTexturesOnDemand = ini.ReadInt("Windows", "CreateTexturesOnDemand", out.createTexturesOnDemand) != 0;
  if (!cmd.vertexBufferMethodGiven) {
    int m = ini.ReadInt("Windows", "VertexBufferMethod", out.vertexBufferMethod);
    if (m >= 0 && m <= 2) out.vertexBufferMethod = m;
  }
  if (!cmd.manualVsync && !out.alternateSyncMethod)
    out.alternateSyncMethod = ini.ReadInt("Windows", "AlternateSyncMethod", 0) != 0;
  if (!cmd.sleepMarginGiven) {
    int margin = ini.ReadInt("Windows", "SleepMargin", out.sleepMarginMs);
    out.sleepMarginMs = margin < 0 ? 0 : margin;
  }
}

DefaultOptions OptionsIni_ReadDefault(const IniFile& ini) {
  DefaultOptions out;
  auto flag = [&ini](const char* key, bool absent) { return ini.ReadInt("DEFAULT", key, absent ? 1 : 0) != 0; };
  out.landscape = flag("OrientLandscape", true);
  out.landscapeFlipped = flag("OrientLandscapeFlipped", true);
  out.portrait = flag("OrientPortrait", true);
  out.portraitFlipped = flag("OrientPortraitFlipped", true);
  if (ini.FindKey("DEFAULT", "Debug")) out.debug = flag("Debug", false);
  if (ini.FindKey("DEFAULT", "Trace")) out.trace = flag("Trace", false);
  return out;
}
