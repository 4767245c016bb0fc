// base64 and the MD5 and SHA-1 digests of texts (as UTF-8 bytes or as UTF-16
// units) and of files from the save area or the game's folder.
#include <cstdio>
#include <string>
#include <vector>

#include "runner/core/args.h"
#include "runner/core/digest.h"
#include "runner/core/utf8.h"
#include "runner/services/service_routines.h"
#include "runner/files/paths.h"

namespace {

// Turns script texts and files into base64 or lowercase hexadecimal digests. Md5 and Sha1 offer
// the same Add and Hex calls, so the HashText and HashFile templates work with either one. A
// digest object serves one computation: feed it with Add, in order, then call Hex once, because
// that closes the context. A null argument or an unreadable file gives a null text from the hash
// functions.
constexpr size_t kFileChunk = 2048;

struct Md5 {
  MD5Context context;
  Md5() { MD5Init(&context); }
  void Add(const uint8_t* bytes, size_t n) { MD5Update(&context, bytes, n); }
  std::string Hex() {
    uint8_t digest[16];
    MD5Final(digest, &context);
    char text[33];
    // Each call writes two digits and a terminator that the next call overwrites, so 16 bytes need
    // 32 characters plus one.
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
  }
};

struct Sha1 {
  SHA1Context context;
  Sha1() { SHA1Reset(&context); }
  void Add(const uint8_t* bytes, size_t n) { SHA1Input(&context, bytes, n); }
  std::string Hex() {
    if (!SHA1Result(&context)) return {};
    char text[41];
    for (int i = 0; i < 5; ++i) {
      // Each of the five words prints as eight digits, highest first, so the 40 digits come out in
      // digest order on a machine of either byte order.
      std::snprintf(text + 8 * i, 9, "%08x", static_cast<unsigned>(context.intermediateHash[i]));
    }
    return text;
  }
};

// The text as 16-bit little-endian units, one per decoded character.
std::vector<uint8_t> Utf16Units(const char* text) {
  // The low byte is stored first by hand, so the digest doesn't depend on the machine: "A" becomes
  // 41 00 in hexadecimal. The terminator is not included.
  std::vector<uint8_t> units;
  const char* p = text;
  while (*p) {
    const uint16_t c = UTF8_DecodeChar(&p);
    units.push_back(static_cast<uint8_t>(c & 0xFF));
    units.push_back(static_cast<uint8_t>(c >> 8));
  }
  return units;
}

void SetNoText(RValue* result) { RValue_SetString(result, nullptr); }

template <class Digest, bool Unicode>
void HashText(RValue* result, RValue* args) {
  const char* text = VXGetString(args, 0);
  // Just null is turned away; an empty text goes on and gets the digest of zero bytes.
  if (!text) return SetNoText(result);
  Digest digest;
  if (Unicode) {
    const std::vector<uint8_t> units = Utf16Units(text);
    digest.Add(units.data(), units.size());
  } else {
    digest.Add(reinterpret_cast<const uint8_t*>(text), std::char_traits<char>::length(text));
  }
  RValue_SetString(result, digest.Hex().c_str());
}

// Reads a save-area file in chunks; false when it cannot be opened.
template <class Digest>
bool HashSaveFile(const std::string& path, Digest& digest) {
  std::FILE* f = LoadSave_OpenStream(path);
  if (!f) return false;
  uint8_t chunk[kFileChunk];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) digest.Add(chunk, n);
  std::fclose(f);
  return true;
}

template <class Digest>
void HashFile(RValue* result, RValue* args) {
  const char* name = VXGetString(args, 0);
  if (!name) return SetNoText(result);
  Digest digest;
  if (LoadSave_SaveFileExists(name)) {
    // Once the name exists in the save area, a failed open ends in a null text and does not fall
    // back to the bundled file.
    if (!HashSaveFile(LoadSave_SavePath(name), digest)) return SetNoText(result);
  } else if (LoadSave_BundleFileExists(name)) {
    std::vector<uint8_t> bytes;
    if (!LoadSave_ReadBundleFile(name, bytes)) return SetNoText(result);
    digest.Add(bytes.data(), bytes.size());
  } else {
    return SetNoText(result);
  }
  RValue_SetString(result, digest.Hex().c_str());
}

}  // namespace

BUILTIN_ROUTINE(F_Base64Encode) {
  const char* text = VXGetString(args, 0);
  const size_t n = text ? std::char_traits<char>::length(text) : 0;
  // The extra byte and the zero fill keep the text terminated. A null argument is encoded as an
  // empty text.
  std::string out(Base64_EncodedLength(n) + 1, '\0');
  Base64_Encode(text ? text : "", n, out.data(), out.size());
  RValue_SetString(result, out.c_str());
}

BUILTIN_ROUTINE(F_Base64Decode) {
  const char* text = VXGetString(args, 0);
  const size_t n = text ? std::char_traits<char>::length(text) : 0;
  // Four characters carry at most three bytes, so 8 characters need 6 and get a buffer of 10. The
  // zero fill ends the text after the decoded bytes; the result is read as a C string, so a
  // decoded zero byte ends it sooner.
  std::vector<uint8_t> out(3 * n / 4 + 4, 0);
  if (text) Base64_Decode(text, out.size(), out.data(), true);
  RValue_SetString(result, reinterpret_cast<const char*>(out.data()));
}

BUILTIN_ROUTINE(F_Md5StringUtf8) { HashText<Md5, false>(result, args); }
BUILTIN_ROUTINE(F_Md5StringUnicode) { HashText<Md5, true>(result, args); }
BUILTIN_ROUTINE(F_Md5File) { HashFile<Md5>(result, args); }
BUILTIN_ROUTINE(F_Sha1StringUtf8) { HashText<Sha1, false>(result, args); }
BUILTIN_ROUTINE(F_Sha1StringUnicode) { HashText<Sha1, true>(result, args); }
BUILTIN_ROUTINE(F_Sha1File) { HashFile<Sha1>(result, args); }
