/*
 * Drives the CD by sending text commands and parsing the text that comes back. Replies share one
 * buffer, so a reply must be read before another command is sent, including those sent by helpers
 * such as CD_Present. The time format is device state that outlasts a call: functions that switch
 * it to milliseconds set tmsf (track:minute:second:frame) again before they return.
 */
#include "runner/audio/cd_audio.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runner/audio/audio_lifetime.h"
#include "runner/audio/mci.h"

namespace {


void Send(const char* command) { Mci_SendString(command, g_AudioProcess.cdReply, kCdReplySize); }

// The leading decimal digits of a text; 0 when there are none.
int32_t LeadingNumber(const char* text) {
  // The 64-bit sum is compared after each digit, so a long run of digits ends at INT32_MAX instead
  // of overflowing.
  int64_t n = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + (*p - '0');
    if (n > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(n);
}

int32_t TwoDigits(const char* text) {
  // The second character is read only when the first is not the terminator. "07:02:15:40" gives 7,
  // and an empty text gives 0.
  char two[3] = {text[0], text[0] ? text[1] : '\0', '\0'};
  return LeadingNumber(two);
}

}  // namespace

void CD_Init() {
  Send("close cdaudio");
  Send("open cdaudio");
}

bool CD_Present() {
  Send("open cdaudio");
  Send("status cdaudio media present");
  return std::strcmp(g_AudioProcess.cdReply, "true") == 0;
}

int32_t CD_Number() {
  Send("open cdaudio");
  if (!CD_Present()) return 0;
  Send("status cdaudio number of tracks");
  return LeadingNumber(g_AudioProcess.cdReply);
}

bool CD_Playing() {
  Send("open cdaudio");
  if (!CD_Present()) return false;
  Send("status cdaudio mode");
  return std::strcmp(g_AudioProcess.cdReply, "playing") == 0;
}

bool CD_Paused() {
  Send("open cdaudio");
  if (!CD_Present()) return false;
  Send("status cdaudio mode");
  // A stopped disc counts as paused too, so this is not simply the opposite of CD_Playing.
  return std::strcmp(g_AudioProcess.cdReply, "paused") == 0 || std::strcmp(g_AudioProcess.cdReply, "stopped") == 0;
}

int32_t CD_Track() {
  Send("open cdaudio");
  Send("set cdaudio time format tmsf wait");
  if (!CD_Present()) return 0;
  Send("status cdaudio position");
  return TwoDigits(g_AudioProcess.cdReply);
}

int32_t CD_Length() {
  Send("open cdaudio");
  Send("set cdaudio time format ms wait");
  int32_t result = 0;
  if (CD_Present()) {
    Send("status cdaudio length wait");
    result = LeadingNumber(g_AudioProcess.cdReply);
  }
  // Runs with or without a disc, because the switch to ms above was made before the check.
  Send("set cdaudio time format tmsf wait");
  return result;
}

int32_t CD_TrackLength(int32_t track) {
  Send("open cdaudio");
  // CD_Number sends commands of its own, so the range check comes first; leaving here has not
  // touched the time format.
  if (track < 1 || track > CD_Number()) return 0;
  Send("set cdaudio time format milliseconds wait");
  int32_t result = 0;
  if (CD_Present()) {
    char command[256];
    std::snprintf(command, sizeof command, "status cdaudio length track %d", track);
    Send(command);
    result = LeadingNumber(g_AudioProcess.cdReply);
  }
  Send("set cdaudio time format tmsf wait");
  return result;
}

int32_t CD_Position() {
  Send("open cdaudio");
  Send("set cdaudio time format milliseconds wait");
  int32_t result = 0;
  if (CD_Present()) {
    Send("status cdaudio position");
    result = LeadingNumber(g_AudioProcess.cdReply);
  }
  Send("set cdaudio time format tmsf wait");
  return result;
}

int32_t CD_TrackPosition() {
  Send("open cdaudio");
  Send("set cdaudio time format tmsf wait");
  if (!CD_Present()) return 0;
  Send("status cdaudio position");
  const size_t len = std::strlen(g_AudioProcess.cdReply);
  int32_t minutes = 0, seconds = 0;
  const char* first = std::strchr(g_AudioProcess.cdReply, ':');
  // For "03:02:15:40" the text after the first colon gives 2 minutes and after the second 15
  // seconds, so the result is 135000 ms. Frames are dropped, and a reply too short for a field
  // leaves that field 0.
  if (len > 4 && first) minutes = TwoDigits(first + 1);
  const char* second = first ? std::strchr(first + 1, ':') : nullptr;
  if (len > 7 && second) seconds = TwoDigits(second + 1);
  return (minutes * 60 + seconds) * 1000;
}

void CD_Play(int32_t first, int32_t last) {
  if (!CD_Present()) return;
  Send("set cdaudio time format tmsf wait");
  if (last < first) return;
  if (first < 1) first = 1;
  char command[256];
  // Playback ends at the start of the "to" track, hence last + 1: tracks 2 to 3 of 10 become "from
  // 2 to 4". When the range reaches the last track there is no following one to name, so the disc
  // plays to its end.
  if (last >= CD_Number()) std::snprintf(command, sizeof command, "play cdaudio from %d", first);
  else std::snprintf(command, sizeof command, "play cdaudio from %d to %d", first, last + 1);
  Send(command);
}

void CD_Stop() {
  if (CD_Present()) Send("stop cdaudio");
}

void CD_Pause() {
  if (CD_Present()) Send("pause cdaudio");
}

void CD_Resume() {
  if (CD_Present()) Send("play cdaudio");
}

void CD_SetPosition(int32_t ms) {
  if (!CD_Present()) return;
  Send("set cdaudio time format milliseconds wait");
  char command[256];
  // Play keeps a running disc going from the new place, while seek moves an idle one without
  // starting it. CD_Playing leaves the time format alone, so ms is still read as milliseconds.
  std::snprintf(command, sizeof command, CD_Playing() ? "play cdaudio from %d" : "seek cdaudio to %d", ms);
  Send(command);
  Send("set cdaudio time format tmsf");
}

void CD_SetTrackPosition(int32_t ms) {
  if (!CD_Present()) return;
  const int32_t track = CD_Track();
  if (track <= 0) return;
  // On track 3, 135000 ms gives 2 minutes and 15 seconds, sent as "3:2:15"; the remainder below a
  // second is dropped.
  const int32_t minutes = ms / 60000;
  const int32_t seconds = (ms - minutes * 60000) / 1000;
  char position[64];
  std::snprintf(position, sizeof position, "%d:%d:%d", track, minutes, seconds);
  Send("set cdaudio time format tmsf wait");
  std::string command = CD_Playing() ? "play cdaudio from " : "seek cdaudio to ";
  command += position;
  Send(command.c_str());
  Send("set cdaudio time format tmsf");
}

void CD_OpenDoor() {
  Send("open cdaudio");
  Send("set cdaudio door open");
}

void CD_CloseDoor() {
  Send("open cdaudio");
  Send("set cdaudio door closed");
}
