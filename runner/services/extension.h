// Extension packages: functions and constants brought into the game from
// outside its scripts. A package lists files; a file is a shared library
// (kind 1) whose functions are bound through external.h, or a script file
// (kind 4); each file lists its functions.
//
// Every record owns the texts it holds. A text that was never set (or set to
// null) reads as null.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/core/value.h"
#include "runner/package/package.h"

// An owned text that may be absent.
class ExtensionText {
 public:
  const char* Get() const { return m_text ? m_text->c_str() : nullptr; }
  void Set(const char* text) { m_text = text ? std::optional<std::string>(text) : std::nullopt; }

 private:
  std::optional<std::string> m_text;
};

inline constexpr int kExtensionArgTypes = 16;
inline constexpr uint32_t kExtensionTypeText = 1;
inline constexpr uint32_t kExtensionTypeReal = 2;
inline constexpr uint32_t kExtensionFileLibrary = 1;
inline constexpr uint32_t kExtensionFileScripts = 4;

class CExtensionPackage;

class CExtensionConstant {
 public:
  virtual ~CExtensionConstant() = default;
  const char* GetName() const { return m_name.Get(); }
  const char* GetValue() const { return m_value.Get(); }

 private:
  ExtensionText m_name, m_value;
};

class CExtensionFunction {
 public:
  virtual ~CExtensionFunction() = default;
  const char* GetName() const { return m_name.Get(); }
  const char* GetExternalName() const { return m_externalName.Get(); }
  uint32_t GetKind() const { return m_kind; }
  int32_t GetId() const { return m_id; }
  int32_t GetArgCount() const { return m_argCount; }
  // The stored type for 0 <= index < 16, else real.
  uint32_t GetArgType(int32_t index) const;
  uint32_t GetReturnType() const { return m_returnType; }
  const char* GetExtra() const { return m_extra.Get(); }
  CExtensionPackage* GetPackage() const { return m_package; }

  void SetName(const char* text) { m_name.Set(text); }
  void SetExternalName(const char* text) { m_externalName.Set(text); }
  void SetKind(uint32_t kind) { m_kind = kind; }
  void SetId(int32_t id) { m_id = id; }
  void SetArgCount(int32_t count) { m_argCount = count; }
  // Ignored for an index outside 0..15.
  void SetArgType(int32_t index, uint32_t type);
  void SetReturnType(uint32_t type) { m_returnType = type; }
  void SetExtra(const char* text) { m_extra.Set(text); }
  void SetPackage(CExtensionPackage* package) { m_package = package; }

 private:
  ExtensionText m_name, m_externalName, m_extra;
  uint32_t m_kind = 0;
  int32_t m_id = 0;
  int32_t m_argCount = -1;
  uint32_t m_argTypes[kExtensionArgTypes] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  uint32_t m_returnType = kExtensionTypeReal;
  CExtensionPackage* m_package = nullptr;  // not owned
};

// A growable array of owned records whose resize deletes what falls off the
// end and fills new slots with default records.
template <class T>
class ExtensionArray {
 public:
  int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
  T* At(int32_t index) const {
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
  }
  void Resize(int32_t n) {
    if (n < 0) n = 0;
    const size_t old = m_items.size();
    m_items.resize(static_cast<size_t>(n));
    for (size_t i = old; i < m_items.size(); ++i) m_items[i] = std::make_unique<T>();
    m_items.shrink_to_fit();
  }
  // Slots allocated: equal to the count after every resize.
  size_t Capacity() const { return m_items.capacity(); }

 private:
  std::vector<std::unique_ptr<T>> m_items;
};

class CExtensionFile {
 public:
  virtual ~CExtensionFile() = default;
  const char* GetFilename() const { return m_fileName.Get(); }
  uint32_t GetKind() const { return m_kind; }
  const char* GetInitFunction() const { return m_init.Get(); }
  const char* GetFinalFunction() const { return m_final.Get(); }
  int32_t GetFunctionCount() const { return m_functions.Count(); }
  CExtensionFunction* GetFunction(int32_t index) const { return m_functions.At(index); }
  int32_t GetConstantCount() const { return m_constants.Count(); }
  CExtensionConstant* GetConstant(int32_t index) const { return m_constants.At(index); }
  size_t FunctionCapacity() const { return m_functions.Capacity(); }

  void SetFilename(const char* text) { m_fileName.Set(text); }
  void SetKind(uint32_t kind) { m_kind = kind; }
  void SetInitFunction(const char* text) { m_init.Set(text); }
  void SetFinalFunction(const char* text) { m_final.Set(text); }
  void SetFunctionCount(int32_t n) { m_functions.Resize(n); }
  void SetConstantCount(int32_t n) { m_constants.Resize(n); }

  // The first function of exactly that name (case-sensitive), or null.
  CExtensionFunction* FindFunction(const char* name) const;

 private:
  ExtensionText m_fileName, m_init, m_final;
  uint32_t m_kind = 0;
  ExtensionArray<CExtensionFunction> m_functions;
  ExtensionArray<CExtensionConstant> m_constants;
};

class CExtensionPackage {
 public:
  CExtensionPackage() { Reset(); }
  virtual ~CExtensionPackage() = default;
  // Clears the texts, names the package "temp" and a number below 999, and
  // empties its files.
  void Reset();

  const char* GetName() const { return m_name.Get(); }
  int32_t GetFileCount() const { return m_files.Count(); }
  CExtensionFile* GetFile(int32_t index) const { return m_files.At(index); }

  void SetName(const char* text) { m_name.Set(text); }
  void SetSecondText(const char* text) { m_second.Set(text); }
  void SetThirdText(const char* text) { m_third.Set(text); }
  void SetFileCount(int32_t n) { m_files.Resize(n); }

  // Asks each file in order; the first hit, or null.
  CExtensionFunction* FindFunction(const char* name) const;

 private:
  ExtensionText m_second, m_name, m_third;
  ExtensionArray<CExtensionFile> m_files;
};

// ---- the game's packages ----
// Builds the package list from the package file's extension records.
void Extension_Load(const package::Slots<package::Extension>& records);
// Drops the maker's own package, indexes every function by id and binds the
// functions of library files. Always true.
bool Extension_Prepare();
// The id of the first package's function of that name, -1 when none.
int32_t Extension_FindFunction(const char* name);
// Calls an extension function by id; false when the id names none.
bool Extension_Call(int32_t id, int32_t argc, RValue* args, RValue* result);
// The routine-id path of script-file functions: id - 500000 dispatched again.
bool Extension_CallById(int32_t routineId, int32_t argc, RValue* args, RValue* result);

// Runs each file's initialisation (or finalisation) function: a script of
// that name when the host finds one, else an extension function of that name
// in the same package. False (reported, aborting) when neither exists or the
// script fails.
bool Extension_CallInitFunctions();
bool Extension_CallFinalFunctions();


int32_t Extension_PackageCount();
CExtensionPackage* Extension_Package(int32_t index);
// Frees every package and the function tables.
void Extension_Free();
