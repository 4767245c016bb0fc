#include "runner/net/http_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/core/args.h"
#include "runner/data/buffer.h"
#include "runner/data/ds.h"
#include "runner/net/http.h"
#include "runner/files/paths.h"

namespace {

enum class ReplyKind { Text, File, Buffer };

struct ReplyContext {
  ReplyKind kind = ReplyKind::Text;
  std::string localName;
  std::string resolvedPath;
  int32_t buffer = -1;
};

bool AcceptedUrl(const char* url) {
  return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// With no transfers at all the request's id is answered, and no event will
// come for it.
bool TransfersReady(RValue* result) {
  if (HTTP_Open()) return true;
  *result = MakeReal(Async_NextId());
  return false;
}

void AddCommon(CDS_Map* map, HTTP_REQ_CONTEXT* r) {
  map->AddText("id", r->id, nullptr);
  map->AddText("url", 0.0, r->hasUrl ? r->url.c_str() : "");
}

int32_t ReplyResult(HTTP_REQ_CONTEXT* r, void* userData, int32_t* mapIndex) {
  auto* ctx = static_cast<ReplyContext*>(userData);
  auto* map = new CDS_Map();
  AddCommon(map, r);
  int32_t received = std::min<int32_t>(r->received, r->Capacity());
  const uint8_t* body = r->data.data();
  double status = received >= 1 ? 0 : -1;
  switch (ctx->kind) {
    case ReplyKind::Text: {
      std::string text(reinterpret_cast<const char*>(body), static_cast<size_t>(std::max(received, 0)));
      map->AddText("result", 0.0, text.c_str());
      break;
    }
    case ReplyKind::File: {
      // A whole reply is written, an empty body as an empty file; a request
      // that failed (no reply, or one refused or cut short) writes nothing,
      // so the name keeps what it held.
      // (Every record given to this routine is one of the HTTP client's.)
      const bool replied = r->httpStatus > 0 && static_cast<HTTP_REQ_CONTEXT_WIN32*>(r)->errorText.empty();
      bool written = replied && LoadSave_WriteFile(ctx->localName, body, static_cast<size_t>(std::max(received, 0)));
      status = written ? 0 : -1;
      map->AddText("result", 0.0, ctx->resolvedPath.c_str());
      break;
    }
    case ReplyKind::Buffer: {
      double cursor = 0;
      if (IBuffer* b = Buffer_Lookup(ctx->buffer)) {
        if (received > 0) {
          int32_t end = CopyMemoryToBuffer(b, body, received, 0, received, b->GetCursor(), true, false, false);
          if (end >= 0) b->Seek(0, end);
        }
        cursor = b->GetCursor();
      }
      map->AddText("result", cursor, nullptr);
      map->AddText("contentLength", received, nullptr);
      map->AddText("sizeDownloaded", received, nullptr);
      break;
    }
  }
  map->AddText("http_status", r->httpStatus, nullptr);
  map->AddText("response_headers", r->headerMap, nullptr);
  map->AddText("status", status, nullptr);
  *mapIndex = DsMapNewSlot(map);
  return 62;
}

void ReplyCleanup(HTTP_REQ_CONTEXT* r) {
  delete static_cast<ReplyContext*>(r->userData);
  r->userData = nullptr;
}

bool ValueText(const RValue& v, std::string* out) {
  if (v.Kind() == KIND_STRING) {
    const char* t = RValue_GetText(&v);
    *out = t ? t : "";
    return true;
  }
  if (v.Kind() == KIND_REAL || v.Kind() == KIND_INT32 || v.Kind() == KIND_INT64 || v.Kind() == KIND_BOOL) {
    double d = v.Kind() == KIND_INT32 ? v.v32 : v.Kind() == KIND_INT64 ? static_cast<double>(v.v64) : v.real;
    char text[64];
    if (std::floor(d) == d && std::fabs(d) < 1e15) {
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(d));
    } else {
      std::snprintf(text, sizeof text, "%.2f", d);
    }
    *out = text;
    return true;
  }
  return false;
}

}  // namespace

