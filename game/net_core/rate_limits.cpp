#include "game/net_core/rate_limits.h"

#include <algorithm>

namespace game::net {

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
