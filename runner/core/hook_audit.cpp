/*
 * Collects the hook setters as their audit objects are constructed and reports which of them have
 * been called. The registry holds pointers, not copies, and each query reads the flags afresh, so
 * a report shows the state at the moment it is made.
 */
#include "runner/core/hook_audit.h"

#include <algorithm>

namespace {

// Filled during static initialisation, so it is created on first use.
std::vector<HookSetterAudit*>& Registry() {
  static std::vector<HookSetterAudit*> registry;
  return registry;
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

}  // namespace

// Nothing takes the pointer out again, so the object must live as long as the audit is used.
HookSetterAudit::HookSetterAudit(const char* name) : m_name(name) { Registry().push_back(this); }

std::vector<HookAuditEntry> HookAudit_Entries() {
  std::vector<HookAuditEntry> entries;
  for (const HookSetterAudit* a : Registry()) entries.push_back({a->Name(), a->IsInstalled()});
  std::sort(entries.begin(), entries.end(),
            [](const HookAuditEntry& x, const HookAuditEntry& y) { return x.name < y.name; });
  return entries;
}

std::vector<std::string> HookAudit_Missing() {
  std::vector<std::string> missing;
  for (const HookAuditEntry& e : HookAudit_Entries())
    if (!e.installed) missing.push_back(e.name);
  return missing;
}

// With B and A registered and only A called, the lines are "Hook setters (2): A B" and "Hook
// setters not installed: B".
std::string HookAudit_Report() {
  std::vector<std::string> all;
  for (const HookAuditEntry& e : HookAudit_Entries()) all.push_back(e.name);
  const std::vector<std::string> missing = HookAudit_Missing();
  std::string out = "Hook setters (" + std::to_string(all.size()) + "): " + Join(all) + "\n";
  out += missing.empty() ? "Hook setters: all installed\n" : "Hook setters not installed: " + Join(missing) + "\n";
  return out;
}
