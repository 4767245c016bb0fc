// The storefront tests' world: a private program folder (where steam_appid.txt
// goes and the client library is looked for), the consoles captured, a fresh
// built-in table, and the asynchronous events read back as plain pairs.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/net/async_requests.h"
#include "runner/services/steam.h"
#include "tests/shell/builtin_call.h"
#include "tests/support/capture_console.h"
#include "tests/support/temp_save_area.h"

// One value of an event map, as text: reals as integers when whole, int64 as
// "i64:<n>", strings as themselves, a list as "list:<size>".
using EventPairs = std::map<std::string, std::string>;

inline std::string Show(const RValue& v) {
  if (v.Kind() == KIND_STRING) {
    const char* t = RValue_GetText(&v);
    return t ? t : "<no text>";
  }
  if (v.Kind() == KIND_INT64) return "i64:" + std::to_string(v.v64);
  if (v.Kind() == KIND_REAL) {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", v.real);
    return b;
  }
  return "kind:" + std::to_string(v.Kind());
}

inline EventPairs PairsOf(int32_t map) {
  EventPairs pairs;
  if (CDS_Map* m = DsGetMap(map)) {
    m->ForEach([&](const RValue& k, const RValue& v) { pairs[Show(k)] = Show(v); });
  }
  return pairs;
}

// The result of calling a built-in by name.
inline RValue Invoke(const char* name, std::vector<RValue> args = {}) {
  int32_t id = -1;
  EXPECT_TRUE(Function_Find(name, &id)) << name;
  RValue result = MakeUndefined();
  if (const RFunction* f = Function_Entry(id)) {
    f->routine(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
  }
  for (auto& a : args) RValue_Release(&a);
  return result;
}
inline double Real(const char* name, std::vector<RValue> args = {}) {
  RValue r = Invoke(name, std::move(args));
  const double d = r.Kind() == KIND_REAL ? r.real : -999;
  RValue_Release(&r);
  return d;
}
inline RValue I64(int64_t v) { return MakeInt64(v); }

class SteamTest : public ::testing::Test {
 protected:
  SteamTest() : area("steam_test") {}
  void SetUp() override {
    m_debug = g_Console.debug;
    m_output = g_Console.output;
    g_Console.debug = &debug;
    g_Console.output = &output;
    std::filesystem::create_directories(area.root / "bin");
    Steam_SetProgramFolder((area.root / "bin").string().append("/").c_str());
    Steam_ResetRun();
    Function_Free();
    Async_Clear();
  }
  void TearDown() override {
    Steam_ResetRun();
    Async_Clear();
    Ds_DestroyAll();
    if (m_fake) platform::CloseLibrary(m_fake);
    Function_Free();
    Steam_SetProgramFolder(nullptr);
    g_Console.debug = m_debug;
    g_Console.output = m_output;
  }

  // Puts a client library beside the program and holds it open for the test.
  void InstallLibrary(const char* built) {
    const auto target = area.root / "bin" / "steam_api.so";
    std::filesystem::copy_file(built, target, std::filesystem::copy_options::overwrite_existing);
    std::string error;
    m_fake = platform::OpenLibrary(target.string(), &error);
    ASSERT_NE(m_fake, nullptr) << error;
  }
  template <class Fn>
  Fn Fake(const char* name) {
    auto fn = reinterpret_cast<Fn>(platform::FindSymbol(m_fake, name));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }
  std::string FakeLog() { return Fake<const char* (*)()>("FakeSteam_Log")(); }

  // Starts the client through the fake library with app id 480.
  void StartWithFake() {
    InstallLibrary(VELMORANT_FAKE_STEAM);
    Fake<void (*)()>("FakeSteam_Reset")();
    Steam_InitWithAppId(480);
    Steam_RegisterFunctions();
    ASSERT_TRUE(Steam_IsInitialised()) << debug.text;
  }

  // The events posted so far, oldest first (each map built once).
  std::vector<EventPairs> Events() {
    std::vector<EventPairs> events;
    for (HTTP_REQ_CONTEXT* r = Async_Head(); r; r = r->next) {
      if (r->status != ASYNC_FINISHED || !r->result) continue;
      int32_t map = -1;
      const int32_t subtype = r->result(r, r->userData, &map);
      EventPairs pairs = PairsOf(map);
      pairs["<subtype>"] = std::to_string(subtype);
      events.push_back(pairs);
    }
    return events;
  }

  TempSaveArea area;
  CaptureConsole debug, output;

 private:
  tagIConsole* m_debug = nullptr;
  tagIConsole* m_output = nullptr;
  void* m_fake = nullptr;
};
