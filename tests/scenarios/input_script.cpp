// Writes an input recording for -playback from a small script of frames, so
// a scenario can drive the real program through its menus:
//
//   # a comment
//   wait 120            120 frames with no new input
//   key space           pressed on one frame, let go on the next
//   hold left / release left
//   move 320 240        the mouse moves (window pixels)
//   click 320 240       moves, presses the left button, lets go next frame
//   rclick 320 240      the same with the right button
//   press 320 240       moves and presses the left button, held until lift
//   lift                lets the left button go
//   type 127.0.0.1      each character typed in five frames
//   mark menu           prints "mark menu N": frame N (counted from 1) is the
//                       first that has seen every input before the mark
//   until ^lobby open$  prints "until N ^lobby open$": the playback holds
//                       once N frames have played until the program's output
//                       has a line matching the pattern (-playbackuntil
//                       N:PATTERN), after the line of the hold before it; a
//                       mark right after the hold waits for it too
//
// With --live the recording is a named pipe that the program plays back
// while it runs: the script comes from standard input line by line as a
// scenario decides it, and between lines every frame repeats the input held
// so far. The pipe's reader paces the writer, so a line takes effect a few
// frames after it is written; the count of lines played so far goes to
// standard output after each line.
//
// Keys are named (space enter escape backspace tab shift control left right
// up down) or given as a single letter or digit, or as a key number.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "runner/input/io.h"
#include "runner/input/playback_holds.h"

namespace {

int KeyCode(const std::string& name) {
  static const std::map<std::string, int> kNamed = {
      {"backspace", 8}, {"tab", 9},   {"enter", 13}, {"shift", 16}, {"control", 17}, {"escape", 27},
      {"space", 32},    {"left", 37}, {"up", 38},    {"right", 39}, {"down", 40},
  };
  if (auto it = kNamed.find(name); it != kNamed.end()) return it->second;
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return std::toupper(static_cast<unsigned char>(name[0]));
  char* end = nullptr;
  long code = std::strtol(name.c_str(), &end, 10);
  if (!name.empty() && *end == '\0' && code > 0 && code < kIOKeys) return static_cast<int>(code);
  return -1;
}

// The key that types a character on a US keyboard layout (letters and
// digits map to themselves; the rest only need a plausible key down).
int KeyForChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return std::toupper(static_cast<unsigned char>(c));
  if (c == ' ') return 32;
  static const std::map<char, int> kPunctuation = {{';', 186}, {'=', 187}, {',', 188},  {'-', 189}, {'_', 189},
                                                   {'.', 190}, {'/', 191}, {'\'', 222}, {'!', 49},  {'?', 191}};
  if (auto it = kPunctuation.find(c); it != kPunctuation.end()) return it->second;
  return 0;
}

struct Writer {
  int x = 0, y = 0;
  long frames = 0;
  bool live = false;  // played through a pipe as the script comes
  void Frame() {
    IO_Update();
    ++frames;
  }
  void Wait(long n) {
    for (long i = 0; i < n; ++i) Frame();
  }
};

