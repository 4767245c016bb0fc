/*
 * Computes CRC-32 values, base64 and hexadecimal text, and SHA-1 and MD5 digests. The checksum and
 * text functions keep no state between calls, while the two digests gather input in a context
 * owned by the caller, so a message can arrive in pieces of any size. For SHA-1 the order is
 * SHA1Reset, SHA1Input as often as needed, SHA1Result, then SHA1Digest; for MD5 it is MD5Init,
 * MD5Update, MD5Final. Both digests run their block transform whenever 64 bytes are complete, and
 * add padding and the bit length at the end. SHA-1 reads and writes its words most significant
 * byte first, MD5 least significant byte first.
 */
#include "runner/core/digest.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

// ---- CRC-32 ----
// zlib's crc32 is the standard reflected CRC-32 (its table is built once and
// shared); the string hash is its complement.

uint32_t Crc32(const void* data, size_t n) {
  if (n == 0) return 0;
  return static_cast<uint32_t>(crc32_z(0, static_cast<const Bytef*>(data), n));
}

uint32_t CRC32_HashString(const char* text) {
  if (!text) return 0xFFFFFFFFu;
  // Complementing undoes the final inversion: "abc" has the checksum 0x352441C2 and hashes to
  // 0xCADBBE3D. Empty text has checksum 0 and so gives the same 0xFFFFFFFF as null.
  return ~Crc32(text, std::strlen(text));
}

uint32_t CRC32_Block(const void* data, int64_t n) {
  // The sign test must come before the cast below, which would turn a negative n into a huge size.
  if (n < 1 || !data) return 0xFFFFFFFFu;
  return ~Crc32(data, static_cast<size_t>(n));
}

// ---- base64 ----
namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool Base64_Encode(const void* data, size_t n, char* out, size_t capacity) {
  // Returns before the capacity test, so out gets no terminator here and the caller must not read
  // it as text.
  if (n == 0) return true;
  // The whole output is measured before the first write, so a failed call leaves out untouched.
  if (capacity < Base64_EncodedLength(n) + 1) return false;
  const auto* in = static_cast<const uint8_t*>(data);
  char* o = out;
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t group = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
    *o++ = kBase64Alphabet[group >> 18];
    *o++ = kBase64Alphabet[(group >> 12) & 63];
    *o++ = kBase64Alphabet[(group >> 6) & 63];
    *o++ = kBase64Alphabet[group & 63];
  }
  if (size_t rest = n - i; rest > 0) {
    // One left-over byte gives two characters and "==", two give three and "=". The missing bytes
    // count as zero bits, so "Ma" becomes "TWE=".
    uint32_t group = uint32_t{in[i]} << 16 | (rest == 2 ? uint32_t{in[i + 1]} << 8 : 0);
    *o++ = kBase64Alphabet[group >> 18];
    *o++ = kBase64Alphabet[(group >> 12) & 63];
    *o++ = rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    *o++ = '=';
  }
  *o = '\0';
  return true;
}

size_t Base64_Decode(const char* text, size_t capacity, uint8_t* out, bool terminate) {
  if (!text || capacity == 0) return 0;
  // One byte is held back for the terminator, even when terminate is false. The early return for
  // capacity 0 keeps this subtraction from wrapping.
  const size_t limit = capacity - 1;
  size_t written = 0;
  uint32_t bits = 0;
  int bitCount = 0;
  for (const char* p = text; written < limit; ++p) {
    int v = Base64Value(*p);
    if (v < 0) break;  // "=", the terminator or any other character ends the text
    bits = (bits << 6) | static_cast<uint32_t>(v);
    bitCount += 6;
    // Each character adds 6 bits, and a byte leaves as soon as 8 are waiting. For "TWE=" the
    // values are 19, 22 and 4: after W there are 12 bits, giving 77 ("M") with 4 kept; after E
    // there are 10, giving 97 ("a") with 2 kept.
    if (bitCount >= 8) {
      bitCount -= 8;
      out[written++] = static_cast<uint8_t>(bits >> bitCount);
      // Drops the bits already written, so at most 6 remain and the next shift cannot overflow the
      // register.
      bits &= (1u << bitCount) - 1;
    }
  }
  if (terminate && written < capacity) out[written] = 0;
  return written;
}

// ---- hexadecimal ----

void Hex_Encode(const void* data, size_t n, char* out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto* in = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    *out++ = kDigits[in[i] >> 4];
    *out++ = kDigits[in[i] & 15];
  }
  *out = '\0';
}

