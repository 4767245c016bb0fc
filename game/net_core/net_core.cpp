/*
 * Builds page addresses, starts web requests under limits chosen by their kind, and checks or
 * formats text and numbers before they are shown or used. A page query runs from PageRequest
 * through PageAddress and QueryValue to WebGet, which hands back what the runner's request call
 * returns; the reply is read later through AsyncEntry, as the master server scripts do. The list
 * helpers work on variables of the current instance. The only state kept here is the notice sink,
 * which must be set before TellPlayer has any effect.
 */
#include "game/net_core/net_core.h"

#include <algorithm>
#include <cmath>

#include "assets/resource_ids.h"
#include "runner/net/http.h"

namespace game::net {

namespace {

constexpr int64_t kTextReplyBytes = 64 * 1024;
constexpr int64_t kClipBytes = 131072;
constexpr int64_t kAvatarBytes = 16384;

// What each kind may cost. The master's pages are asked every few seconds
// and answer at once; downloads are at most a clip's or an avatar's size;
// an upload carries the credentials and follows no redirect.
HttpLimits LimitsOf(Web kind) {
  switch (kind) {
    case Web::kUpdateCheck: return {20000, kTextReplyBytes, true};
    case Web::kMasterPage: return {10000, kTextReplyBytes, true};
    case Web::kSignpost: return {20000, kTextReplyBytes, true};
    case Web::kFileQuery: return {10000, kTextReplyBytes, true};
    case Web::kTauntDownload: return {60000, kClipBytes, true};
    case Web::kAvatarDownload: return {30000, kAvatarBytes, true};
    case Web::kUpload: return {60000, kTextReplyBytes, false};
  }
  // Reached only by a value that is none of the listed kinds, which then gets default limits.
  return {};
}

}  // namespace

Value WebGet(Web kind, const Value& address) {
  // A named local, so the limits stay in place until the request call below has returned.
  HttpLimitsScope limits(LimitsOf(kind));
  return Call(bi::http_get, address);
}

Value WebGetFile(Web kind, const Value& address, const Value& localName) {
  HttpLimitsScope limits(LimitsOf(kind));
  return Call(bi::http_get_file, address, localName);
}

Value WebPost(Web kind, const Value& address, const Value& headers, const Value& body) {
  HttpLimitsScope limits(LimitsOf(kind));
  return Call(bi::http_request, address, "POST", headers, body);
}

bool Same(const Value& a, const Value& b) { return std::fabs(a.Real() - b.Real()) <= kTolerance; }

void Seek(const Value& buffer, int32_t offset) { Call(bi::buffer_seek, buffer, 0, offset); }

void Write(const Value& buffer, int type, const Value& value) { Call(bi::buffer_write, buffer, type, value); }

int32_t Tell(const Value& buffer) { return Call(bi::buffer_tell, buffer).Int(); }

std::string AddressText(const Value& ip, const Value& port) {
  const std::string address = Call(bi::string, ip).Text();
  if (!port.IsNumber()) return address;
  const double p = port.Real();
  // Written as a negated range so that NaN fails too. Port 0, 70000 or 80.5 leaves the address
  // without a port.
  if (!(p >= 1 && p <= 65535) || p != std::floor(p)) return address;
  return address + ":" + Call(bi::string, port).Text();
}

std::string PingText(const Value& ping) {
  if (!ping.IsNumber()) return "-";
  const double ms = ping.Real();
  if (!(ms >= 0 && ms <= 999)) return "-";
  return Call(bi::string, ping).Text();
}

std::string PageAddress(const Value& page) {
  return Global(g::master_server).Get().Text() + Global(g::web_files_location).Get().Text() + page.Text();
}

Value PageRequest(g::Global page, std::initializer_list<std::pair<const char*, Value>> query) {
  std::string address = PageAddress(Global(page));
  // Keys are added as they stand, so the caller supplies the leading "?" or "&"; only the values
  // are encoded.
  for (const auto& [key, value] : query) address += key + QueryValue(value);
  return WebGet(Web::kMasterPage, address);
}

std::string QueryValue(const Value& value) {
  if (!value.IsString()) return value.Text();
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes above 127 give a table index of 0 to 15 after the shift. A space
  // (0x20) becomes %20, and a two-byte UTF-8 character becomes two escapes.
  for (unsigned char c : value.Text()) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
                 c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Takes exactly four groups of one to three digits, each at most 255. In "1234.1.1.1" the group
// stops after 123 and the 4 is refused for not being a dot; "1.2.3." fails on its empty last
// group.
bool IsDottedAddress(std::string_view text) {
  int parts = 0;
  size_t i = 0;
  while (true) {
    size_t start = i;
    int number = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
      number = number * 10 + (text[i] - '0');
      ++i;
    }
    if (i == start || number > 255) return false;
    ++parts;
    if (i == text.size()) return parts == 4;
    if (text[i] != '.' || parts == 4) return false;
    ++i;
  }
}

bool IsPeerAddress(std::string_view text) {
  if (!IsDottedAddress(text)) return false;
  if (text == "0.0.0.0" || text == "255.255.255.255") return false;
  // The dotted check above guarantees a short leading number, so stoi cannot throw. First numbers
  // 224 to 239 are the multicast range.
  const int first = std::stoi(std::string(text.substr(0, text.find('.'))));
  return first < 224 || first > 239;
}

bool IsWholeNumberIn(std::string_view text, int64_t lowest, int64_t highest) {
  // Eighteen digits always fit in int64_t, so the sum below cannot overflow. Signs and spaces are
  // refused.
  if (text.empty() || text.size() > 18) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= lowest && value <= highest;
}

double HealthByte(const Value& health) {
  if (!health.IsNumber()) return 0;
  return std::clamp(std::floor(health.Real()), 0.0, 255.0);
}

Value AsyncEntry(const char* key) { return Call(bi::ds_map_find_value, Builtin(bv::async_load), key); }

void MakeLists(std::span<const v::Instance> lists) {
  for (v::Instance list : lists) Self(list) = Call(bi::ds_list_create);
}

void ClearLists(std::span<const v::Instance> lists) {
  for (v::Instance list : lists) Call(bi::ds_list_clear, Self(list));
}

void DestroyLists(std::span<const v::Instance> lists) {
  constexpr int kDsList = 2;
  for (v::Instance list : lists) {
    Value id = Self(list);
    // The variable may hold something other than a list id, or the id of a list already gone, so
    // both are checked before destroying.
    if (id.IsNumber() && IsSet(Call(bi::ds_exists, id, kDsList))) Call(bi::ds_list_destroy, id);
  }
}

int32_t InMapController() { return velmorant::res::object::obj_init_level; }

namespace {
NoticeSink g_noticeSink = nullptr;
}  // namespace

void SetNoticeSink(NoticeSink sink) { g_noticeSink = sink; }

void TellPlayer(const Value& text) {
  // Without a sink the text is dropped.
  if (g_noticeSink) g_noticeSink(text);
}

}  // namespace game::net
