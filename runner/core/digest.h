// Checksums, digests and text encodings of the runtime core: CRC-32, base64
// (RFC 4648), SHA-1 (RFC 3174), MD5 (RFC 1321) and hexadecimal text.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- CRC-32 (reflected, polynomial 0xEDB88320) ----
// The standard checksum: register starts at 0xFFFFFFFF and is inverted at the
// end ("abc" -> 0x352441C2, "" -> 0).
uint32_t Crc32(const void* data, size_t n);
// The string hash of the variable lists and maps: the same register but
// without the final inversion, so the result is ~Crc32. A null or empty text
// gives 0xFFFFFFFF.
uint32_t CRC32_HashString(const char* text);
// The same over n bytes; n < 1 gives 0xFFFFFFFF.
uint32_t CRC32_Block(const void* data, int64_t n);

// ---- base64 (standard alphabet, "=" fill) ----
// Characters Base64_Encode writes for n bytes, not counting the terminator.
constexpr size_t Base64_EncodedLength(size_t n) { return (n + 2) / 3 * 4; }
// Encodes n bytes into out followed by a zero byte. out must hold
// Base64_EncodedLength(n) + 1 bytes; when `capacity` is smaller nothing is
// written and false is returned. n = 0 writes nothing.
bool Base64_Encode(const void* data, size_t n, char* out, size_t capacity);
// Decodes groups of four characters until the first "=" or the first
// character outside the alphabet; a final partial group is decoded as far as
// it goes. At most capacity - 1 bytes are written, then a zero byte when
// `terminate` is set and room remains. Returns the number of decoded bytes.
size_t Base64_Decode(const char* text, size_t capacity, uint8_t* out, bool terminate);

// ---- hexadecimal ----
// Two upper-case digits per byte into out, then a zero byte; out must hold
// 2n + 1 bytes.
void Hex_Encode(const void* data, size_t n, char* out);
// The value of one hexadecimal digit (0-9, A-F, a-f), -1 for anything else.
int Hex_DigitValue(char c);

// ---- SHA-1 ----
struct SHA1Context {
  uint32_t intermediateHash[5];  // the digest once SHA1Result succeeded
  uint32_t lengthLow;            // message length in bits
  uint32_t lengthHigh;
  int16_t messageBlockIndex;
  uint8_t messageBlock[64];
  bool computed;
  bool corrupted;
};
void SHA1Reset(SHA1Context* context);
// Adds n bytes. Input after the result was taken, or past 2^64 bits, marks
// the context corrupted.
void SHA1Input(SHA1Context* context, const uint8_t* bytes, size_t n);
// Pads and finishes (once); false for a corrupted context.
bool SHA1Result(SHA1Context* context);
// The 20 digest bytes of a finished context, most significant byte first.
void SHA1Digest(const SHA1Context* context, uint8_t digest[20]);

// ---- MD5 ----
struct MD5Context {
  uint32_t count[2];  // message length in bits, low word first
  uint32_t state[4];
  uint8_t buffer[64];
};
void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const uint8_t* bytes, size_t n);
// Writes the 16 digest bytes and wipes the context.
void MD5Final(uint8_t digest[16], MD5Context* context);
