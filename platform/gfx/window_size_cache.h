// The window's size as last asked of the display server, kept so that a
// frame does not pay a server round trip for it. The size is asked again
// after a window event from the server and, for a short settling time,
// after a size change of our own: the server carries out a request when it
// gets to it, and the size read right after it may still be the old one.
#pragma once

#include <chrono>
#include <mutex>

namespace platform::gfx {

class WindowSizeCache {
 public:
  using Clock = std::chrono::steady_clock;
  // How long after a request of our own the size is asked anew each time.
  static constexpr std::chrono::milliseconds kSettleTime{500};

  // The kept size; false when it must be asked of the server (nothing kept,
  // an event came, or a request of our own is still settling).
  bool Get(Clock::time_point now, int* width, int* height) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_valid || now < m_settleUntil) return false;
    *width = m_width;
    *height = m_height;
    return true;
  }
  // What the server answered.
  void Store(int width, int height) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_width = width;
    m_height = height;
    m_valid = width > 0 && height > 0;
  }
  // A window event from the server (size, state, display): ask once more.
  void OnServerEvent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_valid = false;
  }
  // A size, style or full-screen request of our own.
  void OnOwnRequest(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_valid = false;
    m_settleUntil = now + kSettleTime;
  }

 private:
  mutable std::mutex m_mutex;
  bool m_valid = false;
  int m_width = 0, m_height = 0;
  Clock::time_point m_settleUntil{};
};

}  // namespace platform::gfx
