// Atlas text: pages and the named regions on them.
//
//   page.png
//   size: 64, 32
//   format: RGBA8888
//   arm
//     rotate: false
//     xy: 0, 0
//     size: 16, 8
//     orig: 16, 8
//     offset: 0, 0
//     index: -1
//
// A blank line ends a page; the next name starts another.
#include <charconv>

#include "runner/draw/skeleton_kit.h"

namespace skel {

namespace {

// With every number read capped at 32768, the sum of a position and a size is at most 65536 and
// can't overflow int32_t.
constexpr int32_t kMaxSide = 1 << 15;

// Returns a view into the same text, so nothing is copied. Dropping a trailing '\r' lets CRLF
// files parse, and makes a line holding only "\r" count as blank.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// "a, b" (or one value) as integers within [min, kMaxSide].
bool ReadInts(std::string_view text, int32_t* out, size_t count, int32_t min) {
  for (size_t i = 0; i < count; ++i) {
    text = Trim(text);
    int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars reports a number too large for int32_t through ec, so overflow fails here as well
    // as values outside the range.
    if (ec != std::errc() || v < min || v > kMaxSide) return false;
    out[i] = v;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    text = Trim(text);
    if (i + 1 < count) {
      if (text.empty() || text.front() != ',') return false;
      text.remove_prefix(1);
    }
  }
  // Leftover text is an error: "16, 8, 4" read as two values stops with ", 4" remaining and fails.
  return Trim(text).empty();
}

// Single-pass reader that appends to the atlas as it goes. A region is checked when the next
// region or the page's end closes it, because its keys may come in any order.
class AtlasReader {
 public:
  AtlasReader(Atlas& atlas, std::string* error) : m_atlas(atlas), m_error(error) {}

  bool Read(std::string_view text, const std::string& folder, const Atlas::PageHook& hook) {
    bool pageStart = true;
    size_t lineNo = 0;
    while (!text.empty()) {
      const size_t nl = text.find('\n');
      // Without a newline nl is npos, so substr takes the whole rest and the last line needs no
      // terminator.
      std::string_view raw = text.substr(0, nl);
      text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
      ++lineNo;
      m_line = lineNo;
      if (raw.find('\0') != std::string_view::npos) return Fail("a zero byte in the text");
      const std::string_view line = Trim(raw);
      if (line.empty()) {
        if (!FinishPage(hook, folder)) return false;
        pageStart = true;
        continue;
      }
      const size_t colon = line.find(':');
      if (pageStart) {
        if (colon != std::string_view::npos) return Fail("expected a page image name");
        m_atlas.pages.push_back(AtlasPage{std::string(line), 0, 0, -1});
        // Regions from this index on belong to the new page; FinishPage starts its loop here.
        m_firstRegion = m_atlas.regions.size();
        m_inRegion = false;
        pageStart = false;
        continue;
      }
      if (colon == std::string_view::npos) {
        if (!FinishRegion()) return false;
        AtlasRegion r;
        r.name = std::string(line);
        r.page = static_cast<int32_t>(m_atlas.pages.size() - 1);
        // -1 marks "no orig key seen"; ReadInts refuses negative sizes there, so the text can't
        // produce it.
        r.originalWidth = r.originalHeight = -1;
        m_atlas.regions.push_back(std::move(r));
        m_inRegion = true;
        continue;
      }
      const std::string_view key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
      // The same key can mean two things: "size" sets the page until the first region name, and
      // the region after it.
      if (!(m_inRegion ? RegionKey(key, value) : PageKey(key, value))) return false;
    }
    // Closes a last page that has no blank line after it.
    if (!pageStart && !FinishPage(hook, folder)) return false;
    if (m_atlas.pages.empty()) return Fail("the atlas has no page");
    return true;
  }

 private:
  bool Fail(const std::string& what) {
    *m_error = "atlas line " + std::to_string(m_line) + ": " + what;
    return false;
  }

  // The keys format, filter, repeat and pma are accepted, but their values are not read; only size
  // has an effect.
  bool PageKey(std::string_view key, std::string_view value) {
    AtlasPage& p = m_atlas.pages.back();
    if (key == "size") {
      int32_t v[2];
      if (!ReadInts(value, v, 2, 1)) return Fail("bad page size");
      p.width = v[0], p.height = v[1];
    } else if (key != "format" && key != "filter" && key != "repeat" && key != "pma") {
      return Fail("unknown page key '" + std::string(key) + "'");
    }
    return true;
  }

