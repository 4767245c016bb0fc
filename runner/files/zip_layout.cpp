#include "runner/files/zip_layout.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22, kEnd64LocatorSize = 20, kEnd64Size = 56;
constexpr size_t kCentralSize = 46, kLocalSize = 30;
constexpr size_t kMaxComment = 65535;
constexpr uint16_t kZip64Extra = 0x0001;
constexpr uint32_t kMore32 = 0xFFFFFFFF;  // the value is in the zip64 field

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
uint64_t U64(const uint8_t* p) { return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32; }

struct Span {
  uint64_t start, end;  // the local header up to the end of the data
};

struct Directory {
  uint64_t offset = 0, size = 0, entries = 0;
};

bool Fail(std::string* why, const char* text) {
  *why = text;
  return false;
}

// The end record, searched back from the end over the longest comment.
bool FindDirectory(const ZipReadAt& read, uint64_t archiveSize, Directory* dir, std::string* why) {
  if (archiveSize < kEndSize) return Fail(why, "the archive is too short to be one");
  const uint64_t span = std::min<uint64_t>(archiveSize, kEndSize + kMaxComment);
  std::vector<uint8_t> tail(static_cast<size_t>(span));
  if (!read(archiveSize - span, tail.data(), tail.size())) return Fail(why, "the archive cannot be read");
  for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    const uint8_t* e = tail.data() + at;
    if (U32(e) != kEndSignature) continue;
    const uint64_t endAt = archiveSize - span + at;
    dir->entries = U16(e + 10);
    dir->size = U32(e + 12);
    dir->offset = U32(e + 16);
    if (endAt < kEnd64LocatorSize) return true;
    uint8_t locator[kEnd64LocatorSize];
    if (!read(endAt - kEnd64LocatorSize, locator, sizeof locator) || U32(locator) != kEnd64LocatorSignature)
      return true;
    uint8_t end64[kEnd64Size];
    const uint64_t end64At = U64(locator + 8);
    if (end64At > archiveSize || !read(end64At, end64, sizeof end64) || U32(end64) != kEnd64Signature)
      return Fail(why, "the archive's zip64 end record is not where its locator says");
    dir->entries = U64(end64 + 32);
    dir->size = U64(end64 + 40);
    dir->offset = U64(end64 + 48);
    return true;
  }
  return Fail(why, "the archive has no end record");
}

// The 64-bit values of a central entry's zip64 field, for those of its
// 32-bit fields that say so.
void ApplyZip64(const uint8_t* extra, size_t length, bool needUncompressed, bool needCompressed, bool needOffset,
                uint64_t* compressed, uint64_t* offset) {
  size_t at = 0;
  while (at + 4 <= length) {
    const uint16_t id = U16(extra + at), size = U16(extra + at + 2);
    const uint8_t* field = extra + at + 4;
    if (at + 4 + size > length) return;
    if (id == kZip64Extra) {
      size_t pos = 0;
      if (needUncompressed) pos += 8;
      if (needCompressed && pos + 8 <= size) *compressed = U64(field + pos), pos += 8;
      if (needOffset && pos + 8 <= size) *offset = U64(field + pos);
      return;
    }
    at += 4 + size;
  }
}

}  // namespace

bool Zip_EntriesApart(const ZipReadAt& read, uint64_t archiveSize, std::string* why) {
  Directory dir;
  if (!FindDirectory(read, archiveSize, &dir, why)) return false;
  if (dir.offset > archiveSize || dir.size > archiveSize - dir.offset)
    return Fail(why, "the archive's directory lies past its end");
  if (dir.entries > dir.size / kCentralSize) return Fail(why, "the archive's directory is too short for its entries");
  std::vector<uint8_t> central(static_cast<size_t>(dir.size));
  if (!read(dir.offset, central.data(), central.size())) return Fail(why, "the archive's directory cannot be read");

  std::vector<Span> spans;
  spans.reserve(static_cast<size_t>(dir.entries));
  size_t at = 0;
  for (uint64_t i = 0; i < dir.entries; ++i) {
    if (at + kCentralSize > central.size() || U32(central.data() + at) != kCentralSignature)
      return Fail(why, "an entry of the archive's directory is damaged");
    const uint8_t* c = central.data() + at;
    const uint32_t compressed32 = U32(c + 20), uncompressed32 = U32(c + 24), offset32 = U32(c + 42);
    const size_t nameLength = U16(c + 28), extraLength = U16(c + 30), commentLength = U16(c + 32);
    if (at + kCentralSize + nameLength + extraLength + commentLength > central.size())
      return Fail(why, "an entry of the archive's directory is damaged");
    uint64_t compressed = compressed32, offset = offset32;
    ApplyZip64(c + kCentralSize + nameLength, extraLength, uncompressed32 == kMore32, compressed32 == kMore32,
               offset32 == kMore32, &compressed, &offset);
    at += kCentralSize + nameLength + extraLength + commentLength;

    uint8_t local[kLocalSize];
    if (offset > archiveSize || !read(offset, local, sizeof local) || U32(local) != kLocalSignature)
      return Fail(why, "an entry's header is not where the archive's directory says");
    const uint64_t dataStart = offset + kLocalSize + U16(local + 26) + U16(local + 28);
    if (dataStart > archiveSize || compressed > archiveSize - dataStart)
      return Fail(why, "an entry's data runs past the end of the archive");
    spans.push_back({offset, dataStart + compressed});
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  for (size_t k = 1; k < spans.size(); ++k)
    if (spans[k].start < spans[k - 1].end) return Fail(why, "entries of the archive overlap");
  return true;
}
