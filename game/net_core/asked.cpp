#include "game/net_core/asked.h"

#include <algorithm>

#include "game/net_core/level.h"

namespace game::net {

namespace {

// The browser asks at most a few dozen addresses at a time (16 punch-through
// rows, the broadcast's 21 ports, a probe or two): older questions give way.
constexpr size_t kQuestionsMax = 128;

void Note(const std::string& ip, int firstPort, int lastPort, double nowMs) {
  auto same = std::find_if(level.questions.begin(), level.questions.end(), [&](const BrowserQuestion& q) {
    return q.ip == ip && q.firstPort == firstPort && q.lastPort == lastPort;
  });
  if (same != level.questions.end()) level.questions.erase(same);
  if (level.questions.size() == kQuestionsMax) level.questions.pop_front();
  level.questions.push_back({ip, firstPort, lastPort, nowMs});
}

}  // namespace

void NoteBroadcastAsked(int port, double nowMs) { Note("", port, port, nowMs); }

void NoteAddressAsked(const std::string& ip, int firstPort, int lastPort, double nowMs) {
  Note(ip, firstPort, lastPort, nowMs);
}

bool WasAsked(const std::string& ip, int port, double nowMs) {
  return std::any_of(level.questions.begin(), level.questions.end(), [&](const BrowserQuestion& q) {
    return (q.ip.empty() || q.ip == ip) && port >= q.firstPort && port <= q.lastPort && nowMs - q.askedMs <= kAskedMs;
  });
}

}  // namespace game::net
