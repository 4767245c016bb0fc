// A console that keeps what is written to it: the whole text, and each write.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runner/core/console.h"

class CaptureConsole : public tagIConsole {
 public:
  void Output(const char* format, ...) override {
    char line[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
    lines.emplace_back(line);
  }
  bool Has(const std::string& s) const { return text.find(s) != std::string::npos; }
  std::string text;
  std::vector<std::string> lines;
};
