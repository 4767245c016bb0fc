#include "runner/data/json.h"

#include <json-c/json.h>

#include <cctype>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/numeric.h"
#include "runner/data/ds.h"

namespace {

// Nesting deeper than this is cut (a structure that holds itself would never end).
constexpr int kMaxDepth = 64;

struct JsonDeleter {
  void operator()(json_object* j) const { json_object_put(j); }
};
using JsonPtr = std::unique_ptr<json_object, JsonDeleter>;

json_object* FromRValue(const RValue* v, int depth);

// A number of any kind as a real; 0 for a kind that holds none.
double NumberOf(const RValue& v) {
  switch (v.Kind()) {
    case KIND_INT32: return v.v32;
    case KIND_INT64: return static_cast<double>(v.v64);
    case KIND_REAL:
    case KIND_BOOL: return v.real;
    default: return 0;
  }
}

json_object* Real(double d) {
  // "%lf" would write inf and nan, which no JSON reader takes back; json-c
  // writes Infinity, -Infinity and NaN, which json_decode reads.
  if (!std::isfinite(d)) return json_object_new_double(d);
  char text[512];
  std::snprintf(text, sizeof text, "%lf", d);
  return json_object_new_double_s(d, text);
}

json_object* FromMap(const CDS_Map& map, int depth) {
  json_object* obj = json_object_new_object();
  map.ForEach([&](const RValue& key, const RValue& value) {
    std::string name;
    if (key.Kind() == KIND_STRING) {
      const char* t = RValue_GetText(&key);
      name = t ? std::string(t, key.str->length) : std::string();
    } else {
      // Any number kind (the interpreter's integers too) by its integer
      // part; reading an integer's bits as a real would give a wrong name.
      const double d = std::trunc(NumberOf(key));
      if (std::fabs(d) < 9.2e18) {
        name = std::to_string(static_cast<long long>(d));
      } else {
        char text[512];
        std::snprintf(text, sizeof text, "%.0f", d);
        name = text;
      }
    }
    json_object_object_add(obj, name.c_str(), FromRValue(&value, depth + 1));
  });
  return obj;
}

json_object* FromList(CDS_List& list, int depth) {
  json_object* arr = json_object_new_array();
  for (int32_t i = 0; i < list.Size(); ++i) json_object_array_add(arr, FromRValue(list.GetValue(i), depth + 1));
  return arr;
}

// Every element of every row, one flat array.
json_object* FromArray(const RValue* v, int depth) {
  json_object* arr = json_object_new_array();
  if (!v->arr) return arr;
  for (int32_t r = 0; r < v->arr->rowCount; ++r) {
    const ArrayRow& row = v->arr->rows[r];
    for (int32_t c = 0; c < row.length; ++c) json_object_array_add(arr, FromRValue(&row.items[c], depth + 1));
  }
  return arr;
}

json_object* FromRValue(const RValue* v, int depth) {
  if (depth > kMaxDepth) return nullptr;
  if (v->Kind() == KIND_REAL && (v->kind & DS_MARKS)) {
    // A mark on a number out of any index's range names no structure.
    const int32_t index = Num_TruncToInt32(v->real);
    if (v->kind & DS_MARK_MAP) {
      if (CDS_Map* m = DsMaps().Get(index)) return FromMap(*m, depth);
    } else if (CDS_List* l = DsLists().Get(index)) {
      return FromList(*l, depth);
    }
    return nullptr;
  }
  switch (v->Kind()) {
    case KIND_REAL: return Real(v->real);
    // The interpreter's integers and booleans are numbers too: as null they
    // would be lost from the text (and from a map saved through it).
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL: return Real(NumberOf(*v));
    case KIND_STRING: {
      const char* t = RValue_GetText(v);
      return json_object_new_string_len(t ? t : "", t ? static_cast<int>(v->str->length) : 0);
    }
    case KIND_PTR: {
      char text[32];
      std::snprintf(text, sizeof text, "%p", v->ptr);
      return json_object_new_string(text);
    }
    case KIND_ARRAY: return FromArray(v, depth);
    case KIND_UNDEFINED: return json_object_new_object();
    default: return nullptr;
  }
}

// ---- reading ----
//
// Decoding has a reader of its own: keys keep every character (an escaped
// NUL included) and numbers too large for 64-bit integers read as doubles.
// Like json-c's parser it stops at the end of the first complete value and
// leaves what follows unread. It takes what the lenient JSON of
// scripts and web pages holds: comments, single-quoted strings, trailing
// commas, true/false/null in any case, NaN and Infinity.

struct Node {
  enum Kind { kNull, kBool, kNumber, kString, kObject, kArray } kind = kNull;
  bool flag = false;
  double number = 0;
  std::string text;
  std::vector<std::string> keys;  // object members, in first-seen order
  std::vector<Node> items;        // object member values or array elements
};

class Reader {
 public:
  explicit Reader(const std::string& t) : s_(t) {}

  // The first value of the text; false when it does not parse. Text after
  // it is not read.
  bool Document(Node* out) { return Value(out, 1); }

