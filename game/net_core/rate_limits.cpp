#include "game/net_core/rate_limits.h"

#include <algorithm>

#include "game/net_core/level.h"

namespace game::net {

RateLimiter::RateLimiter(double perSecond, double burst, size_t maxKeys)
    : perMs_(perSecond / 1000.0), burst_(burst), maxKeys_(maxKeys) {}

ChangeRelay::ChangeRelay(double gapMs, size_t maxKeys) : gapMs_(gapMs), maxKeys_(maxKeys) {}

void ChangeRelay::Send(Key& key, const std::optional<std::string>& value, double nowMs,
                       const std::function<void()>& send) {
  key.sent = value;
  key.sentMs = nowMs;
  key.everSent = true;
  key.heldValue.reset();
  key.held = nullptr;
  send();
}

void ChangeRelay::Offer(const std::string& name, const std::optional<std::string>& value, double nowMs,
                        std::function<void()> send) {
  auto it = keys_.find(name);
  if (it == keys_.end()) {
    // A full table gives way to the key relayed least recently; its held
    // change, if any, goes out first so that no state is lost.
    if (keys_.size() >= maxKeys_) {
      auto oldest = std::min_element(keys_.begin(), keys_.end(),
                                     [](const auto& a, const auto& b) { return a.second.sentMs < b.second.sentMs; });
      if (oldest->second.held) oldest->second.held();
      keys_.erase(oldest);
    }
    it = keys_.emplace(name, Key{}).first;
  }
  Key& key = it->second;
  const bool news = !value || !key.everSent || key.sent != value;
  if (!news) {
    key.heldValue.reset();
    key.held = nullptr;
    return;
  }
  // A clock that went back counts as the gap passed.
  if (!key.everSent || nowMs - key.sentMs >= gapMs_ || nowMs < key.sentMs) {
    Send(key, value, nowMs, send);
    return;
  }
  key.heldValue = value;
  key.held = std::move(send);
}

void ChangeRelay::SendDue(double nowMs) {
  for (auto& [name, key] : keys_) {
    if (!key.held || (nowMs - key.sentMs < gapMs_ && nowMs >= key.sentMs)) continue;
    // Send may not be re-entered from the relay it runs: take it out first.
    const std::function<void()> send = std::move(key.held);
    const std::optional<std::string> value = key.heldValue;
    Send(key, value, nowMs, send);
  }
}

bool RateLimiter::Allow(const std::string& key, double nowMs) {
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxKeys_) {
      auto oldest = std::min_element(buckets_.begin(), buckets_.end(),
                                     [](const auto& a, const auto& b) { return a.second.lastMs < b.second.lastMs; });
      buckets_.erase(oldest);
    }
    it = buckets_.emplace(key, Bucket{burst_, nowMs}).first;
  }
  Bucket& b = it->second;
  // A clock that went back (a restarted session clock) restarts the refill
  // from now rather than freezing the bucket until the old time comes round.
  if (nowMs > b.lastMs) b.tokens = std::min(burst_, b.tokens + (nowMs - b.lastMs) * perMs_);
  b.lastMs = nowMs;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

ShotPacer::ShotPacer(double toleranceMs, size_t maxKeys) : toleranceMs_(toleranceMs), maxKeys_(maxKeys) {}

bool ShotPacer::Allow(const std::string& key, double delayMs, double nowMs) {
  auto it = due_.find(key);
  if (it == due_.end()) {
    if (due_.size() >= maxKeys_) {
      auto soonest = std::min_element(due_.begin(), due_.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
      due_.erase(soonest);
    }
    it = due_.emplace(key, nowMs).first;
  }
  double& due = it->second;
  const double tolerance = std::min(toleranceMs_, delayMs / 2);
  // A clock that went back (a restarted session clock) starts the schedule
  // afresh.
  if (due - nowMs > delayMs + tolerance) due = nowMs;
  if (nowMs + tolerance < due) return false;
  // A shot that came early keeps the schedule where it was; a late one
  // starts it from now.
  due = std::max(due, nowMs) + delayMs;
  return true;
}

bool MayNoteAbout(const std::string& ip, double nowMs) {
  return level.peerNotesPerAddress.Allow(ip, nowMs) && level.peerNotesInAll.Allow("", nowMs);
}

bool SameSecret(const std::string& a, const std::string& b) {
  const size_t n = std::max(a.size(), b.size());
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

}  // namespace game::net
