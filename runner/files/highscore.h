// The table of the ten best scores, kept in "hiscore.dat" in the save area.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct HighscoreEntry {
  std::optional<std::string> name;  // empty only for an entry read with an empty name
  int32_t value = 0;
};

struct HighscoreSettings {
  std::string caption = "Top Ten Players";
  std::string nobody = "<nobody>";
  std::string escape = "press <Escape> to close";
  std::string fontName = "Times New Roman";
  int fontSize = 12;
  int background = -1;
  bool border = true;
  int tableColour = 255 | (251 << 8) | (240 << 16);  // 0xBBGGRR
  int newColour = 255;
  int otherColour = 0;
};

class HighscoreTable {
 public:
  static constexpr int kPlaces = 10;
  static constexpr const char* kFileName = "hiscore.dat";

  HighscoreTable() { Clear(); }

  // Every place gets the empty-place name and the value 0 (not a change).
  void Clear();
  // Inserts below every entry of an equal or greater value; nothing when no
  // place holds a smaller value.
  void Add(const std::string& name, int32_t value);
  // Places 1 to 10; outside that range the empty-place name and 0.
  int32_t Value(int place) const;
  std::string Name(int place) const;
  bool Changed() const { return m_changed; }

  // The file's bytes and their parse (all bounds-checked: a foreign or
  // truncated file leaves the table as it was).
  std::vector<uint8_t> Serialise() const;
  bool Deserialise(const std::vector<uint8_t>& bytes);

  // Reads hiscore.dat from the save area; clears the changed mark.
  void Load();
  // Writes hiscore.dat (creating the save folder) when the table changed.
  // False when a needed write failed.
  bool Save();

  HighscoreSettings settings;

 private:
  std::array<HighscoreEntry, kPlaces> m_entries;
  bool m_changed = false;
};

HighscoreTable& Highscores();