int Hex_DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// ---- SHA-1 ----
namespace {

// One round: the five working words rotate through the argument positions
// instead of being moved, so the compiler keeps them all in registers.
template <int Kind>
inline void Sha1Round(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t w) {
  static constexpr uint32_t K[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
  uint32_t f;
  // Kind 0 picks c where a bit of b is set and d elsewhere; kind 2 takes the majority of the
  // three; kinds 1 and 3 share the parity and differ only in their constant.
  if constexpr (Kind == 0) {
    f = d ^ (b & (c ^ d));
  } else if constexpr (Kind == 2) {
    f = (b & c) | (d & (b | c));
  } else {
    f = b ^ c ^ d;
  }
  // The sum lands in e, which the next round receives as its a. That is why only b and e are
  // passed by reference.
  e += std::rotl(a, 5) + f + w + K[Kind];
  b = std::rotl(b, 30);
}

template <int Kind>
inline void Sha1FiveRounds(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* w) {
  // Each call shifts the arguments by one place. After five rounds every word is back under its
  // own name, so the caller can repeat the group without moving anything.
  Sha1Round<Kind>(a, b, c, d, e, w[0]);
  Sha1Round<Kind>(e, a, b, c, d, w[1]);
  Sha1Round<Kind>(d, e, a, b, c, w[2]);
  Sha1Round<Kind>(c, d, e, a, b, w[3]);
  Sha1Round<Kind>(b, c, d, e, a, w[4]);
}

void SHA1ProcessBlock(SHA1Context* ctx) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) {
    const uint8_t* p = ctx->messageBlock + 4 * t;
    w[t] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }
  // Must run in ascending order, since each word is built from words up to 16 places earlier, the
  // nearest only three back.
  for (int t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  uint32_t a = ctx->intermediateHash[0], b = ctx->intermediateHash[1], c = ctx->intermediateHash[2],
           d = ctx->intermediateHash[3], e = ctx->intermediateHash[4];
  for (int t = 0; t < 20; t += 5) Sha1FiveRounds<0>(a, b, c, d, e, w + t);
  for (int t = 20; t < 40; t += 5) Sha1FiveRounds<1>(a, b, c, d, e, w + t);
  for (int t = 40; t < 60; t += 5) Sha1FiveRounds<2>(a, b, c, d, e, w + t);
  for (int t = 60; t < 80; t += 5) Sha1FiveRounds<3>(a, b, c, d, e, w + t);
  // Adding to the old hash instead of replacing it chains this block to the ones before it.
  ctx->intermediateHash[0] += a;
  ctx->intermediateHash[1] += b;
  ctx->intermediateHash[2] += c;
  ctx->intermediateHash[3] += d;
  ctx->intermediateHash[4] += e;
  // SHA1Input and SHA1PadMessage both rely on this reset to go on filling at the start of the
  // block.
  ctx->messageBlockIndex = 0;
}

void SHA1PadMessage(SHA1Context* c) {
  // There is room for this byte because SHA1Input processes a block the moment it is full, leaving
  // the index at 63 or less.
  c->messageBlock[c->messageBlockIndex++] = 0x80;
  // The last 8 bytes of the block belong to the length. A 55-byte message reaches index 56 and
  // still fits, while a 56-byte one reaches 57 and needs a second block.
  if (c->messageBlockIndex > 56) {
    while (c->messageBlockIndex < 64) c->messageBlock[c->messageBlockIndex++] = 0;
    SHA1ProcessBlock(c);
  }
  while (c->messageBlockIndex < 56) c->messageBlock[c->messageBlockIndex++] = 0;
  for (int i = 0; i < 4; ++i) {
    c->messageBlock[56 + i] = static_cast<uint8_t>(c->lengthHigh >> (24 - 8 * i));
    c->messageBlock[60 + i] = static_cast<uint8_t>(c->lengthLow >> (24 - 8 * i));
  }
  SHA1ProcessBlock(c);
}

}  // namespace

void SHA1Reset(SHA1Context* c) {
  std::memset(c, 0, sizeof(*c));
  c->intermediateHash[0] = 0x67452301u;
  c->intermediateHash[1] = 0xEFCDAB89u;
  c->intermediateHash[2] = 0x98BADCFEu;
  c->intermediateHash[3] = 0x10325476u;
  c->intermediateHash[4] = 0xC3D2E1F0u;
}

