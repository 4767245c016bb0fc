// The console's and the lobby chat's row stores: one call adds one row at the
// bottom; a full store drops its oldest row.
#include "game/common/lists.h"
#include "game/hud/colour_codes.h"
#include "game/hud/resources.h"
#include "game/hud/scripts.h"

namespace game {

namespace {

using namespace hud::res;

// The row lists of the running panel instance, oldest first.
std::vector<Value> Rows(v::Instance store) {
  std::vector<Value> rows;
  Value lists = Self(store);
  for (int32_t r = 0; r < Self(v::max_lines).Int(); ++r) rows.push_back(lists[r]);
  return rows;
}

// Moves the running panel on to its next row, scrolling a full store.
void AdvanceRow(std::initializer_list<v::Instance> stores) {
  Self(v::line) = Self(v::line) + 1;
  if (Self(v::line) >= Self(v::max_lines)) {
    for (v::Instance store : stores) hud::ScrollRowsUp(Rows(store));
    Self(v::line) = Self(v::max_lines) - 1;
  }
}

}  // namespace

GAME_SCRIPT(Console_Add_Text) {
  if (!InstanceExists(obj::obj_console)) return {};
  const std::string text = args[0].Text();
  With(obj::obj_console, [&] {
    Value row = Self(v::line_on)[Self(v::line).Int()];
    for (const text::CodedPiece& piece : text::SplitColourCodes(text)) ListAdd(row, piece.text);
    AdvanceRow({v::line_on});
  });
  return {};
}

// A row of the lobby chat is also written to the output, without its colour
// codes, so the order in which this copy showed its rows can be read (and
// waited for) from its log.
GAME_SCRIPT(Lobby_Chat_Add_Text) {
  if (!InstanceExists(obj::obj_lobby)) return {};
  const std::string text = args[0].Text();
  std::string plain;
  With(obj::obj_lobby, [&] {
    int32_t line = Self(v::line).Int();
    Value row = Self(v::line_on)[line], colours = Self(v::col)[line];
    for (const text::CodedPiece& piece : text::SplitColourCodes(text)) {
      ListAdd(row, piece.text);
      ListAdd(colours, piece.digit < 0 ? Value(Self(v::default_col)) : text::CodeColour(piece.digit));
      plain += piece.text;
    }
    AdvanceRow({v::line_on, v::col});
    hud::PlayTextAddSound();
  });
  Call(bi::show_debug_message, Value("lobby chat: " + plain));
  return {};
}

GAME_SCRIPT(Console_Add_Text_old) { return {}; }

}  // namespace game