 private:
  bool AtEnd() const { return pos_ >= s_.size(); }
  char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }

  // Skips white space and comments; false for a comment left open.
  bool Space() {
    while (!AtEnd()) {
      const char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '*') {
        const size_t close = s_.find("*/", pos_ + 2);
        if (close == std::string::npos) return false;
        pos_ = close + 2;
      } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
        const size_t eol = s_.find('\n', pos_ + 2);
        pos_ = eol == std::string::npos ? s_.size() : eol + 1;
      } else {
        break;
      }
    }
    return true;
  }

  bool Word(const char* w) {
    const size_t n = std::strlen(w);
    if (s_.size() - pos_ < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(s_[pos_ + i])) != w[i]) return false;
    pos_ += n;
    return true;
  }

  bool Value(Node* out, int depth) {
    if (depth > kMaxDepth || !Space() || AtEnd()) return false;
    const char c = s_[pos_];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"' || c == '\'') {
      out->kind = Node::kString;
      return String(&out->text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return Number(out);
    out->kind = Node::kBool;
    if (Word("true")) return out->flag = true;
    if (Word("false")) return true;
    out->kind = Node::kNumber;
    if (Word("nan")) return out->number = std::numeric_limits<double>::quiet_NaN(), true;
    if (Word("infinity")) return out->number = std::numeric_limits<double>::infinity(), true;
    out->kind = Node::kNull;
    return Word("null");
  }

  bool Object(Node* out, int depth) {
    out->kind = Node::kObject;
    ++pos_;
    std::unordered_map<std::string, size_t> seen;
    for (;;) {
      if (!Space() || AtEnd()) return false;
      if (s_[pos_] == '}') break;
      std::string key;
      if ((s_[pos_] != '"' && s_[pos_] != '\'') || !String(&key) || !Space() || Peek() != ':') return false;
      ++pos_;
      Node value;
      if (!Value(&value, depth + 1)) return false;
      // A repeated key keeps its first place and takes the later value.
      auto [at, fresh] = seen.emplace(key, out->keys.size());
      if (fresh) {
        out->keys.push_back(std::move(key));
        out->items.push_back(std::move(value));
      } else {
        out->items[at->second] = std::move(value);
      }
      if (!Space() || AtEnd()) return false;
      if (s_[pos_] == ',') {
        ++pos_;
      } else if (s_[pos_] != '}') {
        return false;
      }
    }
    ++pos_;
    return true;
  }

  bool Array(Node* out, int depth) {
    out->kind = Node::kArray;
    ++pos_;
    for (;;) {
      if (!Space() || AtEnd()) return false;
      if (s_[pos_] == ']') break;
      out->items.emplace_back();
      if (!Value(&out->items.back(), depth + 1) || !Space() || AtEnd()) return false;
      if (s_[pos_] == ',') {
        ++pos_;
      } else if (s_[pos_] != ']') {
        return false;
      }
    }
    ++pos_;
    return true;
  }

  // -?digits[.digits*][(e|E)[+|-]digits], and -Infinity. Every number is
  // read as a double, so integers of any length keep their magnitude.
  bool Number(Node* out) {
    out->kind = Node::kNumber;
    const size_t start = pos_;
    if (Peek() == '-') {
      ++pos_;
      if (Word("infinity")) return out->number = -std::numeric_limits<double>::infinity(), true;
    }
    auto digits = [this] {
      const size_t from = pos_;
      while (!AtEnd() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (!digits()) return false;
    if (Peek() == '.') {
      ++pos_;
      digits();
    }
    bool negativeExponent = false;
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      if (Peek() == '+' || Peek() == '-') negativeExponent = s_[pos_++] == '-';
      if (!digits()) return false;
    }
    const char* first = s_.data() + start;
    const char* last = s_.data() + pos_;
    const auto [end, ec] = std::from_chars(first, last, out->number);
    if (ec == std::errc::result_out_of_range) {
      const double magnitude = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
      out->number = *first == '-' ? -magnitude : magnitude;
    } else if (ec != std::errc() || end != last) {
      // "1." is a number here; the standard reader stops before the point.
      const std::string trimmed(first, last - (last[-1] == '.' ? 1 : 0));
      const auto again = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), out->number);
      if (again.ec != std::errc()) return false;
    }
    return true;
  }

  int Hex4() {
    if (s_.size() - pos_ < 4) return -1;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_ + i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return -1;
      v = v * 16 + d;
    }
    pos_ += 4;
    return v;
  }

  static void PutUtf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // A string in double or single quotes; \u escapes become UTF-8 (an
  // unpaired surrogate becomes U+FFFD) and may hold NUL.
  bool String(std::string* out) {
    const char quote = s_[pos_++];
    for (;;) {
      if (AtEnd()) return false;
      const char c = s_[pos_++];
      if (c == quote) return true;
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (AtEnd()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
        case '\'': out->push_back(e); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u': {
          int cp = Hex4();
          if (cp < 0) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.compare(pos_, 2, "\\u") == 0) {
            const size_t back = pos_;
            pos_ += 2;
            const int low = Hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              PutUtf8(out,
                      0x10000 + ((static_cast<uint32_t>(cp) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00));
              break;
            }
            pos_ = back;
          }
          PutUtf8(out, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : static_cast<uint32_t>(cp));
          break;
        }
        default: return false;
      }
    }
  }

  const std::string& s_;
  size_t pos_ = 0;
};

