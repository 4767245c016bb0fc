/*
 * Checks that the entries of a zip archive occupy separate byte ranges, without unpacking
 * anything. Bytes come through the caller's read callback: first the end record is located, then
 * the central directory is loaded whole, and each entry in it is followed to its local header to
 * learn where its data really ends. The resulting ranges are sorted and neighbours compared. The
 * first failed step stops the check and leaves its reason in the caller's string.
 */
#include "runner/files/zip_layout.h"

#include <algorithm>
#include <vector>

#include "runner/core/byte_reader.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
// Sizes of the fixed parts only; names, extra fields and comments follow them with lengths of
// their own.
constexpr size_t kEndSize = 22, kEnd64LocatorSize = 20, kEnd64Size = 56;
constexpr size_t kCentralSize = 46, kLocalSize = 30;
constexpr size_t kMaxComment = 65535;
constexpr uint16_t kZip64Extra = 0x0001;
constexpr uint32_t kMore32 = 0xFFFFFFFF;  // the value is in the zip64 field

struct Span {
  uint64_t start, end;  // the local header up to the end of the data
};

struct Directory {
  uint64_t offset = 0, size = 0, entries = 0;
};

// Always returns false, so a check can set the reason and leave in one statement. `why` must not
// be null.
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
  // The decrement sits in the condition, so the first position tried is size - 22, where a record
  // without a comment starts, and 0 is still tried. In a 100-byte archive that is 78 down to 0.
  for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    ByteReader end(tail.data() + at, kEndSize);
    if (end.U32() != kEndSignature) continue;
    const uint64_t endAt = archiveSize - span + at;
    end.Seek(10);
    dir->entries = end.U16();
    dir->size = end.U32();
    dir->offset = end.U32();
    // From here to the locator's signature check, a miss only means there is no zip64 record, and
    // the 16- and 32-bit values already stored stand.
    if (endAt < kEnd64LocatorSize) return true;
    uint8_t locator[kEnd64LocatorSize];
    if (!read(endAt - kEnd64LocatorSize, locator, sizeof locator)) return true;
    ByteReader locatorFields(locator, sizeof locator);
    if (locatorFields.U32() != kEnd64LocatorSignature) return true;
    locatorFields.Seek(8);
    const uint64_t end64At = locatorFields.U64();
    uint8_t end64[kEnd64Size];
    const bool end64Read = end64At <= archiveSize && read(end64At, end64, sizeof end64);
    ByteReader end64Fields(end64, sizeof end64);
    // Once a locator is found, its record must be there too: falling back to the short fields
    // could use placeholder values.
    if (!end64Read || end64Fields.U32() != kEnd64Signature)
      return Fail(why, "the archive's zip64 end record is not where its locator says");
    end64Fields.Seek(32);
    dir->entries = end64Fields.U64();
    dir->size = end64Fields.U64();
    dir->offset = end64Fields.U64();
    return true;
  }
  return Fail(why, "the archive has no end record");
}

// The 64-bit values of a central entry's zip64 field, for those of its
// 32-bit fields that say so.
// The field holds the values in order, each only when its 32-bit field says
// so; a value the field is too short for is left as it was.
void ApplyZip64(ByteReader extra, bool needUncompressed, bool needCompressed, bool needOffset, uint64_t* compressed,
                uint64_t* offset) {
  while (extra.Fits(1, 4)) {
    const uint16_t id = extra.U16(), size = extra.U16();
    ByteReader field(extra.Take(size));
    if (extra.Failed()) return;
    if (id != kZip64Extra) continue;
    // The uncompressed size is not wanted, but it comes first and has to be stepped over. With all
    // three values present the offset is at byte 16 of the field; when it is the only one, at byte
    // 0.
    if (needUncompressed) field.Skip(8);
    if (needCompressed) {
      const uint64_t value = field.U64();
      if (!field.Failed()) *compressed = value;
    }
    if (needOffset) {
      const uint64_t value = field.U64();
      if (!field.Failed()) *offset = value;
    }
    return;
  }
}

}  // namespace

bool Zip_EntriesApart(const ZipReadAt& read, uint64_t archiveSize, std::string* why) {
  Directory dir;
  if (!FindDirectory(read, archiveSize, &dir, why)) return false;
  // Comparing against the remainder avoids adding two 64-bit values from the archive, whose sum
  // could wrap. The first test keeps the subtraction from going below zero.
  if (dir.offset > archiveSize || dir.size > archiveSize - dir.offset)
    return Fail(why, "the archive's directory lies past its end");
  // Bounds the count before it sizes the reservation below: a 460-byte directory can hold at most
  // 10 entries.
  if (dir.entries > dir.size / kCentralSize) return Fail(why, "the archive's directory is too short for its entries");
  std::vector<uint8_t> central(static_cast<size_t>(dir.size));
  if (!read(dir.offset, central.data(), central.size())) return Fail(why, "the archive's directory cannot be read");

  std::vector<Span> spans;
  spans.reserve(static_cast<size_t>(dir.entries));
  ByteReader entries(central.data(), central.size());
  for (uint64_t i = 0; i < dir.entries; ++i) {
    ByteReader entry(entries.Take(kCentralSize));
    if (entries.Failed() || entry.U32() != kCentralSignature)
      return Fail(why, "an entry of the archive's directory is damaged");
    entry.Seek(20);
    const uint32_t compressed32 = entry.U32();
    const uint32_t uncompressed32 = entry.U32();
    const uint16_t nameLength = entry.U16();
    const uint16_t extraLength = entry.U16();
    const uint16_t commentLength = entry.U16();
    entry.Seek(42);
    const uint32_t offset32 = entry.U32();
    entries.Skip(nameLength);
    const ByteReader extra(entries.Take(extraLength));
    entries.Skip(commentLength);
    if (entries.Failed()) return Fail(why, "an entry of the archive's directory is damaged");
    uint64_t compressed = compressed32, offset = offset32;
    ApplyZip64(extra, uncompressed32 == kMore32, compressed32 == kMore32, offset32 == kMore32, &compressed, &offset);

    uint8_t local[kLocalSize];
    if (offset > archiveSize || !read(offset, local, sizeof local))
      return Fail(why, "an entry's header is not where the archive's directory says");
    ByteReader localFields(local, sizeof local);
    if (localFields.U32() != kLocalSignature)
      return Fail(why, "an entry's header is not where the archive's directory says");
    localFields.Seek(26);
    const uint16_t localNameLength = localFields.U16();
    const uint16_t localExtraLength = localFields.U16();
    // The local header's own name and extra lengths are used, as they may differ from the
    // directory's. Offset 100, a 5-byte name and no extra field put the data at 135; 50 compressed
    // bytes end the span at 185.
    const uint64_t dataStart = offset + kLocalSize + localNameLength + localExtraLength;
    if (dataStart > archiveSize || compressed > archiveSize - dataStart)
      return Fail(why, "an entry's data runs past the end of the archive");
    spans.push_back({offset, dataStart + compressed});
  }
  // Directory order need not be file order. Once sorted by start, comparing neighbours is enough,
  // since each span ending before the next begins rules out overlaps further apart.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  for (size_t k = 1; k < spans.size(); ++k)
    if (spans[k].start < spans[k - 1].end) return Fail(why, "entries of the archive overlap");
  return true;
}
