// Text and number utilities: numeric tests, splitting at a separator, the
// decimal split of numbers sent in packets, clock texts, file extensions,
// random texts and numbers, sanitising and address masking.
#include <cmath>
#include <cstring>
#include <string>

#include "game/player_registry/scripts.h"
#include "runner/core/utf8.h"

namespace game {

namespace {

Value Length(const Value& text) { return Call(bi::string_length, text); }
Value CharAt(const Value& text, const Value& position) { return Call(bi::string_char_at, text, position); }
Value Count(const Value& part, const Value& text) { return Call(bi::string_count, part, text); }

// The numeric tests: a "-" is accepted in first place, digits anywhere, and
// "." anywhere when `decimal` is set.
Value NumericTest(const Value& value, bool decimal) {
  Value s = Call(bi::string, value);
  if (s == "") return 0;
  Value n = Length(s);
  for (int32_t i = 1; i <= n.Int(); ++i) {
    Value c = CharAt(s, i);
    bool accepted = (i == 1 && c == "-") || (decimal && c == ".");
    for (int digit = 0; digit <= 9 && !accepted; ++digit) accepted = c == Call(bi::string, digit);
    if (!accepted) return 0;
  }
  return 1;
}

// Splits `text` at every `separator`; each piece goes to `store`. The text
// after the last separator is not a piece. Returns the piece count.
template <class Store>
int32_t Split(const Value& text, const Value& separator, Store&& store) {
  Value rest = text;
  int32_t n = Count(separator, rest).Int();
  for (int32_t i = 0; i < n; ++i) {
    Value p = Call(bi::string_pos, separator, rest);
    store(i, Call(bi::string_copy, rest, 1, p - 1));
    rest = Call(bi::string_delete, rest, 1, p);
  }
  return n;
}

// The explode variants that fill an array variable of the caller.
Value SplitInto(v::Instance var, const Value& text, const Value& separator) {
  return Split(text, separator, [var](int32_t i, const Value& piece) { Self(var).Set(i, piece); });
}

// The characters of an allowed set, as the text built-ins decode them.
class CharacterSet {
 public:
  explicit CharacterSet(const char* allowed) {
    for (const char* p = allowed; *p;) {
      const uint16_t c = UTF8_DecodeChar(&p);
      bits_[c >> 6] |= uint64_t{1} << (c & 63);
    }
  }
  bool Has(uint16_t c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }

