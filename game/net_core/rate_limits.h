// Per-key rate limits for what peers can make this copy do: a token bucket
// per key (an address, a computer number), refilled at a steady rate up to
// a burst. The table of keys is bounded; the key seen least recently gives
// way to a new one.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace game::net {

class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst, size_t maxKeys = 1024)
      : perMs_(perSecond / 1000.0), burst_(burst), maxKeys_(maxKeys) {}

  // Takes one token of the key at `nowMs`; false when it has none left.
  bool Allow(const std::string& key, double nowMs);
  // Forgets every key (a new session).
  void Clear() { buckets_.clear(); }

 private:
  struct Bucket {
    double tokens;
    double lastMs;
  };
  double perMs_;
  double burst_;
  size_t maxKeys_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// Compares two texts in time that depends on their lengths only.
bool SameSecret(const std::string& a, const std::string& b);

}  // namespace game::net
