#include "game/net_core/net_core.h"

#include <cmath>

#include "assets/resource_ids.h"

namespace game::net {

bool Same(const Value& a, const Value& b) { return std::fabs(a.Real() - b.Real()) <= kTolerance; }

void Seek(const Value& buffer, int32_t offset) { Call(bi::buffer_seek, buffer, 0, offset); }

void Write(const Value& buffer, int type, const Value& value) { Call(bi::buffer_write, buffer, type, value); }

int32_t Tell(const Value& buffer) { return Call(bi::buffer_tell, buffer).Int(); }

std::string PageAddress(const Value& page) {
  return Global(g::master_server).Get().Text() + Global(g::web_files_location).Get().Text() + page.Text();
}

Value PageRequest(g::Global page, std::initializer_list<std::pair<const char*, Value>> query) {
  std::string address = PageAddress(Global(page));
  for (const auto& [key, value] : query) address += key + QueryValue(value);
  return Call(bi::http_get, address);
}

std::string QueryValue(const Value& value) {
  if (!value.IsString()) return value.Text();
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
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
    if (id.IsNumber() && IsSet(Call(bi::ds_exists, id, kDsList))) Call(bi::ds_list_destroy, id);
  }
}

int32_t InMapController() { return velmorant::res::object::obj_init_level; }

}  // namespace game::net
