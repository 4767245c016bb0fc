/*
 * Formats printf-style text once and fans it out to standard output, the debugger capture, a
 * watcher and a log file, and turns runtime errors into a stored flag, a captured text or the end
 * of the game. VXError picks the outcome from g_ErrorState and otherwise goes through the
 * callbacks in g_CoreProcess.host, falling back to the output console and std::exit where a
 * callback is null. Console_ReportError takes the same reporting route but leaves the process
 * running.
 */
#include "runner/core/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/core/core_host.h"
#include "runner/core/core_lifetime.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/hook_audit.h"
#include "runner/core/id_pool.h"
#include "runner/core/interpreter.h"
#include "runner/core/memory.h"
#include "platform/platform.h"

namespace {

TConsole g_debugConsole(1);
TConsole g_outputConsole(0);


constexpr uint32_t kErrStreamInitialCapacity = 102400;
constexpr size_t kErrStreamScratch = 16 * 1024;
constexpr size_t kErrorTextMax = 1024;

// Opening and closing the file for each line hands the text to the system at once, so lines
// already logged survive an abrupt end of the process.
void AppendToFile(const char* path, const char* line) {
  if (!path || !*path) return;
  FILE* f = std::fopen(path, "a+");
  if (!f) return;  // the line is lost for this file only
  std::fputs(line, f);
  std::fclose(f);
}

}  // namespace

ConsoleState g_Console{&g_debugConsole, &g_outputConsole, {}};
RuntimeErrorState g_ErrorState;

RUNNER_HOOK_SETTER(Core_InstallHost)
void Core_InstallHost(const CoreHostInterface& host) {
  RUNNER_HOOK_INSTALLED(Core_InstallHost);
  g_CoreProcess.host = host;
  g_InstanceDirectory = host.instances;
}
const CoreHostInterface& CoreHost() { return g_CoreProcess.host; }

void Console_WatchOutput(OutputWatcher watcher) { g_CoreProcess.outputWatcher = watcher; }
OutputWatcher Console_OutputWatcher() { return g_CoreProcess.outputWatcher; }

void TConsole::Output(const char* format, ...) {
  if (!format) return;
  char line[kConsoleLineMax];
  va_list args;
  va_start(args, format);
  if (!g_Console.settings.headless) {
    // vfprintf uses up the argument list it is given, so it gets a copy and the original stays
    // usable for vsnprintf below. Standard output therefore shows the full text, while the other
    // receivers get at most 4095 bytes.
    va_list copy;
    va_copy(copy, args);
    std::vfprintf(stdout, format, copy);
    va_end(copy);
  }
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (const auto capture = Interpreter().debuggerCapture) capture(line);
  if (m_fileSelector == 0 && g_CoreProcess.outputWatcher) g_CoreProcess.outputWatcher(line);
  AppendToFile(m_fileSelector == 1 ? g_Console.settings.debugOutputFile : g_Console.settings.outputFile, line);
  std::fflush(stdout);
}

void Console_StartupFailure(const char* format, ...) {
  if (!format) return;
  char line[kConsoleLineMax];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // Passing the finished line through "%s" keeps a percent sign in it from being read as a new
  // format.
  g_Console.output->Output("%s", line);
  if (g_Console.settings.headless) {
    std::fputs(line, stderr);
    std::fflush(stderr);
  }
}

void Console_ShowMessage(const char* text) {
  if (!text) return;
  // An installed showMessage replaces both the debug line and the plain box.
  if (const auto show = Graphics().device.showMessage) return show(text);
  g_Console.debug->Output("%s\n", text);
  if (!g_Console.settings.headless) platform::ShowMessageBox("Error", text, platform::MessageBoxKind::Error);
}

void Console_MessageBox(const char* caption, const char* text) {
  if (!text) return;
  g_Console.debug->Output("%s\n", text);
  if (!g_Console.settings.headless)
    platform::ShowMessageBox(caption ? caption : "", text, platform::MessageBoxKind::Info);
}

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kErrStreamInitialCapacity), m_text(static_cast<char*>(KW_ALLOC(kErrStreamInitialCapacity))) {
  m_text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() { KW_FREE(m_text); }

void TErrStreamConsole::Output(const char* format, ...) {
  if (!format) return;
  static char scratch[kErrStreamScratch];
  va_list args;
  va_start(args, format);
  std::vsnprintf(scratch, sizeof scratch, format, args);
  va_end(args);
  size_t current = std::strlen(m_text);
  size_t added = std::strlen(scratch);
  // With 102400 bytes, 102000 used and 500 more to add, 102502 reaches the limit and the block
  // grows by 1524 to 103924.
  if (current + added + 2 >= m_capacity) {
    m_capacity += static_cast<uint32_t>(added + 1024);
    m_text = static_cast<char*>(KW_REALLOC(m_text, m_capacity));
  }
  std::memcpy(m_text + current, scratch, added + 1);
}

void VXError(const char* format, ...) {
  // Suppression wins over capture and returns before formatting, so capturedText is left as it
  // was.
  if (g_ErrorState.suppress) {
    g_ErrorState.failed = true;
    return;
  }
  char text[kErrorTextMax];
  va_list args;
  va_start(args, format);
  if (format) {
    std::vsnprintf(text, sizeof text, format, args);
  } else {
    text[0] = '\0';
  }
  va_end(args);
  if (g_ErrorState.capture) {
    Console_CaptureError(text);
    return;
  }
  if (g_CoreProcess.host.reportError) {
    g_CoreProcess.host.reportError(text, true);
  } else {
    g_Console.output->Output("ERROR!!! :: %s\n", text);
  }
  // A child game's error returns to the caller here, so code after a VXError call can still run.
  if (g_ErrorState.childGame) {
    if (g_CoreProcess.host.endChildGame) g_CoreProcess.host.endChildGame();
    return;
  }
  if (g_CoreProcess.host.exitProcess) {
    g_CoreProcess.host.exitProcess(1);
    return;
  }
  id_pool::LeaveObjectsAtExit();
  std::exit(1);
}

void Console_CaptureError(const char* text) {
  // Tested before the flag is raised; a caller must clear `failed` first, or the new text is
  // dropped.
  if (!g_ErrorState.failed) g_ErrorState.capturedText = text ? text : "";
  g_ErrorState.failed = true;
}

void Console_ReportError(const char* text, bool abort) {
  if (!text) text = "";
  if (g_CoreProcess.host.reportError) {
    g_CoreProcess.host.reportError(text, abort);
  } else {
    g_Console.output->Output("ERROR!!! :: %s\n", text);
  }
}
