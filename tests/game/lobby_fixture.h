// What the lobby tests share: the web requests, broadcasts, pages and music
// the lobby's objects ask for, captured in place of the real built-ins.
#pragma once

#include <string>
#include <vector>

#include "net_fixture.h"

namespace gametest {

struct LobbyCapture {
  std::vector<std::string> requests, pages;
  std::vector<int> broadcastPorts;
  Bytes lastBroadcast;
  int themeStarts = 0;
  bool themePlaying = false;
  int nextRequest = 70;  // the id of the next web request
};

inline LobbyCapture& Captured() {
  static LobbyCapture c;
  return c;
}

inline void CaptureHttpGet(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Captured().requests.push_back(Value::Of(args[0]).Text());
  *result = MakeReal(Captured().nextRequest++);
}
inline void CaptureBroadcast(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Captured().broadcastPorts.push_back(Value::Of(args[1]).Int());
  Captured().lastBroadcast = Written(Value::Of(args[2]));
  *result = MakeReal(0);
}
inline void CaptureUrlOpen(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Captured().pages.push_back(Value::Of(args[0]).Text());
  *result = MakeReal(1);
}
inline void CaptureIsPlaying(RValue* result, CInstance*, CInstance*, int, RValue*) {
  *result = MakeReal(Captured().themePlaying);
}
inline void CapturePlayOn(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  if (Value::Of(args[2]).Real() == 1) ++Captured().themeStarts;  // looped
  *result = MakeReal(1);
}

// Starts a fresh capture and puts the capturing built-ins in place.
inline void CaptureLobbyOutside() {
  Captured() = LobbyCapture{};
  Function_Rebind("http_get", CaptureHttpGet);
  Function_Rebind("network_send_broadcast", CaptureBroadcast);
  Function_Rebind("url_open", CaptureUrlOpen);
  Function_Rebind("audio_is_playing", CaptureIsPlaying);
  Function_Rebind("audio_play_sound_on", CapturePlayOn);
}

}  // namespace gametest
