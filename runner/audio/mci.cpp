/*
 * Splits text commands into words and carries them out on MP3 music played through OpenAL. Opening
 * a file decodes it whole into one buffer bound to one source, kept under a lower-case alias in
 * g_AudioProcess.musicFiles. Later commands find the source by that alias, so an open must succeed
 * before play, stop, seek, volume or status can act, and close frees the alias again. While a
 * handler is set, commands go to it and never reach the interpreter or the open music.
 */
#include "runner/audio/mci.h"

#include <AL/al.h>
#include <mpg123.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runner/audio/audio_lifetime.h"
#include "runner/core/console.h"
#include "runner/files/paths.h"

namespace {

// A decoded music file larger than this is refused (about 12 minutes of
// 44.1 kHz stereo).
constexpr size_t kMaxMusicBytes = 128u * 1024 * 1024;


// Changes ASCII letters only, whatever the locale; bytes of UTF-8 text pass through as they are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Splits a command into words; a double-quoted word keeps its spaces.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  const char* p = text;
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string w;
    // A quote opens a quoted word only as its first character. The quotes are dropped, "" gives an
    // empty word, and an unclosed quote takes the rest of the text.
    if (*p == '"') {
      ++p;
      while (*p && *p != '"') w += *p++;
      if (*p == '"') ++p;
    } else {
      while (*p && *p != ' ' && *p != '\t') w += *p++;
    }
    words.push_back(w);
  }
  return words;
}

// The path is made absolute first, so a relative one is judged by where it ends up. A folder that
// is not set is skipped, so it can never count as holding the file.
bool Allowed(const std::string& path) {
  const files::Folders& f = files::GetFolders();
  const std::string full = files::MakeFullPath(path, files::CurrentFolder());
  if (full.empty()) return false;
  return (!f.game.empty() && files::PathIsInside(full, f.game)) ||
         (!f.save.empty() && files::PathIsInside(full, f.save));
}

// Decodes a whole MP3 file into 16-bit samples.
bool DecodeMp3(const std::string& path, std::vector<int16_t>& samples, long* rate, int* channels) {
  static bool initialised = false;
  if (!initialised) {
    mpg123_init();
    initialised = true;
  }
  int err = 0;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  if (!h) return false;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  bool ok = false;
  if (mpg123_open(h, path.c_str()) == MPG123_OK) {
    int encoding = 0;
    if (mpg123_getformat(h, rate, channels, &encoding) == MPG123_OK && *rate > 0 &&
        (*channels == 1 || *channels == 2)) {
      // Clearing all output formats and then allowing one pins the decoder to 16-bit samples at
      // the file's own rate and channel count, which OpenMusic relies on when it picks the OpenAL
      // format.
      mpg123_format_none(h);
      mpg123_format(h, *rate, *channels, MPG123_ENC_SIGNED_16);
      std::vector<unsigned char> chunk(65536);
      ok = true;
      for (;;) {
        size_t done = 0;
        int r = mpg123_read(h, chunk.data(), chunk.size(), &done);
        // The bytes are taken before the result is looked at, because the last read can bring data
        // along with its end or error code. An odd trailing byte is dropped: 4097 bytes give 2048
        // samples.
        samples.insert(samples.end(), reinterpret_cast<int16_t*>(chunk.data()),
                       reinterpret_cast<int16_t*>(chunk.data() + (done & ~static_cast<size_t>(1))));
        // Tested after each chunk, so memory passes the limit by one chunk at most before the
        // whole file is refused.
        if (samples.size() * 2 > kMaxMusicBytes) {
          ok = false;
          break;
        }
        if (r == MPG123_DONE) break;
        if (r == MPG123_NEW_FORMAT) continue;
        if (r != MPG123_OK) {
          ok = !samples.empty();  // keep what decoded before damaged data
          break;
        }
      }
    }
    mpg123_close(h);
  }
  mpg123_delete(h);
  return ok && !samples.empty();
}

void SetReply(char* reply, int length, const char* text) {
  if (!reply || length <= 0) return;
  std::snprintf(reply, static_cast<size_t>(length), "%s", text);
}

// Cheap checks come first, and the alias is entered only after every OpenAL call has worked, so
// the map holds no half-made music.
int OpenMusic(const std::vector<std::string>& w) {
  // open "<path>" type mpegvideo alias <name>
  if (w.size() != 6 || Lower(w[2]) != "type" || Lower(w[4]) != "alias") return kMciErrUnrecognised;
  const std::string alias = Lower(w[5]);
  if (g_AudioProcess.musicFiles.contains(alias)) return kMciErrBadAlias;
  if (!Allowed(w[1]) || !LoadSave_FileExists(w[1])) return kMciErrFileNotFound;
  std::vector<int16_t> samples;
  long rate = 0;
  int channels = 0;
  if (!DecodeMp3(w[1], samples, &rate, &channels)) return kMciErrCannotLoad;
  MusicFile m;
  // Clears any error left by earlier calls, so the check below speaks only for the calls made
  // here.
  alGetError();
  alGenBuffers(1, &m.buffer);
  alBufferData(m.buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
               static_cast<ALsizei>(samples.size() * 2), static_cast<ALsizei>(rate));
  alGenSources(1, &m.source);
  // The source stays at the listener, so moving the listener does not change how the music sounds.
  alSourcei(m.source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcei(m.source, AL_BUFFER, static_cast<ALint>(m.buffer));
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &m.source);
    alDeleteBuffers(1, &m.buffer);
    return kMciErrCannotLoad;
  }
  g_AudioProcess.musicFiles[alias] = m;
  return 0;
}

