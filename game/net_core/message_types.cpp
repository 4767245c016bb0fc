#include "game/net_core/message_types.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/net_core/net_core.h"

namespace game::net {

namespace {

constexpr Direction H = Direction::kHostToClient;
constexpr Direction C = Direction::kClientToHost;
constexpr Delivery kPlain = Delivery::kPlain;
constexpr Delivery kRel = Delivery::kReliable;
constexpr Delivery kEither = Delivery::kPlainOrReliable;
constexpr Delivery kInMatch = Delivery::kReliableInMatch;
constexpr Delivery kDirect = Delivery::kDirectReply;
constexpr Delivery kShort = Delivery::kShortHeader;
constexpr const char* kSenders = nullptr;  // repeated, conditional or the sender's own layout
#define M(name) Id(Msg::k##name)

// A row's field kinds as the table's words: " u16 coord coord" without its
// first blank.
constexpr const char* Kinds(const char* words) { return words[0] == ' ' ? words + 1 : words; }

const std::vector<MessageLayout> kTable = {
#define F(kind, field) " " #kind
#define FIXED(name, direction, delivery, role, ...) {M(name), direction, delivery, role, Kinds("" __VA_ARGS__)},
#define OPEN(name, direction, delivery, role) {M(name), direction, delivery, role, kSenders},
#include "game/net_core/messages.def"
#undef OPEN
#undef FIXED
#undef F
};

#undef M

// The compiled layouts, by direction and type.
struct Compiled {
  std::array<std::array<std::unique_ptr<CompiledLayout>, 256>, 2> rows;
  std::vector<std::string> errors;
};

const Compiled& CompiledTable() {
  static const Compiled table = [] {
    Compiled c;
    for (const MessageLayout& m : kTable) {
      if (m.fields == nullptr || m.type < 0 || m.type > 255) continue;
      auto layout = std::make_unique<CompiledLayout>();
      if (!CompileLayout(m.fields, layout.get())) {
        c.errors.push_back("message " + std::to_string(m.type) + ": " + m.fields);
        continue;
      }
      c.rows[m.direction == Direction::kHostToClient ? 0 : 1][m.type] = std::move(layout);
    }
    return c;
  }();
  return table;
}

int BufferCode(Kind kind) {
  switch (kind) {
    case Kind::kS8: return kS8;
    case Kind::kU16:
    case Kind::kCoord:
    case Kind::kComputer: return kU16;
    case Kind::kS16: return kS16;
    case Kind::kU32: return kU32;
    case Kind::kS32: return 6;
    case Kind::kF32: return 8;
    case Kind::kBool: return kBool;
    case Kind::kString: return kString;
    default: return kU8;
  }
}

}  // namespace

const char* MessageName(int type) {
  switch (type) {
#define MESSAGE_ID(name, number) \
  case number:                   \
    return #name;
#include "game/net_core/message_ids.def"
#undef MESSAGE_ID
    default: return "";
  }
}

const CompiledLayout* CompiledFields(int type, Direction direction) {
  if (type < 0 || type > 255) return nullptr;
  return CompiledTable().rows[direction == Direction::kHostToClient ? 0 : 1][type].get();
}

bool CompileMessageTable(std::vector<std::string>* errors) {
  const Compiled& c = CompiledTable();
  if (errors) *errors = c.errors;
  return c.errors.empty();
}

const std::vector<MessageLayout>& MessageTable() { return kTable; }

const MessageLayout* FindMessage(int type, Direction direction) {
  auto it = std::find_if(kTable.begin(), kTable.end(),
                         [&](const MessageLayout& m) { return m.type == type && m.direction == direction; });
  return it == kTable.end() ? nullptr : &*it;
}

std::vector<int> FieldCodes(const MessageLayout& layout) {
  std::vector<int> codes;
  CompiledLayout compiled;
  if (layout.fields == nullptr) return codes;
  if (!CompileLayout(layout.fields, &compiled)) return {kEnd};
  for (Kind kind : compiled.kinds) codes.push_back(BufferCode(kind));
  return codes;
}

int FieldWidth(int code) {
  switch (code) {
    case kU8:
    case kS8:
    case kBool: return 1;
    case kU16:
    case kS16: return 2;
    case kU32:
    case 6:
    case 8: return 4;
    default: return 0;
  }
}

namespace {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// A layout made up by a handler, compiled the first time its text is seen
// (null when a word names no kind): the handlers read every datagram with a
// few texts of their own. The texts are the handlers' literals and the
// taunt query's runs of one to 255 u16 fields, so the cache stays small.
const CompiledLayout* CompiledText(const char* fields) {
  static std::unordered_map<std::string, std::optional<CompiledLayout>, TextHash, std::equal_to<>> cache;
  auto it = cache.find(std::string_view(fields));
  if (it == cache.end()) {
    CompiledLayout compiled;
    std::optional<CompiledLayout> entry;
    if (CompileLayout(fields, &compiled)) entry = std::move(compiled);
    it = cache.emplace(fields, std::move(entry)).first;
  }
  return it->second ? &*it->second : nullptr;
}

}  // namespace

bool ReadFields(const Value& buffer, int32_t size, const MessageLayout& layout, bool withReliableId,
                std::vector<Value>* out) {
  if (layout.fields == nullptr) return false;
  // A row of the table is compiled already; a layout made up by a handler
  // is compiled once per text.
  const bool inTable = &layout >= kTable.data() && &layout < kTable.data() + kTable.size();
  const CompiledLayout* compiled = inTable ? CompiledFields(layout.type, layout.direction) : nullptr;
  if (compiled == nullptr) compiled = CompiledText(layout.fields);
  if (compiled == nullptr) return false;
  std::span<const uint8_t> bytes = BufferBytes(buffer);
  if (size < 0 || static_cast<size_t>(size) < bytes.size()) bytes = bytes.first(size < 0 ? 0 : size);
  int32_t start = Tell(buffer);
  if (start < 0) return false;
  ByteReader reader(bytes, static_cast<size_t>(start));
  std::vector<Value> values;
  if (ReadFields(&reader, *compiled, &values) != ReadStatus::kOk) return false;
  if (withReliableId) {
    uint8_t id = reader.U8();
    if (!reader.ok()) return false;
    values.emplace_back(id);
  }
  Seek(buffer, static_cast<int32_t>(reader.position()));
  *out = std::move(values);
  return true;
}

}  // namespace game::net
