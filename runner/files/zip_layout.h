// Where the entries of a zip archive lie, read from its central directory and
// local headers, so that an archive whose entries share bytes (one entry's
// data holding the next entry's header, the trick of archives that expand a
// thousandfold past what each entry says) is refused before anything of it
// is unpacked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Reads `size` bytes at `offset` of the archive into `out`; false when they
// are not all there.
using ZipReadAt = std::function<bool(uint64_t offset, void* out, size_t size)>;

// True when every entry's local header and data lie within the archive and
// apart from every other entry's; else false with the reason in *why.
bool Zip_EntriesApart(const ZipReadAt& read, uint64_t archiveSize, std::string* why);