void CloseMusic(MusicFile& m) {
  // The source must let go of the buffer before the buffer is deleted: OpenAL refuses to delete
  // one that is still attached.
  alSourceStop(m.source);
  alSourcei(m.source, AL_BUFFER, 0);
  alDeleteSources(1, &m.source);
  alDeleteBuffers(1, &m.buffer);
}

int Interpret(const char* command, char* reply, int replyLength) {
  SetReply(reply, replyLength, "");
  const std::vector<std::string> w = Words(command);
  if (w.size() < 2) return kMciErrUnrecognised;
  const std::string verb = Lower(w[0]);
  const std::string device = Lower(w[1]);
  // Tested before the verb, so "open cdaudio" fails in the same way as every other command for it.
  if (device == "cdaudio") return kMciErrNoDevice;
  if (verb == "open") return OpenMusic(w);
  auto it = g_AudioProcess.musicFiles.find(device);
  if (it == g_AudioProcess.musicFiles.end()) return kMciErrBadAlias;
  MusicFile& m = it->second;
  const std::string rest = w.size() > 2 ? Lower(w[2]) : "";
  if (verb == "set") return 0;  // time format and seek mode: milliseconds, exact
  if (verb == "play") {
    // Only "repeat" as the third word loops; other words after the alias are ignored and the music
    // plays once.
    const bool repeat = rest == "repeat";
    alSourcei(m.source, AL_LOOPING, repeat ? AL_TRUE : AL_FALSE);
    alSourcePlay(m.source);
    return 0;
  }
  if (verb == "stop") {
    alSourceStop(m.source);
    return 0;
  }
  if (verb == "seek") {
    alSourceRewind(m.source);
    return 0;
  }
  if (verb == "close") {
    CloseMusic(m);
    // Comes after CloseMusic, because m refers to the entry that is erased here.
    g_AudioProcess.musicFiles.erase(it);
    return 0;
  }
  if (verb == "setaudio" && w.size() == 5 && rest == "volume" && Lower(w[3]) == "to") {
    const long volume = std::strtol(w[4].c_str(), nullptr, 10);
    // Maps 0..1000 to a gain of 0..1, so 500 gives 0.5. A negative number becomes 0, and text that
    // is no number also reads as 0, which is silence.
    alSourcef(m.source, AL_GAIN, static_cast<float>(volume < 0 ? 0 : volume) / 1000.0f);
    return 0;
  }
  if (verb == "status" && rest == "mode") {
    ALint state = AL_INITIAL;
    alGetSourcei(m.source, AL_SOURCE_STATE, &state);
    SetReply(reply, replyLength, state == AL_PLAYING ? "playing" : state == AL_PAUSED ? "paused" : "stopped");
    return 0;
  }
  return kMciErrUnrecognised;
}

}  // namespace

int Mci_SendString(const char* command, char* reply, int replyLength) {
  if (!command) return kMciErrUnrecognised;
  if (g_AudioProcess.mciHandler) {
    // Cleared before the call and ended after it, so the caller gets a terminated string even when
    // the handler writes nothing or fills the whole reply.
    if (reply && replyLength > 0) reply[0] = 0;
    int r = g_AudioProcess.mciHandler(command, reply, replyLength);
    if (reply && replyLength > 0) reply[replyLength - 1] = 0;
    return r;
  }
  return Interpret(command, reply, replyLength);
}

void Mci_GetErrorString(int code, char* text, int length) {
  const char* message = "No error.";
  switch (code) {
    case 0: break;
    case kMciErrFileNotFound: message = "The file does not exist or may not be opened."; break;
    case kMciErrNoDevice: message = "No such device on this system."; break;
    case kMciErrBadAlias: message = "The alias is already in use or names no open file."; break;
    case kMciErrCannotLoad: message = "The file could not be decoded."; break;
    default: message = "Unrecognised command."; break;
  }
  SetReply(text, length, message);
}

void Mci_SetHandler(MciHandler handler) { g_AudioProcess.mciHandler = handler; }

void Mci_CloseAll() {
  // The entries keep deleted OpenAL names after this loop, so the map must be cleared straight
  // after it.
  for (auto& [alias, m] : g_AudioProcess.musicFiles) CloseMusic(m);
  g_AudioProcess.musicFiles.clear();
}
