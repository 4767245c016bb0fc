// The copy's layout, in the host's byte order (it is never moved to another
// machine; a copy from a machine of the other order fails the version check):
//
//   "VGRIDCEL"                     8 bytes
//   version                        u32 (1)
//   INI size, modification time    u64, i64 (nanoseconds)
//   INI path, section, key         each a u32 length and its bytes
//   width, height                  u32, u32
//   cells                          width x height f64, row after row
//   CRC-32 of everything above     u32
#include "runner/data/grid_cache.h"

#include <libdeflate.h>

#include <cstring>
#include <optional>

#include "runner/core/value.h"
#include "runner/data/ds.h"
#include "runner/data/ds_slots.h"
#include "runner/files/ini_file.h"
#include "runner/files/paths.h"

namespace {

constexpr char kMagic[8] = {'V', 'G', 'R', 'I', 'D', 'C', 'E', 'L'};
constexpr uint32_t kVersion = 1;

// The standard CRC-32 (as zlib's), at the speed of the processor's
// carry-less multiply where it has one.
uint32_t Crc(const uint8_t* data, size_t size) { return libdeflate_crc32(0, data, size); }

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : m_out(out) { m_out.clear(); }
  void Bytes(const void* data, size_t size) {
    const size_t at = m_out.size();
    m_out.resize(at + size);
    if (size > 0) std::memcpy(m_out.data() + at, data, size);
  }
  template <class T>
  void Put(T v) {
    Bytes(&v, sizeof v);
  }
  void Text(std::string_view s) {
    Put(static_cast<uint32_t>(s.size()));
    Bytes(s.data(), s.size());
  }

 private:
  std::vector<uint8_t>& m_out;
};

// Every read is checked against the end; a read past it fails the reader
// and gives zeros from then on.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Bytes(void* to, size_t size) {
    if (m_failed || size > m_size - m_pos) {
      m_failed = true;
      std::memset(to, 0, size);
      return false;
    }
    std::memcpy(to, m_data + m_pos, size);
    m_pos += size;
    return true;
  }
  template <class T>
  T Get() {
    T v{};
    Bytes(&v, sizeof v);
    return v;
  }
  // True when the next text is `expected`.
  bool TextIs(std::string_view expected) {
    const uint32_t n = Get<uint32_t>();
    if (m_failed || n != expected.size() || n > m_size - m_pos) return m_failed = true, false;
    const bool same = std::memcmp(m_data + m_pos, expected.data(), n) == 0;
    m_pos += n;
    return same;
  }
  const uint8_t* Here() const { return m_data + m_pos; }
  size_t Remaining() const { return m_size - m_pos; }
  bool Failed() const { return m_failed; }

 private:
  const uint8_t* m_data;
  size_t m_size, m_pos = 0;
  bool m_failed = false;
};

}  // namespace

bool GridCache_Encode(const CDS_Grid& grid, const GridCacheSource& source, std::vector<uint8_t>& out) {
  const int32_t w = grid.Width(), h = grid.Height();
  Writer put(out);
  put.Bytes(kMagic, sizeof kMagic);
  put.Put(kVersion);
  put.Put(source.size);
  put.Put(source.modifiedNs);
  put.Text(source.path);
  put.Text(source.section);
  put.Text(source.key);
  put.Put(static_cast<uint32_t>(w));
  put.Put(static_cast<uint32_t>(h));
  out.reserve(out.size() + static_cast<size_t>(w) * h * sizeof(double) + sizeof(uint32_t));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const RValue* cell = grid.Cell(x, y);
      if (cell->kind != KIND_REAL) return false;
      put.Put(cell->real);
    }
  }
  put.Put(Crc(out.data(), out.size()));
  return true;
}

bool GridCache_Decode(const uint8_t* data, size_t size, const GridCacheSource& source, CDS_Grid& grid) {
  if (size < sizeof kMagic + sizeof(uint32_t)) return false;
  uint32_t stored = 0;
  std::memcpy(&stored, data + size - sizeof stored, sizeof stored);
  const size_t body = size - sizeof stored;
  if (std::memcmp(data, kMagic, sizeof kMagic) != 0 || Crc(data, body) != stored) return false;
  Reader in(data + sizeof kMagic, body - sizeof kMagic);
  if (in.Get<uint32_t>() != kVersion) return false;
  const uint64_t fileSize = in.Get<uint64_t>();
  const int64_t modifiedNs = in.Get<int64_t>();
  if (fileSize != source.size || modifiedNs != source.modifiedNs) return false;
  if (!in.TextIs(source.path) || !in.TextIs(source.section) || !in.TextIs(source.key)) return false;
  const uint32_t w = in.Get<uint32_t>(), h = in.Get<uint32_t>();
  const uint64_t cells = static_cast<uint64_t>(w) * h;
  if (in.Failed() || w > 0x7FFFFFFF || h > 0x7FFFFFFF || cells > static_cast<uint64_t>(ds_slots::kMaxSlots) ||
      in.Remaining() != cells * sizeof(double))
    return false;
  // Everything checked: only now does the grid change.
  grid.SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (static_cast<uint64_t>(grid.Width()) * grid.Height() != cells) return false;
  const uint8_t* at = in.Here();
  for (int32_t y = 0; y < grid.Height(); ++y) {
    for (int32_t x = 0; x < grid.Width(); ++x, at += sizeof(double)) {
      double d;
      std::memcpy(&d, at, sizeof d);
      *grid.Cell(x, y) = MakeReal(d);
    }
  }
  return true;
}

GridCacheRead GridCache_FillFromIni(CDS_Grid& grid, std::string_view iniName, std::string_view section,
                                    std::string_view key, std::string_view cacheName) {
  const std::string path = IniFile::PathOf(iniName);
  const std::optional<FileFacts> before = LoadSave_FileFacts(path);
  if (!before) return GridCacheRead::NoText;
  const GridCacheSource source{path, before->size, before->modifiedNs, std::string(section), std::string(key)};
  std::vector<uint8_t> bytes;
  if (LoadSave_ReadSaveFileLimited(cacheName, kIniFileMaxBytes, bytes) == ReadResult::Ok &&
      GridCache_Decode(bytes.data(), bytes.size(), source, grid))
    return GridCacheRead::FromCache;

  const std::string text = IniFile::Load(iniName).ReadString(section, key, "");
  if (text.empty()) return GridCacheRead::NoText;
  if (!grid.ReadFromString(text.c_str(), false)) return GridCacheRead::BadText;
  // The copy records the INI as it was before the read; one changed while
  // it was read gets no copy and is read from its text again next time.
  const std::optional<FileFacts> after = LoadSave_FileFacts(path);
  if (after && after->size == before->size && after->modifiedNs == before->modifiedNs &&
      GridCache_Encode(grid, source, bytes))
    LoadSave_WriteFile(cacheName, bytes.data(), bytes.size());
  return GridCacheRead::FromText;
}
