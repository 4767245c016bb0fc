#include "runner/app/dialogs_async.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <thread>

#include "platform/devices.h"
#include "runner/app/app_lifetime.h"
#include "runner/data/ds_builtins.h"
#include "runner/net/async_requests.h"


class DialogRequest : public HTTP_REQ_CONTEXT {
 public:
  DialogRequest(DialogKind kind, std::string caption, std::string prompt, std::string def)
      : HTTP_REQ_CONTEXT(nullptr, 0, BuildMap, Forget, nullptr, false),
        kind(kind),
        caption(Dialog_CutText(std::move(caption))),
        prompt(Dialog_CutText(std::move(prompt))),
        def(Dialog_CutText(std::move(def))) {
    step = Poll;
    HTTP_REQ_CONTEXT::kind = 1;  // the request list's word for a dialog record
  }
  ~DialogRequest() override {
    if (worker.joinable()) worker.join();
  }

  // A dialog the desktop cannot show (no dialog tool, no display) answers as
  // cancelled: the desktop gives no way to tell it from a cancel, and a
  // request kept waiting would hold every later one for the rest of the run.
  void Show() {
    worker = std::thread([this] {
      auto& dialogs = platform::GetDialogs();
      switch (kind) {
        case DialogKind::Input:
          answered = dialogs.Input(caption, prompt, def, text);
          text = Dialog_CutTyped(std::move(text));
          break;
        case DialogKind::Question: answered = dialogs.Question(caption, prompt); break;
        case DialogKind::Message:
          dialogs.Message(caption, prompt);
          answered = true;
          break;
        case DialogKind::Login: answered = dialogs.Login(caption, prompt, text, password) && !text.empty(); break;
      }
      done = true;
    });
  }

  // The answer is taken on the main thread once the worker has finished.
  static void Poll(HTTP_REQ_CONTEXT* record) {
    auto* r = static_cast<DialogRequest*>(record);
    if (r->status == ASYNC_FINISHED || !r->done) return;
    r->worker.join();
    r->status = ASYNC_FINISHED;
  }

  static int32_t BuildMap(HTTP_REQ_CONTEXT* record, void*, int32_t* mapIndex) {
    auto* r = static_cast<DialogRequest*>(record);
    const double id = r->id;
    switch (r->kind) {
      case DialogKind::Input: {
        const std::string result = r->answered ? r->text : std::string();
        *mapIndex = CreateDsMap(4, "id", id, nullptr, "result", 0.0, result.c_str(), "value", std::atof(result.c_str()),
                                nullptr, "status", r->answered ? 1.0 : 0.0, nullptr);
        break;
      }
      case DialogKind::Question:
        *mapIndex = CreateDsMap(4, "id", id, nullptr, "result", 0.0, r->answered ? "1" : "", "value",
                                r->answered ? 1.0 : 0.0, nullptr, "status", r->answered ? 1.0 : 0.0, nullptr);
        break;
      case DialogKind::Message: *mapIndex = CreateDsMap(2, "id", id, nullptr, "status", 1.0, nullptr); break;
      case DialogKind::Login: {
        // Status: 0 when cancelled or without a user name, else the name's length plus one.
        const double status = r->answered ? static_cast<double>(r->text.size() + 1) : 0.0;
        *mapIndex = CreateDsMap(4, "id", id, nullptr, "username", 0.0, r->answered ? r->text.c_str() : "", "password",
                                0.0, r->answered ? r->password.c_str() : "", "status", status, nullptr);
        break;
      }
    }
    return kAsyncEventDialog;
  }

  // After its event the request leaves the queue and the next one is shown.
  static void Forget(HTTP_REQ_CONTEXT* record) {
    auto* r = static_cast<DialogRequest*>(record);
    if (!g_AppGame.dialogs.empty() && g_AppGame.dialogs.front() == r) {
      g_AppGame.dialogs.pop_front();
      if (!g_AppGame.dialogs.empty()) g_AppGame.dialogs.front()->Show();
    }
  }

  DialogKind kind;
  std::string caption, prompt, def;
  std::thread worker;
  std::atomic<bool> done{false};
  bool answered = false;
  std::string text, password;
};

namespace {

int32_t Ask(DialogKind kind, const std::string& caption, const std::string& prompt, const std::string& def) {
  auto* r = new DialogRequest(kind, caption, prompt, def);
  g_AppGame.dialogs.push_back(r);
  if (g_AppGame.dialogs.size() == 1) r->Show();
  return r->id;
}

// The length of the character starting with this byte (1 for a stray byte).
size_t CharLength(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

std::string CutBytes(std::string text, size_t bytes) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + CharLength(static_cast<unsigned char>(text[end]));
    if (next > bytes) break;
    end = next;
  }
  text.resize(std::min(end, text.size()));
  return text;
}

}  // namespace

int32_t InputQueryAsync(const std::string& caption, const std::string& prompt, const std::string& def) {
  return Ask(DialogKind::Input, caption, prompt, def);
}
int32_t QuestionAsync(const std::string& caption, const std::string& text) {
  return Ask(DialogKind::Question, caption, text, "");
}
int32_t MessageAsync(const std::string& caption, const std::string& text) {
  return Ask(DialogKind::Message, caption, text, "");
}
int32_t LoginAsync(const std::string& userDefault, const std::string& passwordDefault) {
  return Ask(DialogKind::Login, "Login", userDefault, passwordDefault);
}

std::string Dialog_CutText(std::string text) { return CutBytes(std::move(text), 8193); }
std::string Dialog_CutName(std::string text) { return CutBytes(std::move(text), 259); }

std::string Dialog_CutTyped(std::string text) {
  constexpr size_t kTypedUnits = 4096;
  size_t end = 0, units = 0;
  while (end < text.size()) {
    const size_t length = CharLength(static_cast<unsigned char>(text[end]));
    units += length == 4 ? 2 : 1;  // a character past the basic plane takes two units
    if (units > kTypedUnits) break;
    end += length;
  }
  text.resize(std::min(end, text.size()));
  return text;
}

void Dialogs_Shutdown() {
  // The records themselves belong to the request list, which deletes them.
  for (DialogRequest* r : g_AppGame.dialogs)
    if (r->worker.joinable()) r->worker.join();
  g_AppGame.dialogs.clear();
}
