// What the game keeps beyond the instances' variables, in two structs named
// for their lifetime, one instance each, written at every use:
//
//   level         what one session keeps: from the moment this copy starts
//                 talking to peers for one purpose (the server browser
//                 opening, a host opening its lobby, a client joining a host)
//                 through every match played from that lobby, to the moment
//                 it stops (the registry unmade, the game's end). ResetLevel
//                 starts it afresh at each of those moments; the game's
//                 start-up installs it where the registry's making and
//                 unmaking call it (game/descriptor.cpp).
//   game_process  what lives for the process, across sessions and games:
//                 caches of what does not change (the handler tables' index,
//                 the ban file's last read) and the seam tests install.
//
// A limit that protects the lobby is a session's and not a match's: a peer
// that gets a match started sooner does not get its limits refilled.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/common/game.h"
#include "game/net_core/dispatch.h"
#include "game/net_core/rate_limits.h"

namespace game {

namespace net {
// The least time between two relays of one client's state of one kind to the
// other clients (host_messages/host.h: RelayChange).
inline constexpr double kRelayGapMs = 250;
// How much sooner than its weapon's delay a client's shot may arrive after
// the one before it, for the jitter of the network between them.
inline constexpr double kShotJitterMs = 40;
}  // namespace net

// A question of the server browser (net_core/asked.cpp): an empty address is
// a broadcast, which any address may answer.
struct BrowserQuestion {
  std::string ip;
  int firstPort;
  int lastPort;
  double askedMs;
};

// A password a sender's address and port matched, and when
// (host_messages/any_sender.cpp).
struct PasswordPass {
  std::string ip;
  double port;
  std::string password;
  double at;
};

// A client the host admitted that has sent nothing since from the address
// it joined from (host_messages/any_sender.cpp): its number, that address,
// and when it was admitted.
struct UnheardJoin {
  double computer;
  std::string ip;
  double port;
  double admittedMs;
};

// A reliable message to a client whose registry row is gone (a kick's 16,
// net_core/reliable.cpp): the datagram as it was written, the address the
// client had then, and how often and when it was sent.
struct DepartingMessage {
  Value ip;
  Value port;
  std::vector<uint8_t> bytes;
  int32_t sent = 0;
  double lastSent = 0;
};

// A download of the peer clip transfer with several chunks asked for at once
// (taunts/transfer_control.cpp): when each awaited chunk was last asked for
// and how often, the chunks that arrived ahead of the one the file awaits
// (with their last-chunk flags), the bytes in order so far, the round trip
// measured from the answers, and the time until which a busy answer holds
// the requests back.
struct TauntWindow {
  struct Asked {
    double atMs;
    int sends;
  };
  std::map<int32_t, Asked> asked;
  std::map<int32_t, std::pair<bool, std::vector<uint8_t>>> early;
  // The clip's bytes so far, in order; written to its file when whole.
  std::vector<uint8_t> received;
  double roundTripMs = 0;
  double roundTripSpreadMs = 0;
  double heldUntilMs = -1e300;
};

struct Level {
  Level() = default;
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  // ---- what peers may make this copy do, per key (rate_limits.h) ----

