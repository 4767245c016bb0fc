// Taunt titles between this client and its host, and the host's
// confirmation of this client's reliable messages.

#include <string>

#include "game/client_messages/client.h"
#include "game/common/lists.h"
#include "game/net_core/net_core.h"
#include "game/net_core/texts.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game::client {

namespace {

constexpr int kSlots = 3;

Value TitleList(int slot) { return Global(g::cl_taunt_title)[slot]; }

}  // namespace

void ClientMessageConfirmed(const Incoming& in, const net::from_host::Confirmation& m) {
  Important_Message_Remove({m.reliableId, 1, in.sender});
}

// The local player's titles from its settings file, stored in its row and
// sent to the host as a reliable message.
void TitlesRequest(const Incoming&) {
  Value row = Get_Client_Position_From_Name({Global(g::computer_name)});
  if (!(row > -1)) return;
  Call(bi::ini_open, "player_info.ini");
  for (int slot = 0; slot < kSlots; ++slot) {
    Value title = Call(bi::ini_read_string, "taunts", "taunt" + std::to_string(slot + 1), "");
    ListSet(TitleList(slot), row, title);
  }
  Call(bi::ini_close);
  net::ReliableToHost(net::from_client::TauntTitles{.title1 = net::TextOf(ListGet(TitleList(0), row)),
                                                    .title2 = net::TextOf(ListGet(TitleList(1), row)),
                                                    .title3 = net::TextOf(ListGet(TitleList(2), row))});
}

void PlayerTitles(const Incoming&, const net::from_host::TauntTitles& m) {
  Value row = Get_Client_Position_From_Name({m.computer});
  if (!(row > -1)) return;
  const std::string titles[kSlots] = {m.title1, m.title2, m.title3};
  for (int slot = 0; slot < kSlots; ++slot) ListSet(TitleList(slot), row, net::CleanLine(titles[slot], net::kTitleMax));
}

}  // namespace game::client
