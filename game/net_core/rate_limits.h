// Per-key rate limits for what peers can make this copy do: a token bucket
// per key (an address, a computer number), refilled at a steady rate up to
// a burst. The table of keys is bounded; the key seen least recently gives
// way to a new one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace game::net {

class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst, size_t maxKeys = 1024);
  RateLimiter(const RateLimiter&) = delete;
  RateLimiter& operator=(const RateLimiter&) = delete;

  // Takes one token of the key at `nowMs`; false when it has none left.
  bool Allow(const std::string& key, double nowMs);
  // Forgets every key.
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

// Relays of a peer's state to the other peers, per key (a client and a kind
// of state): a value goes out when it differs from the one last relayed for
// its key and `gapMs` has passed since that relay. A change that comes
// sooner is held, a newer one replacing it, and goes out from SendDue once
// the gap has passed, so the others always end up with the latest value. A
// value that returns to the one last relayed cancels the held change. An
// event (no value) is always news and is held the same way.
class ChangeRelay {
 public:
  explicit ChangeRelay(double gapMs, size_t maxKeys = 1024);
  ChangeRelay(const ChangeRelay&) = delete;
  ChangeRelay& operator=(const ChangeRelay&) = delete;

  // Runs `send` now, holds it for later, or drops it (nothing new).
  void Offer(const std::string& key, const std::optional<std::string>& value, double nowMs, std::function<void()> send);
  // Runs every held relay whose gap has passed.
  void SendDue(double nowMs);

 private:
  struct Key {
    std::optional<std::string> sent;
    double sentMs = 0;
    bool everSent = false;
    std::optional<std::string> heldValue;
    std::function<void()> held;
  };
  void Send(Key& key, const std::optional<std::string>& value, double nowMs, const std::function<void()>& send);
  double gapMs_;
  size_t maxKeys_;
  std::unordered_map<std::string, Key> keys_;
};

// Shots held to a weapon's rate, per key (a client and a weapon): a shot
// stands when the weapon could have fired it, that is when the gap since the
// shots before it is the weapon's delay, less `toleranceMs` of network jitter
// (at most half the delay) for this one shot. The allowance is not a credit that adds up: n shots
// that stand are never closer together than (n - 1) delays less one
// tolerance, however the sender spaces them.
class ShotPacer {
 public:
  explicit ShotPacer(double toleranceMs, size_t maxKeys = 1024);
  ShotPacer(const ShotPacer&) = delete;
  ShotPacer& operator=(const ShotPacer&) = delete;

  // Whether the shot of `key` at `nowMs` stands; a shot that stands takes
  // its place in the key's schedule.
  bool Allow(const std::string& key, double delayMs, double nowMs);
  void Clear() { due_.clear(); }

 private:
  double toleranceMs_;
  size_t maxKeys_;
  // The time from which the key's next shot may come, without tolerance.
  std::unordered_map<std::string, double> due_;
};

// Whether a debug line about a peer's datagram may be written now: one a
// second per address and five a second in all, so no sender fills the log,
// whatever source port or address it puts on its datagrams.
bool MayNoteAbout(const std::string& ip, double nowMs);

// Compares two texts in time that depends on their lengths only.
bool SameSecret(const std::string& a, const std::string& b);

}  // namespace game::net
