// Calls registered built-ins by name, the way compiled code reaches them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/core/value.h"

// Runs the call when made and releases its arguments and result when it goes.
class CallResult {
 public:
  explicit CallResult(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr)
      : m_args(std::move(args)) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    m_result = MakeUndefined();
    if (const RFunction* f = Function_Entry(id)) {
      g_Call.function = const_cast<RFunction*>(f);
      f->routine(&m_result, self, self, static_cast<int>(m_args.size()), m_args.data());
    }
  }
  ~CallResult() {
    RValue_Release(&m_result);
    for (auto& a : m_args) RValue_Release(&a);
  }
  CallResult(const CallResult&) = delete;
  CallResult& operator=(const CallResult&) = delete;
  double Real() const { return m_result.Kind() == KIND_REAL ? m_result.real : -999; }
  bool IsUndefined() const { return m_result.Kind() == KIND_UNDEFINED; }
  std::string Text() const {
    const char* t = RValue_GetText(&m_result);
    return t ? std::string(t, m_result.str->length) : std::string("<not a string>");
  }

 private:
  std::vector<RValue> m_args;
  RValue m_result;
};

// A call whose result may be looked at or left: `Call("name", {...});` is a
// statement of its own, `Call(...).Real()` reads what it returned.
inline CallResult Call(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr) {
  return CallResult(name, std::move(args), self);
}

inline RValue S(const char* text) {
  RValue v = MakeUndefined();
  RValue_SetString(&v, text);
  return v;
}
inline RValue N(double d) { return MakeReal(d); }
