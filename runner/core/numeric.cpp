#include "runner/core/numeric.h"
#include "runner/core/core_lifetime.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace {
// 2^31 and 2^63 as doubles: the first values outside the signed ranges.
constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo63 = 9223372036854775808.0;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int32_t Num_TruncToInt32(double x) {
  double t = std::trunc(x);
  if (!(t >= -kTwo31 && t < kTwo31)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

int64_t Num_TruncToInt64(double x) {
  double t = std::trunc(x);
  if (!(t >= -kTwo63 && t < kTwo63)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(t);
}

int32_t Num_TruncToInt32Via64(double x) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Num_TruncToInt64(x))));
}

double Num_RoundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  // std::round takes halves away from zero; r - x is exact here (r is 0 or
  // within a factor 2 of x), so a true half is seen exactly.
  double r = std::round(x);
  if (std::fabs(r - x) == 0.5 && std::fmod(r, 2.0) != 0.0) r -= std::copysign(1.0, x);
  return r;
}

int32_t Num_RoundToInt32(double x) { return Num_TruncToInt32(Num_RoundHalfEven(x)); }

int64_t Num_RoundToInt64(double x) { return Num_TruncToInt64(Num_RoundHalfEven(x)); }

double Num_DegToRad(double degrees) { return degrees * kPi / 180.0; }
double Num_RadToDeg(double radians) { return radians * 180.0 / kPi; }

float Num_Snap(float x) { return std::fabs(static_cast<double>(x)) < kSnapLimit ? 0.0f : x; }

float Num_SinF(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Num_CosF(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float Num_TanF(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
float Num_Atan2F(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float Num_PointDistanceF(float x1, float y1, float x2, float y2) {
  double dx = static_cast<float>(static_cast<double>(x2) - x1);
  double dy = static_cast<float>(static_cast<double>(y2) - y1);
  float sum = static_cast<float>(dx * dx + dy * dy);
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

float Num_PointDistance3dF(float x1, float y1, float z1, float x2, float y2, float z2) {
  double dx = static_cast<float>(static_cast<double>(x2) - x1);
  double dy = static_cast<float>(static_cast<double>(y2) - y1);
  double dz = static_cast<float>(static_cast<double>(z2) - z1);
  float sum = static_cast<float>(dx * dx + dy * dy + dz * dz);
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

void CRand_Seed(uint32_t seed) { g_CoreProcess.cRandState = seed; }

int CRand_Next() {
  g_CoreProcess.cRandState = g_CoreProcess.cRandState * 214013u + 2531011u;
  return static_cast<int>((g_CoreProcess.cRandState >> 16) & 0x7FFFu);
}

// Blanks, a sign, digits, a decimal point, an exponent; reading stops at the
// first character that does not fit.
double Num_ParseDecimal(const char* text) {
  if (!text) return 0.0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* start = p;
  while (IsDigit(*p)) ++p;
  bool intDigits = p != start;
  bool fracDigits = false;
  if (*p == '.') {
    const char* q = p + 1;
    while (IsDigit(*q)) ++q;
    fracDigits = q != p + 1;
    if (intDigits || fracDigits) p = q;
  }
  if (!intDigits && !fracDigits) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
    }
  }
  double value = 0.0;
  // from_chars rejects a leading '+' and reads the exponent sign itself.
  // Out of range it leaves the value alone; the C reading gives the
  // infinity for too large a number (1e400) and 0 for too small a one.
  if (std::from_chars(start, p, value, std::chars_format::general).ec == std::errc::result_out_of_range)
    value = std::strtod(std::string(start, p).c_str(), nullptr);
  return negative ? -value : value;
}