bool RunLine(Writer& w, const std::string& verb, std::istringstream& in, std::string* error) {
  if (verb == "wait") {
    long n = 0;
    if (!(in >> n) || n < 0) return *error = "wait needs a frame count", false;
    w.Wait(n);
  } else if (verb == "key" || verb == "hold" || verb == "release") {
    std::string name;
    in >> name;
    int key = KeyCode(name);
    if (key < 0) return *error = "unknown key '" + name + "'", false;
    if (verb != "release") {
      IO_OnKeyDown(key, false);
      // The window types a control character with these keys, as a live run does.
      if (key == 8 || key == 9 || key == 13 || key == 27) IO_OnChar(static_cast<uint16_t>(key));
    }
    if (verb == "key") w.Frame();
    if (verb != "hold") IO_OnKeyUp(key);
    w.Frame();
  } else if (verb == "move" || verb == "click" || verb == "rclick") {
    if (!(in >> w.x >> w.y)) return *error = verb + " needs x and y", false;
    IO_OnMouseMove(w.x, w.y);
    if (verb == "move") {
      w.Frame();
      return true;
    }
    const int button = verb == "click" ? 1 : 2;
    w.Frame();
    IO_OnMouseButtonDown(button, w.x, w.y);
    w.Frame();
    IO_OnMouseButtonUp(button, w.x, w.y);
    w.Frame();
  } else if (verb == "press") {
    if (!(in >> w.x >> w.y)) return *error = "press needs x and y", false;
    IO_OnMouseMove(w.x, w.y);
    w.Frame();
    IO_OnMouseButtonDown(1, w.x, w.y);
    w.Frame();
  } else if (verb == "lift") {
    IO_OnMouseButtonUp(1, w.x, w.y);
    w.Frame();
  } else if (verb == "type") {
    std::string text;
    std::getline(in >> std::ws, text);
    // A typist's pace: each key down for two frames, then three frames to
    // the next one.
    for (char c : text) {
      const int key = KeyForChar(c);
      if (key) IO_OnKeyDown(key, false);
      IO_OnChar(static_cast<uint8_t>(c));
      w.Frame();
      // The field that takes the character clears it, as the game does in a
      // live run; a recording keeps no stale character for later frames.
      IO_SetLastChar(0);
      w.Frame();
      if (key) IO_OnKeyUp(key);
      w.Wait(3);
    }
  } else if (verb == "mark") {
    std::string name;
    if (!(in >> name)) return *error = "mark needs a name", false;
    std::printf("mark %s %ld\n", name.c_str(), w.frames > 0 ? w.frames : 1);
  } else if (verb == "until") {
    // A pipe's writer decides its lines as it goes: it waits itself.
    if (w.live) return *error = "until holds a recording file, not a live pipe", false;
    std::string pattern;
    std::getline(in >> std::ws, pattern);
    std::regex expression;
    std::string why;
    if (!Playback_CompilePattern(pattern, &expression, &why)) return *error = "until: " + why, false;
    std::printf("until %ld %s\n", w.frames, pattern.c_str());
  } else {
    return *error = "unknown command '" + verb + "'", false;
  }
  return true;
}

// Runs one script line; false (with the message on standard error) when the
// line is malformed.
bool RunScriptLine(Writer& w, const std::string& line, const char* where, int number) {
  std::istringstream in(line);
  std::string verb;
  if (!(in >> verb) || verb[0] == '#') return true;
  std::string error;
  if (RunLine(w, verb, in, &error)) return true;
  std::fprintf(stderr, "%s:%d: %s\n", where, number, error.c_str());
  return false;
}

// The script file as a whole, written to a recording file.
int WriteRecording(const char* scriptPath, const char* recording) {
  std::ifstream script(scriptPath);
  if (!script) {
    std::fprintf(stderr, "cannot read %s\n", scriptPath);
    return 2;
  }
  IO_Init({recording, ""});
  Writer w;
  std::string line;
  for (int number = 1; std::getline(script, line); ++number) {
    if (!RunScriptLine(w, line, scriptPath, number)) {
      IO_End();
      return 2;
    }
  }
  IO_End();
  std::printf("%ld frames\n", w.frames);
  return 0;
}

// The script from standard input into a named pipe the program reads, one
// frame per record; idle frames while no line is waiting. Ends when standard
// input closes.
int FeedPipe(const char* pipePath) {
  // A small pipe keeps the program close behind the script: four records.
  const int keep = open(pipePath, O_RDWR | O_NONBLOCK);
  if (keep < 0) {
    std::fprintf(stderr, "cannot open the pipe %s\n", pipePath);
    return 2;
  }
  fcntl(keep, F_SETPIPE_SZ, 4 * kIORecordSize);
  IO_Init({pipePath, ""});
  Writer w;
  w.live = true;
  std::string pending;
  int number = 0;
  bool open = true;
  while (open || !pending.empty()) {
    const size_t end = pending.find('\n');
    if (end != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!RunScriptLine(w, line, "stdin", ++number)) break;
      // The count of lines played so far, for a scenario that waits for them.
      std::printf("%d\n", number);
      std::fflush(stdout);
      continue;
    }
    if (!open) break;
    pollfd input{0, POLLIN, 0};
    if (poll(&input, 1, 0) > 0) {
      char chunk[4096];
      const ssize_t got = read(0, chunk, sizeof chunk);
      if (got <= 0) {
        open = false;
      } else {
        pending.append(chunk, static_cast<size_t>(got));
      }
      continue;
    }
    w.Frame();
  }
  IO_End();
  close(keep);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--live") return FeedPipe(argv[2]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <script> <recording>\n       %s --live <pipe>\n", argv[0], argv[0]);
    return 2;
  }
  return WriteRecording(argv[1], argv[2]);
}