void SHA1Input(SHA1Context* c, const uint8_t* bytes, size_t n) {
  // Empty input returns before the checks below, so it does not corrupt a finished context.
  if (n == 0) return;
  if (c->computed) c->corrupted = true;
  if (c->corrupted) return;
  uint64_t bits = uint64_t{c->lengthHigh} << 32 | c->lengthLow;
  // Dividing the remaining range by 8 tests for overflow without overflowing itself.
  if (n > (UINT64_MAX - bits) / 8) {
    c->corrupted = true;  // more than 2^64 bits
    return;
  }
  bits += uint64_t{n} * 8;
  c->lengthLow = static_cast<uint32_t>(bits);
  c->lengthHigh = static_cast<uint32_t>(bits >> 32);
  while (n > 0) {
    size_t take = std::min<size_t>(n, 64 - static_cast<size_t>(c->messageBlockIndex));
    std::memcpy(c->messageBlock + c->messageBlockIndex, bytes, take);
    c->messageBlockIndex = static_cast<int16_t>(c->messageBlockIndex + take);
    bytes += take;
    n -= take;
    if (c->messageBlockIndex == 64) SHA1ProcessBlock(c);
  }
}

bool SHA1Result(SHA1Context* c) {
  if (c->corrupted) return false;
  // Padding runs once only. Later calls return true and leave the hash as it is, whereas padding
  // again would change it.
  if (!c->computed) {
    SHA1PadMessage(c);
    std::memset(c->messageBlock, 0, sizeof(c->messageBlock));
    c->lengthLow = c->lengthHigh = 0;
    c->computed = true;
  }
  return true;
}

void SHA1Digest(const SHA1Context* c, uint8_t digest[20]) {
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(c->intermediateHash[i / 4] >> (24 - 8 * (i % 4)));
}

// ---- MD5 ----
namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr int kMd5Shift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                               14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                               4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
constexpr uint32_t kMd5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void MD5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    const uint8_t* b = block + 4 * i;
    x[i] = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    switch (i / 16) {
      case 0:
        f = (b & c) | (~b & d);
        // g selects the message word for the step, and each group of 16 steps visits all 16 words
        // in its own order. In the second group, i = 17 gives (5 * 17 + 1) % 16 = 6.
        g = i;
        break;
      case 1:
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
        break;
    }
    // Computed before the words move along, because it needs the old a.
    uint32_t rotated = std::rotl(a + f + kMd5Sine[i] + x[g], kMd5Shift[i]);
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5Init(MD5Context* c) {
  std::memset(c, 0, sizeof(*c));
  c->state[0] = 0x67452301u;
  c->state[1] = 0xefcdab89u;
  c->state[2] = 0x98badcfeu;
  c->state[3] = 0x10325476u;
}

void MD5Update(MD5Context* c, const uint8_t* bytes, size_t n) {
  // The byte position in the buffer is not stored but derived from the bit count, so it must be
  // read before the count is advanced.
  size_t index = (c->count[0] >> 3) & 63;
  uint64_t bits = (uint64_t{c->count[1]} << 32 | c->count[0]) + (uint64_t{n} << 3);
  c->count[0] = static_cast<uint32_t>(bits);
  c->count[1] = static_cast<uint32_t>(bits >> 32);

  size_t i = 0;
  size_t room = 64 - index;
  if (n >= room) {
    std::memcpy(c->buffer + index, bytes, room);
    MD5Transform(c->state, c->buffer);
    // Once the buffer has been topped up, whole blocks are hashed straight from the input. With 60
    // bytes buffered and 70 arriving, 4 fill the buffer, 64 are hashed directly and 2 are kept.
    for (i = room; i + 64 <= n; i += 64) MD5Transform(c->state, bytes + i);
    index = 0;
  }
  if (n > i) std::memcpy(c->buffer + index, bytes + i, n - i);
}

void MD5Final(uint8_t digest[16], MD5Context* c) {
  uint8_t length[8];
  // The length is saved first because the padding goes through MD5Update, which counts it too.
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(c->count[i / 4] >> (8 * (i % 4)));
  static constexpr uint8_t kPadding[64] = {0x80};
  size_t index = (c->count[0] >> 3) & 63;
  // Pads to position 56 of a block, so that the 8 length bytes complete it and trigger the last
  // transform. Index 55 takes 1 byte; index 56 takes the full 64.
  MD5Update(c, kPadding, index < 56 ? 56 - index : 120 - index);
  MD5Update(c, length, 8);
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(c->state[i / 4] >> (8 * (i % 4)));
  std::memset(c, 0, sizeof(*c));
}
