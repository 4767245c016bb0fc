// The start-up audit of the runner's hook setters.
//
// A hook setter is how one module hands another a routine it cannot link to
// (the world cannot call the drawing module, the buffers cannot reach the
// surfaces). A setter that the program never calls leaves its feature dead
// while every test of the module, which installs its own hook, still passes.
// So each setter declares itself with RUNNER_HOOK_SETTER next to its
// definition, which registers it when the program starts, and marks itself
// installed with RUNNER_HOOK_INSTALLED when it is called. Once start-up is
// done the program writes the audit to the debug console.
#pragma once

#include <string>
#include <vector>

class HookSetterAudit {
 public:
  explicit HookSetterAudit(const char* name);
  HookSetterAudit(const HookSetterAudit&) = delete;
  HookSetterAudit& operator=(const HookSetterAudit&) = delete;
  void Installed() { m_installed = true; }
  const char* Name() const { return m_name; }
  bool IsInstalled() const { return m_installed; }

 private:
  const char* m_name;
  bool m_installed = false;
};

#define RUNNER_HOOK_SETTER(name)             \
  namespace {                                \
  HookSetterAudit g_hookAudit_##name(#name); \
  }
#define RUNNER_HOOK_INSTALLED(name) g_hookAudit_##name.Installed()

struct HookAuditEntry {
  std::string name;
  bool installed = false;
};
// Every registered setter of this program, sorted by name.
std::vector<HookAuditEntry> HookAudit_Entries();
// The names of the registered setters that were never called.
std::vector<std::string> HookAudit_Missing();
// Two lines for the debug console: "Hook setters (n): a b c\n", then either
// "Hook setters: all installed\n" or "Hook setters not installed: x y\n".
std::string HookAudit_Report();
