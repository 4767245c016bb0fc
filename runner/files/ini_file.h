// INI text: the reader's rules, the writer's form, and write-back at close.
//
// Sections and keys are kept newest first: a file read and written back has
// them in reverse order, keys added by writes come first, and when a name
// appears twice a lookup finds the one that stood last in the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The largest INI file read: far more than any settings file holds.
inline constexpr size_t kIniFileMaxBytes = size_t{16} << 20;

class IniFile {
 public:
  struct Key {
    std::string name;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Key> keys;  // oldest first; lookups walk from the back
  };

  // Reads the file from the save area when it is there, else from the game
  // folder. A file found nowhere gives an INI without sections. A file over
  // kIniFileMaxBytes is not read (reported on the consoles) and the INI is
  // never written over it. With `log` the whole text goes to the debug
  // console.
  static IniFile Load(std::string_view name, bool log = false);
  // The file Load reads for a name: the save area's when it is there, else
  // the game folder's (empty when neither may be read).
  static std::string PathOf(std::string_view name);
  // Parses a text; an INI made this way is never written to a file.
  static IniFile FromString(std::string_view text);

  const Section* FindSection(std::string_view section) const;
  const Key* FindKey(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // The value as the C library's atoi reads it, or the default.
  int ReadInt(std::string_view section, std::string_view key, int def) const;
  // Sets a value (a null value is stored as empty text). Section
  // "SYSTEM_COMMAND" key "INI_FILE_FLUSH" value "NOW" writes the file at once.
  bool WriteString(const char* section, const char* key, const char* value);
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);

  // The whole INI as text. When it changed and has a name, the text is also
  // written to the file in the save area and the change mark is cleared;
  // `written` (if given) tells whether that write succeeded.
  std::string ToText(bool* written = nullptr);
  bool IsDirty() const { return m_dirty; }
  const std::optional<std::string>& Name() const { return m_name; }
  const std::vector<Section>& Sections() const { return m_sections; }

 private:
  void Parse(std::string_view text);
  Section* FindSectionMut(std::string_view section);

  std::optional<std::string> m_name;
  std::vector<Section> m_sections;  // oldest first; lookups walk from the back
  bool m_dirty = false;
};

// Settings of options.ini's [Windows] section as the runner applies them.
struct WindowsOptions {
  bool createTexturesOnDemand = false;
  int vertexBufferMethod = 0;  // 0 one shared buffer, 1 several, 2 none
  bool alternateSyncMethod = false;
  int sleepMarginMs = 10;
};
// What the command line already decided (command-line options win).
struct WindowsCommandLine {
  bool vertexBufferMethodGiven = false;  // -multivb or -novb
  bool manualVsync = false;              // -manualvsync
  bool sleepMarginGiven = false;         // -sleepmargin
};
void OptionsIni_ApplyWindows(const IniFile& ini, const WindowsCommandLine& cmd, WindowsOptions& out);

// Settings of options.ini's [DEFAULT] section. An orientation key that is
// absent allows its orientation; Debug and Trace are set only when present.
struct DefaultOptions {
  bool landscape = true;
  bool portrait = true;
  bool landscapeFlipped = true;
  bool portraitFlipped = true;
  std::optional<bool> debug;
  std::optional<bool> trace;
};
DefaultOptions OptionsIni_ReadDefault(const IniFile& ini);
