// The runner's two kinds of callback object: a broadcast callback bound to an
// owner's member for one answer record, and a call result that answers one
// asynchronous call, matched by its call handle. Both are registered with the
// client library through the export table.
#pragma once

#include <unordered_set>

#include "runner/services/steam_client.h"
#include "runner/services/steam_library.h"

template <class Owner, class Record>
class CCallback final : public steam::CallbackBase {
 public:
  using Member = void (Owner::*)(Record*);
  CCallback() = default;
  CCallback(const CCallback&) = delete;
  CCallback& operator=(const CCallback&) = delete;
  ~CCallback() {
    if (Registered() && SteamApi().unregisterCallback) SteamApi().unregisterCallback(this);
  }

  void Register(Owner* owner, Member member) {
    if (!owner || !member) return;
    if (Registered() && SteamApi().unregisterCallback) SteamApi().unregisterCallback(this);
    m_owner = owner;
    m_member = member;
    callbackId = Record::kId;
    if (SteamApi().registerCallback) SteamApi().registerCallback(this, Record::kId);
  }

  void Run(void* data, bool, steam::CallHandle) override { Run(data); }
  void Run(void* data) override {
    if (m_owner && m_member) (m_owner->*m_member)(static_cast<Record*>(data));
  }
  int32_t GetCallbackSizeBytes() override { return static_cast<int32_t>(sizeof(Record)); }

 private:
  Owner* m_owner = nullptr;
  Member m_member = nullptr;
};

template <class Owner, class Record>
class CCallResult final : public steam::CallbackBase {
 public:
  using Member = void (Owner::*)(Record*, bool ioFailure);
  CCallResult() { callbackId = Record::kId; }
  CCallResult(const CCallResult&) = delete;
  CCallResult& operator=(const CCallResult&) = delete;
  ~CCallResult() { Cancel(); }

  // Arms the object for one call; a zero handle leaves it unregistered.
  void Set(steam::CallHandle call, Owner* owner, Member member) {
    if (m_call && SteamApi().unregisterCallResult) SteamApi().unregisterCallResult(this, m_call);
    m_call = call;
    m_owner = owner;
    m_member = member;
    if (call && SteamApi().registerCallResult) SteamApi().registerCallResult(this, call);
  }
  void Cancel() {
    if (m_call && SteamApi().unregisterCallResult) SteamApi().unregisterCallResult(this, m_call);
    m_call = 0;
  }
  bool Active() const { return m_call != 0; }
  steam::CallHandle Handle() const { return m_call; }

  // The handle is cleared before the owner runs: the owner may re-arm or
  // destroy this object.
  void Run(void* data, bool ioFailure, steam::CallHandle call) override {
    if (call != m_call) return;
    m_call = 0;
    if (m_owner && m_member) (m_owner->*m_member)(static_cast<Record*>(data), ioFailure);
  }
  void Run(void* data) override {
    m_call = 0;
    if (m_owner && m_member) (m_owner->*m_member)(static_cast<Record*>(data), false);
  }
  int32_t GetCallbackSizeBytes() override { return static_cast<int32_t>(sizeof(Record)); }

 private:
  steam::CallHandle m_call = 0;
  Owner* m_owner = nullptr;
  Member m_member = nullptr;
};

// Every handler made for one request is listed while it lives, so the
// shutdown can free those whose answer never came.
class PendingHandler {
 public:
  PendingHandler() { Live().insert(this); }
  PendingHandler(const PendingHandler&) = delete;
  PendingHandler& operator=(const PendingHandler&) = delete;
  virtual ~PendingHandler() { Live().erase(this); }
  static void DestroyAll() {
    while (!Live().empty()) delete *Live().begin();
  }

 private:
  static std::unordered_set<PendingHandler*>& Live() {
    static std::unordered_set<PendingHandler*> live;
    return live;
  }
};

// A handler made for one request: it owns its call result and deletes itself
// once its answer has been handled. A call that never started (handle 0) is
// released at once, since no answer can come for it.
template <class Self, class Record>
class OneShotHandler : public PendingHandler {
 public:
  // Takes ownership of `self`.
  static void Arm(Self* self, steam::CallHandle call) {
    if (!call) {
      delete self;
      return;
    }
    self->m_result.Set(call, self, &OneShotHandler::OnAnswer);
  }

 protected:
  virtual void OnResult(Record* record, bool ioFailure) = 0;

 private:
  void OnAnswer(Record* record, bool ioFailure) {
    OnResult(record, ioFailure);
    delete this;
  }
  CCallResult<OneShotHandler, Record> m_result;
};