std::string HTTP_BuildHeaderText(int32_t mapIndex, int32_t* contentLength) {
  *contentLength = -1;
  std::string text;
  CDS_Map* map = DsGetMap(mapIndex);
  if (!map) return text;
  map->ForEach([&](const RValue& key, const RValue& value) {
    std::string k, v;
    if (!ValueText(key, &k) || !ValueText(value, &v)) return;
    // A line break would let a value start a header (or a body) of its own.
    if (k.find_first_of("\r\n") != std::string::npos || v.find_first_of("\r\n") != std::string::npos) return;
    text += k + ": " + v + "\r\n";
    if (k == "Content-Length") *contentLength = std::atoi(v.c_str());
  });
  return text;
}

void F_HttpGet(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  *result = MakeReal(-1);
  if (argc < 1) return;
  const char* url = VXGetString(args, 0);
  if (!AcceptedUrl(url) || !TransfersReady(result)) return;
  int32_t id = Async_NextId();
  HTTP_Get(url, 0, ReplyResult, ReplyCleanup, new ReplyContext{});
  *result = MakeReal(id);
}

void F_HttpPostString(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  *result = MakeReal(-1);
  if (argc < 2) return;
  const char* url = VXGetString(args, 0);
  if (!AcceptedUrl(url) || !TransfersReady(result)) return;
  const char* body = VXGetString(args, 1);
  int32_t id = Async_NextId();
  HTTP_Post(url, body ? body : "", ReplyResult, ReplyCleanup, new ReplyContext{});
  *result = MakeReal(id);
}

void F_HttpGetFile(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  *result = MakeReal(-1);
  if (argc < 2) return;
  const char* url = VXGetString(args, 0);
  if (!AcceptedUrl(url) || !TransfersReady(result)) return;
  const char* local = VXGetString(args, 1);
  auto* ctx = new ReplyContext{};
  ctx->kind = ReplyKind::File;
  ctx->localName = local ? local : "";
  // A name the save area refuses resolves to nothing; the reply then reports
  // status -1 and nothing is written.
  ctx->resolvedPath = LoadSave_SavePath(ctx->localName);
  if (!ctx->resolvedPath.empty()) File_CreateDirectoryFor(ctx->resolvedPath);
  int32_t id = Async_NextId();
  HTTP_Get(url, 0, ReplyResult, ReplyCleanup, ctx);
  *result = MakeReal(id);
}

void F_HttpRequest(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
  *result = MakeReal(-1);
  if (argc < 4) return;
  const char* url = VXGetString(args, 0);
  if (!AcceptedUrl(url) || !TransfersReady(result)) return;
  const char* method = VXGetString(args, 1);
  int32_t contentLength = -1;
  std::string headers;
  if (args[2].Kind() != KIND_STRING) headers = HTTP_BuildHeaderText(VXGetInt32(args, 2), &contentLength);

  auto* ctx = new ReplyContext{};
  std::vector<uint8_t> body;
  bool bodyGiven = false;
  const RValue& bodyArg = args[3];
  // A text body, else a buffer index. An empty text names no buffer: read as
  // a number it would be buffer 0, whose bytes would go out as the body or be
  // overwritten by the reply; it sends no body.
  if (bodyArg.Kind() == KIND_STRING && RValue_GetText(&bodyArg) && RValue_GetText(&bodyArg)[0] != '\0') {
    const char* text = RValue_GetText(&bodyArg);
    size_t n = std::min<size_t>(std::strlen(text), kHttpReplyCapacity);
    body.assign(text, text + n);
    bodyGiven = true;
  } else if (IBuffer* b = bodyArg.Kind() == KIND_STRING ? nullptr : Buffer_Lookup(VXGetInt32(args, 3))) {
    if (b->GetCursor() != 0) {
      // Never more than the buffer holds, whatever Content-Length says.
      const uint8_t* data = b->GetData();
      int32_t size = b->GetSize();
      int32_t count = 0;
      if (contentLength >= 0) {
        count = std::min(contentLength, size);
      } else {
        int32_t limit = std::min(size, kHttpReplyCapacity);
        while (count < limit && data[count] != 0) ++count;
      }
      body.assign(data, data + count);
      bodyGiven = true;
    } else {
      ctx->kind = ReplyKind::Buffer;
      ctx->buffer = VXGetInt32(args, 3);
    }
  }
  int32_t id = Async_NextId();
  HTTP_Request(url, method ? method : "GET", headers.c_str(), bodyGiven ? body.data() : nullptr, ReplyResult,
               ReplyCleanup, ctx, bodyGiven ? static_cast<int32_t>(body.size()) : 0);
  *result = MakeReal(id);
}
