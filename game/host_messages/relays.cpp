// The host's relays of client state to the other clients, limited per client
// and kind (host.h: RelayChange).
#include <optional>
#include <string>
#include <utility>

#include "game/host_messages/host.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"

namespace game::host {

namespace {

std::string KeyOf(const Value& client, net::Msg kind) { return client.Text() + "/" + std::to_string(net::Id(kind)); }

// The relay, skipped when its client is no longer registered by the time it
// goes out.
std::function<void()> WhileRegistered(const Value& client, std::function<void()> send) {
  return [client, send = std::move(send)] {
    if (ListFind(Global(g::cl_comp_name), client) > -1) send();
  };
}

void Offer(const Value& client, net::Msg kind, const std::optional<std::string>& value, std::function<void()> send) {
  level.relays.Offer(KeyOf(client, kind), value, CurrentTime(), WhileRegistered(client, std::move(send)));
}

}  // namespace

void RelayChange(const Value& client, net::Msg kind, const Value& value, std::function<void()> send) {
  Offer(client, kind, value.Text(), std::move(send));
}

void RelayEvent(const Value& client, net::Msg kind, std::function<void()> send) {
  Offer(client, kind, std::nullopt, std::move(send));
}

void SendDueRelays() { level.relays.SendDue(CurrentTime()); }

}  // namespace game::host
