// The section of each message type a client handles.

#include <array>

#include "game/client_messages/client.h"

namespace game::client {

namespace {

// Sorts message type numbers into sections: four lists fill a 256-entry table at compile time, and
// SectionOf reads it.
constexpr int kInGame[] = {36,  37,  38,  41,  43,  44,  45,  46,  47,  48,  49,  56,  58,  60,  61,
                           62,  63,  65,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,
                           80,  81,  82,  84,  85,  86,  87,  88,  89,  92,  96,  98,  99,  100, 101,
                           103, 104, 106, 107, 108, 113, 115, 116, 117, 118, 122, 123, 124, 125, 126,
                           127, 129, 134, 135, 137, 138, 139, 140, 143, 144, 145, 148, 149};
constexpr int kLobby[] = {16, 17, 19, 21, 22, 24, 26, 27, 30, 31, 32, 34, 95, 97, 128, 130, 131, 133};
constexpr int kCommon[] = {15, 28, 67, 109, 110, 111, 112, 114, 141, 142, 147};
constexpr int kJoin[] = {2, 8, 10, 11, 66, 90, 102, 120, 132, 136};

constexpr std::array<Section, 256> BuildTable() {
  // A type in no list keeps the enumerator whose value is zero.
  std::array<Section, 256> table{};
  // The lists share no number, so the loop order is free; a type in two lists would take the later
  // loop's section.
  for (int t : kInGame) table[t] = Section::kInGame;
  for (int t : kLobby) table[t] = Section::kLobby;
  for (int t : kCommon) table[t] = Section::kCommon;
  for (int t : kJoin) table[t] = Section::kJoin;
  return table;
}

constexpr std::array<Section, 256> kTable = BuildTable();

}  // namespace

// The range test guards the index: -1 and 256 give kIgnored, 38 gives kInGame.
Section SectionOf(int type) { return type >= 0 && type < 256 ? kTable[type] : Section::kIgnored; }

}  // namespace game::client
