#include "game/net_core/rate_limits.h"

#include <algorithm>
#include <vector>

namespace game::net {

namespace {

std::vector<RateLimiter*>& Limiters() {
  static std::vector<RateLimiter*> limiters;
  return limiters;
}

}  // namespace

RateLimiter::RateLimiter(double perSecond, double burst, size_t maxKeys)
    : perMs_(perSecond / 1000.0), burst_(burst), maxKeys_(maxKeys) {
  Limiters().push_back(this);
}

RateLimiter::~RateLimiter() { std::erase(Limiters(), this); }

void ForgetPeerLimits() {
  for (RateLimiter* limiter : Limiters()) limiter->Clear();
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

bool MayNoteAbout(const std::string& ip, double nowMs) {
  static RateLimiter perAddress(1, 1);
  static RateLimiter all(5, 5, 1);
  return perAddress.Allow(ip, nowMs) && all.Allow("", nowMs);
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
