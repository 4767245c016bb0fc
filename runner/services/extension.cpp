#include "runner/services/extension.h"

#include <cstdio>
#include <cstring>

#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/hook_audit.h"
#include "runner/core/random.h"
#include "runner/services/external.h"
#include "runner/services/services_lifetime.h"
#include "runner/shell/error_report.h"
#include "runner/files/paths.h"
#include "runner/world/instance.h"
#include "runner/world/script_list.h"

// ---- records ----

uint32_t CExtensionFunction::GetArgType(int32_t index) const {
  return static_cast<uint32_t>(index) < kExtensionArgTypes ? m_argTypes[index] : kExtensionTypeReal;
}

void CExtensionFunction::SetArgType(int32_t index, uint32_t type) {
  if (static_cast<uint32_t>(index) < kExtensionArgTypes) m_argTypes[index] = type;
}

CExtensionFunction* CExtensionFile::FindFunction(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < GetFunctionCount(); ++i) {
    CExtensionFunction* f = GetFunction(i);
    if (f->GetName() && std::strcmp(f->GetName(), name) == 0) return f;
  }
  return nullptr;
}

void CExtensionPackage::Reset() {
  m_second.Set(nullptr);
  m_name.Set(nullptr);
  m_third.Set(nullptr);
  m_name.Set(("temp" + std::to_string(Random_Int(999))).c_str());
  SetFileCount(0);
}

CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const {
  for (int32_t i = 0; i < GetFileCount(); ++i) {
    if (CExtensionFunction* f = GetFile(i)->FindFunction(name)) return f;
  }
  return nullptr;
}

// ---- the game's packages ----

namespace {

constexpr const char* kMakerPackage = "VexoGames";


// Runs the game's script of that name with no arguments; false when no script
// has the name. *ok is false when a runtime error stopped it, with the
// script's error text in *error.
bool RunScriptNamed(const char* name, bool* ok, std::string* error) {
  const int32_t index = Script_Find(name);
  if (index < 0) return false;
  CInstance temp(0, 0, 0, 0, false);
  RValue result = MakeUndefined();
  *ok = Script_Perform(index, &temp, &temp, 0, nullptr, &result, error);
  RValue_Release(&result);
  return true;
}

template <class F>
void ForEachFunction(F&& f) {
  for (const auto& p : g_ServicesProcess.packages) {
    if (!p) continue;
    for (int32_t i = 0; i < p->GetFileCount(); ++i) {
      CExtensionFile* file = p->GetFile(i);
      for (int32_t k = 0; k < file->GetFunctionCount(); ++k) f(*p, *file, *file->GetFunction(k));
    }
  }
}

bool RunFileFunctions(bool init) {
  for (const auto& p : g_ServicesProcess.packages) {
    if (!p) continue;
    for (int32_t i = 0; i < p->GetFileCount(); ++i) {
      const CExtensionFile* file = p->GetFile(i);
      const char* name = init ? file->GetInitFunction() : file->GetFinalFunction();
      if (!name || !*name) continue;
      bool ok = true;
      std::string error;
      if (RunScriptNamed(name, &ok, &error)) {
        if (!ok) {
          Error_Show(error.c_str(), true);
          return false;
        }
        continue;
      }
      const CExtensionFunction* f = p->FindFunction(name);
      if (!f) {
        char text[1024];
        std::snprintf(
            text, sizeof text,
            init ? "Could not locate initialization function %s" : "Could not locate finalization function %s", name);
        Error_Show(text, true);
        return false;
      }
      RValue result = MakeReal(0);
      Extension_Call(f->GetId(), 0, nullptr, &result);
      RValue_Release(&result);
    }
  }
  return true;
}

}  // namespace

void Extension_Load(const package::Slots<package::Extension>& records) {
  Extension_Free();
  g_ServicesProcess.packages.resize(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    if (!records[i]) continue;
    const package::Extension& e = *records[i];
    auto p = std::make_unique<CExtensionPackage>();
    p->SetName(e.name.c_str());
    p->SetSecondText(e.text2.c_str());
    p->SetThirdText(e.text3.c_str());
    p->SetFileCount(static_cast<int32_t>(e.files.size()));
    for (size_t k = 0; k < e.files.size(); ++k) {
      if (!e.files[k]) continue;
      const package::ExtensionFile& fr = *e.files[k];
      CExtensionFile* file = p->GetFile(static_cast<int32_t>(k));
      file->SetFilename(fr.fileName.c_str());
      file->SetFinalFunction(fr.finalFunction.c_str());
      file->SetInitFunction(fr.initFunction.c_str());
      file->SetKind(fr.kind);
      file->SetFunctionCount(static_cast<int32_t>(fr.functions.size()));
      for (size_t n = 0; n < fr.functions.size(); ++n) {
        if (!fr.functions[n]) continue;
        const package::ExtensionFunction& r = *fr.functions[n];
        CExtensionFunction* f = file->GetFunction(static_cast<int32_t>(n));
        f->SetName(r.name.c_str());
        f->SetId(r.id);
        f->SetKind(r.callKind);
        f->SetReturnType(r.resultType);
        f->SetExternalName(r.externalName.c_str());
        f->SetArgCount(static_cast<int32_t>(r.argumentTypes.size()));
        for (size_t a = 0; a < r.argumentTypes.size(); ++a) f->SetArgType(static_cast<int32_t>(a), r.argumentTypes[a]);
      }
    }
    g_ServicesProcess.packages[i] = std::move(p);
  }
}

