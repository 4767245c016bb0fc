/*
 * Checks the CRC, Base64, SHA-1, MD5 and hex routines against published vectors and at their
 * edges, such as empty input, short buffers and input after the result. Raw digests go through
 * HexOf, so expected values are written as upper-case hex text. Both hash contexts are reset
 * first, then fed in one or more pieces, then finished. SHA-1 needs a further call to write out
 * the digest, while MD5Final writes it itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/digest.h"

namespace {

std::string HexOf(const uint8_t* bytes, size_t n) {
  // Hex_Encode writes in place, so the string must already have two characters a byte: 20 digest
  // bytes make 40.
  std::string out(2 * n, '\0');
  Hex_Encode(bytes, n, out.data());
  return out;
}

const uint8_t* U8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

}  // namespace

TEST(Crc32, StandardChecksumAndTheUninvertedStringHash) {
  EXPECT_EQ(Crc32("abc", 3), 0x352441C2u);
  EXPECT_EQ(Crc32("", 0), 0u);
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);  // the catalogue check value

  // The string and block hashes omit the final inversion, so with no bytes to read they give the
  // all-ones start value. Null, empty text and zero or negative lengths all end there.
  EXPECT_EQ(CRC32_HashString("abc"), 0xCADBBE3Du);  // ~0x352441C2
  EXPECT_EQ(CRC32_HashString(""), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_HashString(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_Block("abc", 3), 0xCADBBE3Du);
  EXPECT_EQ(CRC32_Block("abc", 0), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_Block("abc", -4), 0xFFFFFFFFu);
}

// RFC 4648 section 10.
TEST(Base64, Rfc4648VectorsBothWays) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    size_t n = std::strlen(plain);
    char out[16] = "unchanged";
    ASSERT_TRUE(Base64_Encode(plain, n, out, sizeof(out)));
    if (n > 0) {
      EXPECT_STREQ(out, encoded) << plain;
    } else {
      EXPECT_STREQ(out, "unchanged");  // nothing written for no bytes
    }

    uint8_t decoded[16];
    // The count leaves out the terminator that the last argument asks for. The array is not
    // initialised, so the string comparison needs that terminator even for the empty vector.
    size_t got = Base64_Decode(encoded, sizeof(decoded), decoded, true);
    EXPECT_EQ(got, n) << encoded;
    EXPECT_STREQ(reinterpret_cast<char*>(decoded), plain);
  }
  // Six bytes become two groups of four characters, and the terminator is the ninth, so this
  // buffer is one short.
  char small[8];
  EXPECT_FALSE(Base64_Encode("abcdef", 6, small, sizeof(small)));  // needs 9
}

TEST(Base64, DecodeStopsAtForeignCharactersAndRespectsCapacity) {
  uint8_t out[16];
  // With a non-zero filler, the string comparison below holds only if the decoder wrote the
  // terminator itself.
  std::memset(out, 0xEE, sizeof(out));
  EXPECT_EQ(Base64_Decode("Zm9v YmFy", sizeof(out), out, true), 3u);  // stops at the blank
  EXPECT_STREQ(reinterpret_cast<char*>(out), "foo");

  // A partial final group decodes as far as it goes.
  EXPECT_EQ(Base64_Decode("Zm9vYm", sizeof(out), out, false), 4u);
  // The last two characters carry 12 bits: one whole byte, the b, and four bits that are dropped.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "foob");

  // At most capacity - 1 bytes, then the terminator.
  std::memset(out, 0xEE, sizeof(out));
  EXPECT_EQ(Base64_Decode("Zm9vYmFy", 4, out, true), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("foo\0", 4));
  EXPECT_EQ(out[4], 0xEE);

  std::memset(out, 0xEE, sizeof(out));
  EXPECT_EQ(Base64_Decode("Zm9v", 8, out, false), 3u);
  EXPECT_EQ(out[3], 0xEE);  // no terminator asked for
  EXPECT_EQ(Base64_Decode("Zm9v", 0, out, true), 0u);
}

namespace {
// Hashes the piece repeated as one message, so the million-byte vector is fed a byte at a time
// without building it. SHA1Result finishes the hash before SHA1Digest writes it out.
std::string Sha1Hex(const std::string& piece, int repeat) {
  SHA1Context c;
  SHA1Reset(&c);
  for (int i = 0; i < repeat; ++i) SHA1Input(&c, U8(piece.data()), piece.size());
  EXPECT_TRUE(SHA1Result(&c));
  uint8_t digest[20];
  SHA1Digest(&c, digest);
  return HexOf(digest, 20);
}
}  // namespace

// RFC 3174 section 7.3 test driver vectors.
TEST(Sha1, Rfc3174Vectors) {
  EXPECT_EQ(Sha1Hex("abc", 1), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  // These 56 bytes leave 8 in the 64-byte block, too few for the padding bit and the 8-byte
  // length, so padding runs into a second block.
  EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1),
            "84983E441C3BD26EBAAE4AA1F95129E5E54670F1");
  EXPECT_EQ(Sha1Hex("a", 1000000), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
  // Each piece is exactly one 64-byte block, so the message ends on a boundary and the padding
  // takes a block of its own.
  EXPECT_EQ(Sha1Hex("0123456701234567012345670123456701234567012345670123456701234567", 10),
            "DEA356A2CDDD90C7A7ECEDC5EBB563934F460452");
  EXPECT_EQ(Sha1Hex("", 1), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

TEST(Sha1, InputAfterTheResultCorruptsTheContext) {
  SHA1Context c;
  SHA1Reset(&c);
  SHA1Input(&c, U8("abc"), 3);
  ASSERT_TRUE(SHA1Result(&c));
  ASSERT_TRUE(SHA1Result(&c));  // finishing twice is harmless
  uint8_t digest[20];
  SHA1Digest(&c, digest);
  EXPECT_EQ(HexOf(digest, 20), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  // The context is already finished, so this input is not hashed: it marks the context corrupted,
  // and from then on SHA1Result fails.
  SHA1Input(&c, U8("d"), 1);
  EXPECT_TRUE(c.corrupted);
  EXPECT_FALSE(SHA1Result(&c));
}

// RFC 1321 appendix A.5, fed whole and one byte at a time.
TEST(Md5, Rfc1321Suite) {
  const std::pair<std::string, const char*> vectors[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& [text, expected] : vectors) {
    uint8_t digest[16];
    MD5Context c;
    MD5Init(&c);
    MD5Update(&c, U8(text.data()), text.size());
    MD5Final(digest, &c);
    EXPECT_EQ(HexOf(digest, 16), expected) << text;

    // Using the same context again shows that MD5Init clears what the first run left. Single bytes
    // also make the context hold partial blocks between calls, and the 80-byte text crosses a
    // block boundary that way.
    MD5Init(&c);
    for (char ch : text) MD5Update(&c, reinterpret_cast<const uint8_t*>(&ch), 1);
    MD5Final(digest, &c);
    EXPECT_EQ(HexOf(digest, 16), expected) << text << " (byte by byte)";
  }
}

TEST(Hex, EncodeAndDigitValues) {
  const uint8_t bytes[] = {0x00, 0x01, 0xAB, 0xFF};
  EXPECT_EQ(HexOf(bytes, 4), "0001ABFF");
  EXPECT_EQ(Hex_DigitValue('7'), 7);
  EXPECT_EQ(Hex_DigitValue('c'), 12);
  EXPECT_EQ(Hex_DigitValue('F'), 15);
  EXPECT_EQ(Hex_DigitValue('g'), -1);
  // The terminator is no digit, so a loop that stops at -1 also stops at the end of a C string.
  EXPECT_EQ(Hex_DigitValue('\0'), -1);
}
