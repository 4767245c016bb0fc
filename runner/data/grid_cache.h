// A grid stored as text in an INI file (the form ds_grid_write makes), read
// through a binary copy of its cells kept in the save area.
//
// Turning a large grid text back into cells is the costly part of reading
// it; the copy holds the cells as they came out, with the INI's path, size
// and modification time, so a later start that finds the INI unchanged fills
// the grid from the copy without reading the text. The INI stays the one
// source: a copy that does not match it (changed INI, other key, damaged or
// short file, wrong checksum) is never used, and is made anew from the text.
// Only grids whose cells are all reals are copied; any other grid is read
// from its text each time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CDS_Grid;

enum class GridCacheRead {
  FromCache,  // the copy matched the INI and filled the grid
  FromText,   // the grid was read from the INI's text (and the copy made anew when it could be)
  NoText,     // no INI, or no such key or an empty value: the grid is as it was
  BadText,    // the text is not a grid: the grid is as it was
};

// What the copy records of the INI it was made from.
struct GridCacheSource {
  std::string path;  // the file read (in the save area or the game folder)
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  std::string section, key;
};

// Fills `grid` from [section] key of the INI file `iniName` (found as
// ini_open finds it: the save area first, then the game folder), through the
// copy `cacheName` in the save area.
GridCacheRead GridCache_FillFromIni(CDS_Grid& grid, std::string_view iniName, std::string_view section,
                                    std::string_view key, std::string_view cacheName);

// The copy's bytes for a grid of reals (false when a cell is not a real),
// and the grid they give back when they match `source` (false, the grid
// untouched, when they do not or are damaged).
bool GridCache_Encode(const CDS_Grid& grid, const GridCacheSource& source, std::vector<uint8_t>& out);
bool GridCache_Decode(const uint8_t* data, size_t size, const GridCacheSource& source, CDS_Grid& grid);