 private:
  uint64_t bits_[65536 / 64] = {};
};

// Keeps the characters of `text` that are in `allowed`, in one pass over the
// bytes. Characters are stepped and decoded as string_char_at and
// string_count do, so a malformed sequence counts as the character those
// built-ins make of it, and a kept character keeps its own bytes. A text with
// nothing to drop comes back as it was; otherwise it ends at its first zero
// byte, as the replacing built-in's result does. `sv` ends one past the
// length of the result.
Value Sanitise(const Value& text, const CharacterSet& allowed) {
  if (!text.IsString()) {
    // Not a text: string_length reports the value's kind, as before.
    Self(v::sv) = 1;
    Length(text);
    return text;
  }
  const char* s = text.Raw().str ? text.Raw().str->text : nullptr;
  if (!s) s = "";
  // Runs of kept characters are copied whole when a character is dropped.
  std::string kept;
  const char* run = s;
  const char* p = s;
  int32_t characters = 0;
  bool dropped = false;
  while (*p) {
    const char* start = p;
    uint16_t c;
    if (static_cast<unsigned char>(*p) < 0x80) {
      c = static_cast<unsigned char>(*p++);
    } else {
      c = UTF8_DecodeChar(&p);
    }
    if (allowed.Has(c)) {
      ++characters;
      continue;
    }
    if (!dropped) kept.reserve(std::strlen(s));
    kept.append(run, start);
    run = p;
    dropped = true;
  }
  Self(v::sv) = characters + 1;
  if (!dropped) return text;
  kept.append(run, p);
  return Value(kept);
}

constexpr const char* kServerSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz-_^ ";
constexpr const char* kServerSafePlus =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz-_^ '.@&*()$\u00a3%!`:;,[]{}=+<>?/\\~";

// Two digits at least: 5 gives "05", 12 gives "12", 125 gives "125".
std::string TwoDigits(double n) {
  std::string out = n < 10 ? "0" : "";
  out += Value(n).Text();
  return out;
}

}  // namespace

// ---- numbers ----

GAME_SCRIPT(Is_Numeric) { return NumericTest(args[0], false); }

GAME_SCRIPT(Is_Numeric_Or_Decimal) { return NumericTest(args[0], true); }

GAME_SCRIPT(is_decimal) { return Count(".", Call(bi::string, args[0])) > 0 ? 1 : 0; }

GAME_SCRIPT(real2) { return Call(bi::real, Call(bi::string_digits, Call(bi::string, args[0]))); }

GAME_SCRIPT(Make_Positive) {
  Self(v::ret_res) = args[0];
  if (Self(v::ret_res) < 0) Self(v::ret_res) = -Self(v::ret_res).Get();
  return Self(v::ret_res);
}

GAME_SCRIPT(Break_Decimal) {
  double x = args[0].Real();
  double whole = 0, fraction = 0;
  if (x > MathEpsilon || x < -MathEpsilon) {
    whole = x > 0 ? std::floor(x) : std::ceil(x);
    if (Value(whole) != Value(x)) fraction = std::floor((x - whole) * 100) / 100;
  }
  Self(v::cnum1) = whole;
  Self(v::cnum2) = fraction;
  Self(v::cnew_angle) = whole + fraction;
  return {};
}

GAME_SCRIPT(Combine_For_Decimal) {
  Value whole = Call(bi::string, args[0]), fraction = Call(bi::string, args[1]);
  Value joint = Length(fraction) == 1 ? Value(".0") : Value(".");
  return Call(bi::real, whole + joint + fraction);
}

GAME_SCRIPT(Get_Time_Format_String) {
  double t = args[0].Real();
  double minutes = std::floor(t / 60000);
  double seconds = std::floor((t - minutes * 60000) / 1000);
  return TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

// ---- splitting ----

GAME_SCRIPT(Explode) {
  Value pieces;
  int32_t n = Split(args[0], args[1], [&pieces](int32_t i, const Value& piece) { pieces.Set(i, piece); });
  return n > 0 ? pieces : Value();
}

GAME_SCRIPT(explode_script) { return SplitInto(v::explode, args[0], args[1]); }

GAME_SCRIPT(Explode_Ban) { return SplitInto(v::explode_ban, args[0], args[1]); }

GAME_SCRIPT(explode_script2) { return SplitInto(v::explode2, args[0], args[1]); }

GAME_SCRIPT(explode_script3) { return SplitInto(v::explode3, args[0], args[1]); }

GAME_SCRIPT(File_Get_Extension) {
  Value result = "";
  Value n = Count(".", args[0]);
  Self(v::explode) = 0;
  if (n > 0) {
    explode_script({args[0] + ".", "."});
    Value pieces = Self(v::explode);
    if (pieces.IsArray() && pieces.Length() >= n.Int()) result = Call(bi::string_lower, pieces[n.Int()]);
    Self(v::explode) = 0;
  }
  return result;
}

// ---- random texts and numbers ----

// A number of five digits, 10000-64999: copies take numbers below 10000 for
// no one, so a draw that starts with 0 is drawn again.
GAME_SCRIPT(Random_Computer_Number) {
  for (;;) {
    std::string digits = Value(std::ceil(Random(6))).Text() + Value(std::floor(Random(5))).Text();
    for (int i = 2; i < 5; ++i) digits += Value(std::floor(Random(10))).Text();
    Value n = Call(bi::real, digits);
    if (n >= 10000 && n <= 64999) return n;
  }
}

GAME_SCRIPT(Random_Alphanumeric) {
  const Value alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
  Value s = "";
  for (int32_t i = 0; Value(i) < args[0]; ++i) {
    s = s + CharAt(alphabet, std::ceil(Random(Length(alphabet).Real())));
  }
  return s;
}

// ---- sanitising and masking ----

GAME_SCRIPT(Make_Server_Safe) {
  static const CharacterSet allowed(kServerSafe);
  return Sanitise(args[0], allowed);
}

GAME_SCRIPT(Make_Server_Safe_Plus) {
  static const CharacterSet allowed(kServerSafePlus);
  return Sanitise(args[0], allowed);
}

GAME_SCRIPT(IP_Hide) {
  Value ip = Call(bi::string, args[0]);
  if (Count(".", ip) != 3) return ip;
  std::string masked;
  int dots = 0;
  int32_t i = 1;
  bool firstMasked = false, secondMasked = false;
  while (dots < 2) {
    Value c = CharAt(ip, i);
    if (c == ".") {
      ++dots;
      masked += ".";
    } else if (dots == 0 && !firstMasked) {
      masked += "***";
      firstMasked = true;
    } else if (dots == 1 && !secondMasked) {
      masked += "***";
      secondMasked = true;
    }
    ++i;
  }
  return masked + Call(bi::string_copy, ip, i, Length(ip)).Text();
}

}  // namespace game
