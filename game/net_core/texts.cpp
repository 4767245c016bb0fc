/*
 * Received text is stripped to drawable characters first and cut second, so the limit counts only
 * what survives.
 */
#include "game/net_core/texts.h"

#include "game/net_core/wire.h"
#include "game/player_registry/scripts.h"

namespace game::net {

Value CleanName(const Value& name) {
  std::string kept = CutCharacters(Make_Server_Safe({Call(bi::string, name)}).Text(), kNameMax);
  // A name can end up empty after cleaning.
  return kept.empty() ? Value(kDefaultPlayerName) : Value(kept);
}

Value CleanLine(const Value& text, size_t limit) {
  return Value(CutCharacters(Make_Server_Safe_Plus({Call(bi::string, text)}).Text(), limit));
}

}  // namespace game::net
