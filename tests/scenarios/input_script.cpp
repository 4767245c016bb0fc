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
//   type 127.0.0.1      each character typed on its own pair of frames
//   mark menu           prints "mark menu N": frame N (counted from 1) is the
//                       first that has seen every input before the mark
//
// Keys are named (space enter escape backspace tab shift control left right
// up down) or given as a single letter or digit, or as a key number.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "runner/input/io.h"

namespace {

int KeyCode(const std::string& name) {
  static const std::map<std::string, int> kNamed = {
      {"backspace", 8}, {"tab", 9},   {"enter", 13}, {"shift", 16}, {"control", 17},
      {"escape", 27},   {"space", 32}, {"left", 37},  {"up", 38},    {"right", 39},
      {"down", 40},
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
  static const std::map<char, int> kPunctuation = {{';', 186}, {'=', 187}, {',', 188}, {'-', 189}, {'.', 190},
                                                  {'/', 191}, {'\'', 222}, {'!', 49}, {'?', 191}};
  if (auto it = kPunctuation.find(c); it != kPunctuation.end()) return it->second;
  return 0;
}

struct Writer {
  int x = 0, y = 0;
  long frames = 0;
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
  } else if (verb == "type") {
    std::string text;
    std::getline(in >> std::ws, text);
    for (char c : text) {
      const int key = KeyForChar(c);
      if (key) IO_OnKeyDown(key, false);
      IO_OnChar(static_cast<uint8_t>(c));
      w.Frame();
      // The field that takes the character clears it, as the game does in a
      // live run; a recording keeps no stale character for later frames.
      IO_SetLastChar(0);
      if (key) IO_OnKeyUp(key);
      w.Frame();
    }
  } else if (verb == "mark") {
    std::string name;
    if (!(in >> name)) return *error = "mark needs a name", false;
    std::printf("mark %s %ld\n", name.c_str(), w.frames > 0 ? w.frames : 1);
  } else {
    return *error = "unknown command '" + verb + "'", false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <script> <recording>\n", argv[0]);
    return 2;
  }
  std::ifstream script(argv[1]);
  if (!script) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  IO_Init({argv[2], ""});
  Writer w;
  std::string line;
  for (int number = 1; std::getline(script, line); ++number) {
    std::istringstream in(line);
    std::string verb;
    if (!(in >> verb) || verb[0] == '#') continue;
    std::string error;
    if (!RunLine(w, verb, in, &error)) {
      std::fprintf(stderr, "%s:%d: %s\n", argv[1], number, error.c_str());
      IO_End();
      return 2;
    }
  }
  IO_End();
  std::printf("%ld frames\n", w.frames);
  return 0;
}