bool Extension_Prepare() {
  for (auto& p : g_ServicesProcess.packages) {
    if (p && p->GetName() && std::strcmp(p->GetName(), kMakerPackage) == 0) p.reset();
  }
  // Every id of a function gets its entry, keyed by the id: ids come from the
  // package, and a table as long as the highest id would let one huge id ask
  // for that much memory. Ids between them have no entry, and a call by such
  // an id finds nothing to call; an empty table entry would instead read as a
  // library call of external function 0, which belongs to another library.
  g_ServicesProcess.slots.clear();

  const std::string gameFolder = files::GetFolders().game;
  ForEachFunction([&](CExtensionPackage& p, CExtensionFile& file, CExtensionFunction& f) {
    f.SetPackage(&p);
    if (f.GetId() < 0) return;
    ExtensionFunctionSlot& slot = g_ServicesProcess.slots[f.GetId()];
    slot.function = &f;
    if (file.GetKind() == kExtensionFileLibrary) {
      uint32_t kinds[kExternalMaxArguments + 1] = {};
      for (int32_t a = 0; a <= kExternalMaxArguments; ++a) {
        kinds[a] = f.GetArgType(a) == kExtensionTypeText ? kExternalText : kExternalReal;
      }
      const uint32_t resultKind = f.GetReturnType() == kExtensionTypeText ? kExternalText : kExternalReal;
      const std::string path = gameFolder + (file.GetFilename() ? file.GetFilename() : "");
      const int32_t callType = f.GetKind() == 12 ? 0 : 1;
      slot.externalId = External_Define(path.c_str(), f.GetExternalName(), callType, f.GetArgCount(), kinds,
                                        resultKind);
      slot.callType = ExtensionCallType::Library;
    } else if (file.GetKind() == kExtensionFileScripts) {
      f.SetExtra(nullptr);
      slot.callType = ExtensionCallType::Script;
    }
    // A function of a file of another kind is carried with no call type: a
    // library call type with no binding would call external function 0,
    // which belongs to whatever library was bound first.
  });
  return true;
}

int32_t Extension_FindFunction(const char* name) {
  for (const auto& p : g_ServicesProcess.packages) {
    if (!p) continue;
    if (const CExtensionFunction* f = p->FindFunction(name)) return f->GetId();
  }
  return -1;
}

bool Extension_Call(int32_t id, int32_t argc, RValue* args, RValue* result) {
  const auto found = g_ServicesProcess.slots.find(id);
  if (found == g_ServicesProcess.slots.end()) return false;
  const ExtensionFunctionSlot& slot = found->second;
  switch (slot.callType) {
    case ExtensionCallType::Library: External_Call(slot.externalId, argc, args, result); return true;
    case ExtensionCallType::Script: Extension_CallById(id, argc, args, result); return true;
    case ExtensionCallType::None: break;
  }
  return false;
}

bool Extension_CallById(int32_t routineId, int32_t argc, RValue* args, RValue* result) {
  // Script-file functions have no body in this runner: the id below the
  // routine-id base names nothing, so nothing runs.
  return Extension_Call(routineId - kExtensionIdBase, argc, args, result);
}

bool Extension_CallInitFunctions() { return RunFileFunctions(true); }
bool Extension_CallFinalFunctions() { return RunFileFunctions(false); }


int32_t Extension_PackageCount() { return static_cast<int32_t>(g_ServicesProcess.packages.size()); }
CExtensionPackage* Extension_Package(int32_t index) {
  return index >= 0 && index < Extension_PackageCount() ? g_ServicesProcess.packages[static_cast<size_t>(index)].get()
                                                        : nullptr;
}

void Extension_Free() {
  g_ServicesProcess.slots.clear();
  g_ServicesProcess.packages.clear();
}
