// Starting other programs, always with an argument vector (never through a
// shell), and handing a web address or a file to the desktop's opener.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits a command-line text into arguments: blanks separate them, double
// quotes group them, a backslash before a quote keeps the quote.
std::vector<std::string> SplitArguments(std::string_view text);

// Starts argv[0] (searched on PATH) with its arguments in `folder` (the
// current folder when empty). With `wait` the call returns when the program
// ends, calling `whileWaiting` (when given) every 50 ms until then. False when
// it could not be started; a program that started and then failed, whatever
// its exit code, was started.
bool RunProgram(const std::vector<std::string>& argv, const std::string& folder, bool wait,
                const std::function<void()>& whileWaiting = {});

// Opens an http(s) address or an existing file or folder with the desktop's
// opener (xdg-open). Anything else is refused.
bool OpenWithDesktop(const std::string& target);

}  // namespace platform
