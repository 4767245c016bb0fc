#include "game/net_core/asked.h"

#include <algorithm>
#include <deque>

namespace game::net {

namespace {

struct Question {
  std::string ip;  // empty: a broadcast, any address
  int firstPort;
  int lastPort;
  double askedMs;
};

// The browser asks at most a few dozen addresses at a time (16 punch-through
// rows, the broadcast's 21 ports, a probe or two): older questions give way.
constexpr size_t kQuestionsMax = 128;

std::deque<Question>& Questions() {
  static std::deque<Question> questions;
  return questions;
}

void Note(const std::string& ip, int firstPort, int lastPort, double nowMs) {
  std::deque<Question>& questions = Questions();
  auto same = std::find_if(questions.begin(), questions.end(), [&](const Question& q) {
    return q.ip == ip && q.firstPort == firstPort && q.lastPort == lastPort;
  });
  if (same != questions.end()) questions.erase(same);
  if (questions.size() == kQuestionsMax) questions.pop_front();
  questions.push_back({ip, firstPort, lastPort, nowMs});
}

}  // namespace

void NoteBroadcastAsked(int port, double nowMs) { Note("", port, port, nowMs); }

void NoteAddressAsked(const std::string& ip, int firstPort, int lastPort, double nowMs) {
  Note(ip, firstPort, lastPort, nowMs);
}

bool WasAsked(const std::string& ip, int port, double nowMs) {
  return std::any_of(Questions().begin(), Questions().end(), [&](const Question& q) {
    return (q.ip.empty() || q.ip == ip) && port >= q.firstPort && port <= q.lastPort && nowMs - q.askedMs <= kAskedMs;
  });
}

void ForgetAsked() { Questions().clear(); }

}  // namespace game::net