void ToRValue(const Node& j, RValue* out, int depth);

void FillMap(CDS_Map& map, const Node& obj, int depth) {
  for (size_t i = 0; i < obj.keys.size(); ++i) {
    if (obj.items[i].kind == Node::kNull) continue;  // null members are left out
    RValue k = MakeUndefined(), v = MakeUndefined();
    RValue_SetStringLen(&k, obj.keys[i].data(), static_cast<uint32_t>(obj.keys[i].size()));
    ToRValue(obj.items[i], &v, depth + 1);
    map.Add(&k, &v);
    RValue_Release(&k);
    RValue_Release(&v);
  }
}

void ToRValue(const Node& j, RValue* out, int depth) {
  *out = MakeReal(0);  // a null element of a list is the real 0
  switch (j.kind) {
    case Node::kBool: *out = MakeReal(j.flag ? 1 : 0); return;
    case Node::kNumber: *out = MakeReal(j.number); return;
    case Node::kString: RValue_SetStringLen(out, j.text.data(), static_cast<uint32_t>(j.text.size())); return;
    // A structure takes its index before what it holds is made.
    case Node::kObject: {
      auto* map = new CDS_Map;
      *out = MakeReal(DsMapNewSlot(map));
      out->kind |= DS_MARK_MAP;
      FillMap(*map, j, depth);
      return;
    }
    case Node::kArray: {
      auto* list = new CDS_List;
      *out = MakeReal(DsListNewSlot(list));
      out->kind |= DS_MARK_LIST;
      for (const Node& item : j.items) {
        RValue v = MakeUndefined();
        ToRValue(item, &v, depth + 1);
        list->Add(&v);
        RValue_Release(&v);
      }
      return;
    }
    case Node::kNull: return;
  }
}

std::unique_ptr<Node> Parse(const std::string& text) {
  auto root = std::make_unique<Node>();
  if (!Reader(text).Document(root.get())) return nullptr;
  return root;
}

}  // namespace

json_object* JSON_FromRValue(const RValue* value) { return FromRValue(value, 0); }

bool JSON_EncodeMapToText(int32_t map, std::string* out) {
  CDS_Map* m = DsMaps().Get(map);
  if (!m) return false;
  JsonPtr obj(FromMap(*m, 0));
  *out = json_object_to_json_string_ext(obj.get(), JSON_C_TO_STRING_SPACED);
  return true;
}

int32_t JSON_DecodeToMap(const std::string& input) {
  std::string text = input;
  // White space as the C library's isspace counts it.
  constexpr const char* kSpace = " \t\n\v\f\r";
  size_t first = text.find_first_not_of(kSpace);
  size_t last = text.find_last_not_of(kSpace);
  const bool object = first != std::string::npos && text[first] == '{' && text[last] == '}';
  if (!object) {
    const bool array = first != std::string::npos && text[first] == '[' && text[last] == ']';
    text = array ? R"({ "default" : )" + text + " }" : R"({ "default" : ")" + text + R"(" })";
  }
  std::unique_ptr<Node> parsed = Parse(text);
  if (!parsed) parsed = Parse(R"({ "default" : ")" + text + R"(" })");
  if (!parsed || parsed->kind != Node::kObject) return -1;
  auto* map = new CDS_Map;
  const int32_t index = DsMapNewSlot(map);
  FillMap(*map, *parsed, 0);
  return index;
}

int32_t JSON_ObjectTextToMap(const std::string& text, int32_t map) {
  std::unique_ptr<Node> parsed = Parse(text);
  if (!parsed || parsed->kind != Node::kObject) return -1;
  if (map != -1) {
    if (CDS_Map* m = DsMaps().Get(map)) FillMap(*m, *parsed, 0);
    return -1;
  }
  auto* m = new CDS_Map;
  const int32_t index = DsMapNewSlot(m);
  FillMap(*m, *parsed, 0);
  return index;
}

void F_JsonEncode(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  std::string text;
  JSON_EncodeMapToText(VXGetInt32(args, 0), &text);
  RValue_SetStringLen(result, text.data(), static_cast<uint32_t>(text.size()));
}

void F_JsonDecode(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  std::string text;
  const char* t = args[0].Kind() == KIND_STRING ? RValue_GetText(&args[0]) : nullptr;
  if (t && *t) {
    text = t;
  } else {
    char buf[512];
    std::snprintf(buf, sizeof buf, R"({ "default" : "%.2f" })", VXGetReal(args, 0));
    text = buf;
  }
  *result = MakeReal(JSON_DecodeToMap(text));
}
