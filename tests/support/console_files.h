// The consoles' files for tests, as -output and -debugoutput name them.
#pragma once

#include <filesystem>
#include <string>

#include "runner/core/console.h"
#include "tests/support/test_files.h"

namespace testfiles {

// The output console's and the debug output's files (as -output and
// -debugoutput name them) in a folder, while the object lives.
class ConsoleFiles {
 public:
  explicit ConsoleFiles(const std::filesystem::path& folder)
      : output_((folder / "output.log").string()), debug_((folder / "debug.log").string()) {
    std::filesystem::remove(output_);
    std::filesystem::remove(debug_);
    g_Console.settings.outputFile = output_.c_str();
    g_Console.settings.debugOutputFile = debug_.c_str();
  }
  ~ConsoleFiles() {
    g_Console.settings.outputFile = nullptr;
    g_Console.settings.debugOutputFile = nullptr;
  }
  ConsoleFiles(const ConsoleFiles&) = delete;
  ConsoleFiles& operator=(const ConsoleFiles&) = delete;
  std::string Output() const { return Get(output_); }
  std::string Debug() const { return Get(debug_); }

 private:
  std::string output_, debug_;
};

}  // namespace testfiles