  bool RegionKey(std::string_view key, std::string_view value) {
    AtlasRegion& r = m_atlas.regions.back();
    // The pairs a region has: key, its two fields, what a bad value is called.
    const struct {
      const char* key;
      int32_t *a, *b;
      const char* what;
    } pairs[] = {{"xy", &r.x, &r.y, "bad region position"},
                 {"size", &r.width, &r.height, "bad region size"},
                 {"orig", &r.originalWidth, &r.originalHeight, "bad region original size"},
                 {"offset", &r.offsetX, &r.offsetY, "bad region offset"}};
    for (const auto& p : pairs) {
      if (key != p.key) continue;
      int32_t v[2];
      if (!ReadInts(value, v, 2, 0)) return Fail(p.what);
      *p.a = v[0], *p.b = v[1];
      return true;
    }
    int32_t v[2];
    if (key == "rotate") {
      if (value != "false") return Fail("rotated regions are not supported");
    } else if (key == "index") {
      // The index is checked to be an integer of at least -1 and then dropped.
      if (!ReadInts(value, v, 1, -1)) return Fail("bad region index");
    } else {
      return Fail("unknown region key '" + std::string(key) + "'");
    }
    return true;
  }

  bool FinishRegion() {
    if (!m_inRegion) return true;
    AtlasRegion& r = m_atlas.regions.back();
    // Without orig the region counts as untrimmed, so the check below then allows only a zero
    // offset.
    if (r.originalWidth < 0) r.originalWidth = r.width, r.originalHeight = r.height;
    if (r.offsetX + r.width > r.originalWidth || r.offsetY + r.height > r.originalHeight)
      return Fail("region '" + r.name + "' is larger than its original size");
    m_inRegion = false;
    return true;
  }

  // The page's texture (and perhaps its size) from the hook, then the
  // texture coordinates of its regions, which must lie on it.
  bool FinishPage(const Atlas::PageHook& hook, const std::string& folder) {
    // Makes repeated blank lines, or blank lines before the first page, harmless: the hook runs
    // once per page.
    if (m_atlas.pages.empty() || m_pagesDone == m_atlas.pages.size()) return true;
    if (!FinishRegion()) return false;
    AtlasPage& p = m_atlas.pages.back();
    // Runs before the size checks, so a size set by the hook counts. The folder is joined as is
    // and must bring its own trailing separator.
    if (hook) hook(p, folder + p.name);
    for (size_t i = m_firstRegion; i < m_atlas.regions.size(); ++i) {
      AtlasRegion& r = m_atlas.regions[i];
      if (p.width <= 0 || p.height <= 0) return Fail("page '" + p.name + "' has no size");
      if (r.x + r.width > p.width || r.y + r.height > p.height)
        return Fail("region '" + r.name + "' lies outside page '" + p.name + "'");
      // Pixels become fractions of the page: xy 0, 0 and size 16, 8 on a 64 by 32 page give u = v
      // = 0, u2 = 16/64 = 0.25 and v2 = 8/32 = 0.25.
      r.u = static_cast<float>(r.x) / p.width;
      r.v = static_cast<float>(r.y) / p.height;
      r.u2 = static_cast<float>(r.x + r.width) / p.width;
      r.v2 = static_cast<float>(r.y + r.height) / p.height;
    }
    m_pagesDone = m_atlas.pages.size();
    return true;
  }

  Atlas& m_atlas;
  // Must not be null, as Fail writes through it; Parse passes a local string when the caller wants
  // no message.
  std::string* m_error;
  size_t m_line = 0;
  size_t m_firstRegion = 0;
  size_t m_pagesDone = 0;
  bool m_inRegion = false;
};

}  // namespace

// Returns null on the first error, and the partly filled atlas is destroyed with its pointer.
std::unique_ptr<Atlas> Atlas::Parse(std::string_view text, const std::string& folder, const PageHook& hook,
                                    std::string* error) {
  auto atlas = std::make_unique<Atlas>();
  std::string ignored;
  AtlasReader reader(*atlas, error ? error : &ignored);
  if (!reader.Read(text, folder, hook)) return nullptr;
  return atlas;
}

// Builds a one-page atlas without the reader's checks: sizes and texture coordinates stay as the
// caller set them, and only the page index is forced to 0.
std::unique_ptr<Atlas> Atlas::Single(AtlasPage page, AtlasRegion region) {
  auto atlas = std::make_unique<Atlas>();
  region.page = 0;
  atlas->pages.push_back(std::move(page));
  atlas->regions.push_back(std::move(region));
  return atlas;
}

// Linear search by exact name; of duplicates the first wins. The pointer refers into regions, so
// it is valid only until that vector reallocates or the atlas goes.
const AtlasRegion* Atlas::FindRegion(std::string_view name) const {
  for (const AtlasRegion& r : regions)
    if (r.name == name) return &r;
  return nullptr;
}

}  // namespace skel
