// Grids (text magic 601): width x height cells, row after row in memory;
// every multi-cell operation visits columns left to right, each top to bottom.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runner/data/data_hooks.h"
#include "runner/data/ds.h"
#include "runner/data/ds_slots.h"
#include "runner/data/ds_stream.h"

namespace {

// Concatenations made by the add operation are cut to this many bytes.
constexpr size_t kMaxConcatBytes = 1023;

// The product is taken in 64 bits because two int32 sizes can overflow 32: 65536 x 65536 is
// 4294967296.
int64_t CellCount(int32_t w, int32_t h) { return static_cast<int64_t>(w) * h; }

// Gives null for a grid without cells. The byte count is narrowed to 32 bits, so callers must have
// held the size to kMaxSlots first. The block starts zero-filled, so its cells own nothing and may
// be overwritten without a release.
RValue* NewCells(int32_t w, int32_t h) {
  int64_t n = CellCount(w, h);
  if (n <= 0) return nullptr;
  return static_cast<RValue*>(KW_ALLOC_ZERO(static_cast<uint32_t>(n * sizeof(RValue))));
}

// Clamps a size so that the cell block stays addressable; negatives give 0.
void SanitiseSize(int32_t* w, int32_t* h) {
  // The two sides are clamped separately, so 5 x -1 becomes 5 x 0: a grid may keep a large width
  // while having no cells. Only a product that is too large zeroes both.
  if (*w < 0) *w = 0;
  if (*h < 0) *h = 0;
  if (CellCount(*w, *h) > ds_slots::kMaxSlots) *w = *h = 0;
}

// The grid column or row a real coordinate falls in, clamped into [lo, hi]
// (NaN gives lo).
int32_t ClampFloor(double v, int32_t lo, int32_t hi) {
  // Written as a negated test so that NaN, which fails every comparison, also lands here. Both
  // range checks come before the cast, since converting a double outside the int32 range is
  // undefined.
  if (!(v >= lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<int32_t>(std::floor(v));
}

// Orders by bytes over the shorter length, then puts the shorter text first, so "ab" precedes
// "abc". The result is exactly -1, 0 or 1, which lets SortCompare multiply it by the direction.
// Both values must be strings with text; callers check that with HasText.
int CompareTexts(const RValue* a, const RValue* b) {
  uint32_t la = a->str->length, lb = b->str->length;
  int c = std::memcmp(RValue_GetText(a), RValue_GetText(b), la < lb ? la : lb);
  if (c != 0) return c < 0 ? -1 : 1;
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

bool HasText(const RValue* v) { return v->kind == KIND_STRING && RValue_GetText(v) != nullptr; }

// Row comparison of the sort: reals by value, strings by bytes, every other
// kind before reals.
int SortCompare(const RValue* a, const RValue* b, int d) {
  // A direction of 1 sorts upwards and -1 downwards: with d = -1, comparing 2 to 5 gives 1, so the
  // 5 goes first.
  if (a->kind == KIND_REAL && b->kind == KIND_REAL) {
    if (a->real == b->real) return 0;
    return a->real < b->real ? -d : d;
  }
  if (a->kind == KIND_STRING && b->kind == KIND_STRING) {
    if (!HasText(a) || !HasText(b)) return -d;
    int c = CompareTexts(a, b);
    return c == 0 ? 0 : c * d;
  }
  return a->kind == KIND_REAL ? d : -d;
}

}  // namespace

CDS_Grid::CDS_Grid(int32_t width, int32_t height) { SetSize(width, height); }

CDS_Grid::~CDS_Grid() { Free(); }

// Releases the cells by the current size but leaves m_width and m_height as they were. A caller
// that goes on using the grid must set the size and m_cells again together, or a later Free would
// walk cells that are gone.
void CDS_Grid::Free() {
  int64_t n = CellCount(m_width, m_height);
  for (int64_t i = 0; i < n; ++i) RValue_Release(&m_cells[i]);
  KW_FREE(m_cells);
  m_cells = nullptr;
}

void CDS_Grid::SetSize(int32_t w, int32_t h) {
  Free();
  SanitiseSize(&w, &h);
  m_cells = NewCells(w, h);
  m_width = w;
  m_height = h;
}

bool CDS_Grid::Resize(int32_t w, int32_t h) {
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  // A size the cell block cannot hold leaves the grid as it is rather than
  // dropping every cell.
  if (CellCount(w, h) > ds_slots::kMaxSlots) return false;
  // The row stride changes with the width, so cells are moved one at a time by coordinate: going
  // from 3 to 2 columns, cell (1, 1) moves from index 4 to index 3.
  RValue* cells = NewCells(w, h);
  for (int32_t y = 0; y < m_height; ++y) {
    for (int32_t x = 0; x < m_width; ++x) {
      RValue* old = Cell(x, y);
      if (x < w && y < h) {
        RValue* to = &cells[static_cast<size_t>(y) * w + x];
        *to = *old;  // ownership moves
        // Must run while the old slot still holds the value; the slot is then made undefined so
        // that the Free below does not release what the new block now owns. Cells outside the new
        // size are not moved, and that Free releases them.
        ds_slots::Relocated(to, old);
        *old = MakeUndefined();
      }
    }
  }
  Free();
  m_cells = cells;
  m_width = w;
  m_height = h;
  return true;
}

void CDS_Grid::Assign(const CDS_Grid& src) {
  // Without this test SetSize would free the very cells that are about to be copied.
  if (&src == this) return;
  SetSize(src.m_width, src.m_height);
  int64_t n = CellCount(m_width, m_height);
  for (int64_t i = 0; i < n; ++i) RValue_Copy(&m_cells[i], &src.m_cells[i]);
}

void CDS_Grid::Clear(const RValue* v) {
  int64_t n = CellCount(m_width, m_height);
  for (int64_t i = 0; i < n; ++i) RValue_Copy(&m_cells[i], v);
}

// Applies one operation to one cell. Add sums two reals, joins two strings and otherwise replaces
// the cell with the value; multiply changes only real by real and leaves other pairs alone.
void CDS_Grid::CellOp(int32_t mode, RValue* cell, const RValue* v) {
  switch (mode) {
    case GRID_OP_SET: RValue_Copy(cell, v); return;
    case GRID_OP_ADD:
      if (cell->kind == KIND_REAL && v->kind == KIND_REAL) {
        cell->real += v->real;
      } else if (cell->kind == KIND_STRING && v->kind == KIND_STRING) {
        // The text is built in a separate buffer because the cell's own string is an input.
        // Lengths are passed along, so a zero byte inside a text does not end it early.
        std::string joined;
        if (HasText(cell)) joined.append(RValue_GetText(cell), cell->str->length);
        if (HasText(v)) joined.append(RValue_GetText(v), v->str->length);
        if (joined.size() > kMaxConcatBytes) joined.resize(kMaxConcatBytes);
        RValue_SetStringLen(cell, joined.data(), static_cast<uint32_t>(joined.size()));
      } else {
        RValue_Copy(cell, v);
      }
      return;
    case GRID_OP_MULTIPLY:
      if (cell->kind == KIND_REAL && v->kind == KIND_REAL) cell->real *= v->real;
      return;
    default: return;
  }
}

// Takes the corners in either order and returns inclusive bounds. In a grid 5 wide, columns 7 and
// 3 give 3..4, while 7 and 9 give 7..4, an empty range that the callers' loops skip.
CDS_Grid::Rect CDS_Grid::Clip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  Rect r;
  if (m_width <= 0 || m_height <= 0) return Rect{0, 0, -1, -1};  // a grid without cells
  r.x1 = std::max(0, std::min(x1, x2));
  r.x2 = std::min(m_width - 1, std::max(x1, x2));
  r.y1 = std::max(0, std::min(y1, y2));
  r.y2 = std::min(m_height - 1, std::max(y1, y2));
  return r;
}

// Calls f for each cell whose integer coordinates lie within r of the centre, edge included; f
// returns false to end the whole visit. With centre (2, 2) and radius 1 the scan covers 1..3 both
// ways, but the corners have squared distance 2 and drop out, leaving five cells.
template <class F>
void CDS_Grid::VisitDisk(double xm, double ym, double r, F&& f) const {
  if (m_width <= 0 || m_height <= 0) return;
  // The scan starts at xm - r and ym - r as given, so a negative radius starts
  // it past the centre; it ends where the distance test can still hold.
  double reach = std::fabs(r);
  // The lower limits of the end are -1 and the upper limits of the start are the grid size, so a
  // disk entirely off one side gives an empty range instead of being pulled onto the edge cells.
  int32_t xs = ClampFloor(xm - r, 0, m_width), xe = ClampFloor(xm + reach, -1, m_width - 1);
  int32_t ys = ClampFloor(ym - r, 0, m_height), ye = ClampFloor(ym + reach, -1, m_height - 1);
  double r2 = r * r;
  for (int32_t x = xs; x <= xe; ++x) {
    for (int32_t y = ys; y <= ye; ++y) {
      double dx = x - xm, dy = y - ym;
      if (dx * dx + dy * dy <= r2) {
        if (!f(x, y)) return;
      }
    }
  }
}

void CDS_Grid::RegionOp(int32_t mode, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* v) {
  Rect r = Clip(x1, y1, x2, y2);
  for (int32_t x = r.x1; x <= r.x2; ++x) {
    for (int32_t y = r.y1; y <= r.y2; ++y) CellOp(mode, Cell(x, y), v);
  }
}

void CDS_Grid::DiskOp(int32_t mode, double xm, double ym, double r, const RValue* v) {
  VisitDisk(xm, ym, r, [&](int32_t x, int32_t y) {
    CellOp(mode, Cell(x, y), v);
    return true;
  });
}

void CDS_Grid::GridRegionOp(int32_t mode, const CDS_Grid& src, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t xpos, int32_t ypos) {
  // The bounds are 64-bit so that the shifts and differences below cannot overflow for extreme
  // script arguments. Clipping the source here does not move the target: with x1 = -2, source
  // column 0 still lands at xpos.
  int64_t sx1 = std::max(0, std::min(x1, x2));
  int64_t sx2 = std::min(src.m_width - 1, std::max(x1, x2));
  int64_t sy1 = std::max(0, std::min(y1, y2));
  int64_t sy2 = std::min(src.m_height - 1, std::max(y1, y2));
  int64_t px = xpos, py = ypos;
  // A target starting left of the grid skips as many source columns. With source columns 0..9,
  // xpos = -2 and a target 5 wide, sx1 becomes 2 and px 0; the right edge is then cut to sx2 = 6,
  // so columns 2..6 land in 0..4.
  if (px < 0) {
    sx1 -= px;
    px = 0;
  }
  if (py < 0) {
    sy1 -= py;
    py = 0;
  }
  if (sx2 - sx1 + px > m_width - 1) sx2 = m_width - px + sx1 - 1;
  if (sy2 - sy1 + py > m_height - 1) sy2 = m_height - py + sy1 - 1;
  // Also catches a target position past the far edge, where the cuts above leave sx2 or sy2 below
  // its start.
  if (sx1 > sx2 || sy1 > sy2) return;
  // Visit in the direction that reads every source cell before an
  // overlapping copy overwrites it.
  bool xDown = sx1 < px, yDown = sy1 < py;
  for (int64_t i = 0; i <= sx2 - sx1; ++i) {
    int64_t sx = xDown ? sx2 - i : sx1 + i;
    for (int64_t k = 0; k <= sy2 - sy1; ++k) {
      int64_t sy = yDown ? sy2 - k : sy1 + k;
      int64_t dx = sx - sx1 + px, dy = sy - sy1 + py;
      if (sx < 0 || sy < 0 || sx >= src.m_width || sy >= src.m_height) continue;
      if (dx < 0 || dy < 0 || dx >= m_width || dy >= m_height) continue;
      // through a copy: the source may be this very cell
      RValue v = MakeUndefined();
      RValue_Copy(&v, src.Cell(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
      CellOp(mode, Cell(static_cast<int32_t>(dx), static_cast<int32_t>(dy)), &v);
      RValue_Release(&v);
    }
  }
}

double CDS_Grid::RegionSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool mean) const {
  Rect r = Clip(x1, y1, x2, y2);
  double sum = 0.0;
  int64_t n = 0;
  for (int32_t x = r.x1; x <= r.x2; ++x) {
    for (int32_t y = r.y1; y <= r.y2; ++y) {
      const RValue* c = Cell(x, y);
      if (c->kind == KIND_REAL) {
        sum += c->real;
        ++n;
      }
    }
  }
  // The mean divides by the number of real cells, not by the area: 2, "a" and 4 give 3. With no
  // real cell the result is 0.
  return mean ? (n ? sum / static_cast<double>(n) : 0.0) : sum;
}

double CDS_Grid::DiskSum(double xm, double ym, double r, bool mean) const {
  double sum = 0.0;
  int64_t n = 0;
  VisitDisk(xm, ym, r, [&](int32_t x, int32_t y) {
    const RValue* c = Cell(x, y);
    if (c->kind == KIND_REAL) {
      sum += c->real;
      ++n;
    }
    return true;
  });
  return mean ? (n ? sum / static_cast<double>(n) : 0.0) : sum;
}

namespace {

// Keeps the extreme in *best: only cells of the first cell's kind compete.
void ConsiderExtreme(const RValue*& best, const RValue* c, int sign) {
  // The first cell visited fixes the kind, whatever it is, so the visiting order affects the
  // result: a leading string shuts out all reals. Later ties do not replace the holder.
  if (!best) {
    best = c;
    return;
  }
  if (c->kind != best->kind) return;
  if (c->kind == KIND_REAL) {
    if (sign > 0 ? c->real > best->real : c->real < best->real) best = c;
  } else if (c->kind == KIND_STRING && HasText(c) && HasText(best)) {
    int cmp = CompareTexts(c, best);
    if (sign > 0 ? cmp > 0 : cmp < 0) best = c;
  }
}

}  // namespace

// A positive sign looks for the maximum, any other for the minimum. Returns false only when the
// area holds no cell, and then leaves out untouched.
bool CDS_Grid::RegionExtreme(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int sign, RValue* out) const {
  Rect r = Clip(x1, y1, x2, y2);
  const RValue* best = nullptr;
  for (int32_t x = r.x1; x <= r.x2; ++x) {
    for (int32_t y = r.y1; y <= r.y2; ++y) ConsiderExtreme(best, Cell(x, y), sign);
  }
  if (!best) return false;
  RValue_Copy(out, best);
  return true;
}

bool CDS_Grid::DiskExtreme(double xm, double ym, double r, int sign, RValue* out) const {
  const RValue* best = nullptr;
  VisitDisk(xm, ym, r, [&](int32_t x, int32_t y) {
    ConsiderExtreme(best, Cell(x, y), sign);
    return true;
  });
  if (!best) return false;
  RValue_Copy(out, best);
  return true;
}

// Reports the first match, going down each column before moving right. fx and fy are written only
// on success.
bool CDS_Grid::RegionFind(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* v, int32_t* fx,
                          int32_t* fy) const {
  Rect r = Clip(x1, y1, x2, y2);
  for (int32_t x = r.x1; x <= r.x2; ++x) {
    for (int32_t y = r.y1; y <= r.y2; ++y) {
      if (DsCompare(Cell(x, y), v) == 0) {
        *fx = x;
        *fy = y;
        return true;
      }
    }
  }
  return false;
}

bool CDS_Grid::DiskFind(double xm, double ym, double r, const RValue* v, int32_t* fx, int32_t* fy) const {
  bool found = false;
  VisitDisk(xm, ym, r, [&](int32_t x, int32_t y) {
    // The return value here steers VisitDisk: true goes on to the next cell, false stops at the
    // match.
    if (DsCompare(Cell(x, y), v) != 0) return true;
    *fx = x;
    *fy = y;
    found = true;
    return false;
  });
  return found;
}

// Sorts a list of row numbers by the chosen column first, then moves whole rows once. A column
// outside the grid, or fewer than two rows, changes nothing.
void CDS_Grid::Sort(int32_t column, int direction) {
  if (column < 0 || column >= m_width || m_height <= 1) return;
  std::vector<int32_t> rows(static_cast<size_t>(m_height)), scratch(rows.size());
  for (int32_t i = 0; i < m_height; ++i) rows[i] = i;
  // A merge sort: it stays inside its arrays whatever the comparison answers
  // for kinds it does not order consistently.
  auto before = [&](int32_t a, int32_t b) { return SortCompare(Cell(column, a), Cell(column, b), direction) < 0; };
  for (size_t width = 1; width < rows.size(); width *= 2) {
    for (size_t lo = 0; lo < rows.size(); lo += 2 * width) {
      // Both ends are clamped because the last run may be short or missing: with 5 rows and width
      // 4 the runs are 0..3 and 4..4.
      size_t mid = std::min(lo + width, rows.size()), hi = std::min(lo + 2 * width, rows.size());
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) scratch[k++] = before(rows[j], rows[i]) ? rows[j++] : rows[i++];
      while (i < mid) scratch[k++] = rows[i++];
      while (j < hi) scratch[k++] = rows[j++];
    }
    rows.swap(scratch);
  }
  RValue* cells = NewCells(m_width, m_height);
  for (int32_t r = 0; r < m_height; ++r) {
    RValue* to = &cells[static_cast<size_t>(r) * m_width];
    // A raw byte copy moves ownership of the row's values, so the old cells must not be released
    // afterwards; only their block is freed.
    std::memcpy(static_cast<void*>(to), Cell(0, rows[r]), static_cast<size_t>(m_width) * sizeof(RValue));
    for (int32_t x = 0; x < m_width; ++x) ds_slots::Relocated(&to[x], Cell(x, rows[r]));
  }
  KW_FREE(m_cells);  // the values moved into the new block
  m_cells = cells;
}

void CDS_Grid::Shuffle() {
  // A 3 x 2 grid gets 48 swaps. A grid without cells gets no rounds, so the random calls are not
  // made with a zero bound.
  int64_t rounds = 8 * CellCount(m_width, m_height);
  for (int64_t i = 0; i < rounds; ++i) {
    int32_t x1 = Data_RandomInt(m_width), x2 = Data_RandomInt(m_width);
    int32_t y1 = Data_RandomInt(m_height), y2 = Data_RandomInt(m_height);
    if (x1 != x2 || y1 != y2) ds_slots::SwapSlots(Cell(x1, y1), Cell(x2, y2));
  }
}

std::string CDS_Grid::WriteToString() const {
  DsStreamWriter out;
  out.WriteU32(DS_MAGIC_GRID);
  out.WriteU32(static_cast<uint32_t>(m_width));
  out.WriteU32(static_cast<uint32_t>(m_height));
  // Values are written column by column, although memory is row by row, and ReadFromString must
  // follow the same order. The height test avoids stepping through a large width that has no
  // cells.
  for (int32_t x = 0; m_height > 0 && x < m_width; ++x) {
    for (int32_t y = 0; y < m_height; ++y) DsWriteValue(out, Cell(x, y));
  }
  return out.ToHex();
}

bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
  DsStreamReader in(text);
  if (in.ReadU32() != DS_MAGIC_GRID) return false;
  uint32_t w = in.ReadU32(), h = in.ReadU32();
  // every cell needs at least 4 bytes of the text
  uint64_t cells = static_cast<uint64_t>(w) * h;
  // The sides must fit int32 for the casts below, and the cell count is checked against the text
  // left before allocating, so a short text cannot ask for a huge grid.
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF || cells > in.Remaining() / 4) return false;
  // Reading goes into a separate grid, so a text that fails part way leaves the current cells as
  // they were; the partial ones go with the temporary.
  CDS_Grid read(static_cast<int32_t>(w), static_cast<int32_t>(h));
  for (int32_t x = 0; read.m_height > 0 && x < read.m_width && !in.Failed(); ++x) {
    for (int32_t y = 0; y < read.m_height && !in.Failed(); ++y) DsReadValue(in, read.Cell(x, y), legacy);
  }
  if (in.Failed()) return false;
  Free();
  m_cells = read.m_cells;  // the block itself moves: values keep their places
  m_width = read.m_width;
  m_height = read.m_height;
  // The temporary must give up the block and its size, or its destructor would release the cells
  // this grid has just taken over.
  read.m_cells = nullptr;
  read.m_width = read.m_height = 0;
  return true;
}