  // The host's replies to any sender (host_messages/any_sender.cpp): 20 a
  // second per address, 40 at once, and 200 a second in all, so a flood of
  // probes, spoofed or not, draws a bounded trickle and a second address is
  // still answered.
  net::RateLimiter anyoneRepliesPerAddress{20, 40};
  net::RateLimiter anyoneRepliesInAll{200, 200, 1};
  // The host's answer 14 to a removal request of a sender it does not list
  // (host_messages/connected.cpp): 20 a second per address.
  net::RateLimiter removalAnswers{20, 40};
  // The server information (2) that answers 9, 91 and 94: once per address
  // and port per listing interval, a second (any_sender.cpp); a browser
  // that lists the host or punches through to it needs one answer.
  net::RateLimiter serverInfoAnswers{1, 1};
  // Per client, on the host: chat lines and force-start requests, typed by
  // hand, five a second (connected.cpp); the whole set-up, one a second, and
  // the player count, one a second (connected.cpp); an answer to 5, 64 or
  // 93, one of each a second, and a full client list, one a second
  // (roster.cpp); the host's arrival in the map, one a second (catch_up.cpp).
  net::RateLimiter handTyped{5, 5};
  net::RateLimiter setupAnswers{1, 1};
  net::RateLimiter playerCountAnswers{1, 1};
  net::RateLimiter rosterAnswers{1, 1};
  net::RateLimiter clientListAnswers{1, 1};
  net::RateLimiter hostInGameAnswers{1, 1};
  // Where the match stands is told to a client once per phase of a map room
  // (arrival.cpp): the keys of the catch-ups given, client, phase and the
  // match state's instance.
  std::set<std::string> caughtUp;
  // Each client's shots held to its weapon's rate (in_map.cpp), with 40 ms
  // of network jitter allowed a shot.
  net::ShotPacer shots{net::kShotJitterMs};
  // Taunts, per client, on the host (host_messages/in_map.cpp): a taunt
  // relayed a second, a set of titles every two seconds, an answer to a
  // query a second; and the availability broadcasts a client's last chunks
  // set off, twice a second (taunts/transfer_control.cpp).
  net::RateLimiter tauntPlays{1, 1};
  net::RateLimiter tauntTitleSets{0.5, 1};
  net::RateLimiter tauntQueries{1, 1};
  net::RateLimiter tauntAnnouncements{2, 2};
  // The server browser's answers to descriptions (client_messages/
  // browser_replies.cpp): ten a second per address, fifty in all.
  net::RateLimiter browserAnswersPerAddress{10, 10};
  net::RateLimiter browserAnswersInAll{50, 50, 1};
  // Debug lines about a peer's datagram (net_core/rate_limits.cpp:
  // MayNoteAbout): one a second per address, five a second in all.
  net::RateLimiter peerNotesPerAddress{1, 1};
  net::RateLimiter peerNotesInAll{5, 5, 1};

  // ---- the host ----

  // The relays of the clients' state to the other clients
  // (host_messages/relays.cpp).
  net::ChangeRelay relays{net::kRelayGapMs};
  // Passed password checks and failed guesses (host_messages/any_sender.cpp):
  // the passes, oldest first; each address's guesses of the last minute and
  // the last minute's guesses of all addresses.
  std::deque<PasswordPass> passes;
  std::map<std::string, std::deque<double>> wrongGuesses;
  std::deque<double> wrongGuessesInAll;
  // Admitted clients not heard from yet, oldest first: a join's source
  // address can be forged, so its place is held only briefly until the
  // client's next datagram comes from that address (any_sender.cpp).
  std::deque<UnheardJoin> unheardJoins;
  // Reliable messages to clients whose rows are gone, sent by the map
  // controller's resend pump. They belong to the map room they were queued
  // in: the next map controller's reliable lists start without them
  // (Important_Init), as a client may come back from the same address.
  std::deque<DepartingMessage> departing;

  // The peer clip transfer's downloads by (owner, slot index); an entry
  // without one starts afresh (taunts/transfer_queue.cpp).
  std::map<std::pair<double, int>, TauntWindow> tauntWindows;
  // When this copy last looked for its own clips to load (taunts/
  // transfer_control.cpp).
  double ownClipsLookedForMs = -1e300;

  // ---- a client ----

  // The server browser's questions, oldest first (net_core/asked.cpp).
  std::deque<BrowserQuestion> questions;

  // ---- both ----

  // What the dispatch did with the datagrams it was given
  // (net_core/dispatch.cpp), per direction.
  std::array<net::DispatchCounts, 2> dispatched;
  net::DispatchCounts& Dispatched(net::Direction incoming) {
    return dispatched[incoming == net::Direction::kHostToClient ? 0 : 1];
  }
};

// The index of a handler table by message type (net_core/dispatch.cpp).
struct HandlerIndex {
  const net::HandlerEntry* table = nullptr;
  std::array<const net::HandlerEntry*, 256> rows{};
};

// The ban file as it was when last read (host_messages/ban_list.cpp): its
// name, modification time and size, whether it was there, and the text read.
struct BanFileCache {
  bool valid = false;
  std::string name;
  std::filesystem::file_time_type written{};
  std::uintmax_t size = 0;
  bool present = false;
  bool found = false;  // the read found the file
  std::string text;
};

struct GameProcess {
  // The handler tables are the program's own and never change: each side's
  // table is indexed once, at its first datagram.
  std::array<HandlerIndex, 2> handlerIndices;
  // Read again only when the file's name, size or modification time changes.
  BanFileCache banFile;
  // Tests put a recorder here (hud/other_scripts.h): it sees every call of
  // a script of another folder the HUD and the weapons' hit tests make, and
  // when it returns true the call goes no further.
  std::function<bool(const std::string& name, const std::vector<Value>& args, Value* result)> otherScriptHook;
};

extern Level level;
extern GameProcess game_process;

// Starts the level afresh.
void ResetLevel();

}  // namespace game
