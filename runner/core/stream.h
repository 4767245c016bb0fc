// CStream: the runner's little-endian memory stream. Integers and doubles are
// stored little-endian, texts as a u32 length followed by that many bytes
// without a terminator. The data block comes from the memory manager, or,
// for a borrowed window, belongs to another stream.
//
// Every read is bounds-checked: a read that does not fit in the data returns
// 0, 0.0 or null and leaves the position where it was.
#pragma once

#include <cstdint>

class CStream {
 public:
  // The largest data block a stream grows to; writes past it fail (short).
  static constexpr int64_t kMaxSize = 0x7FFFFFFF;

  // A stream of `size` zero bytes (no block for 0) at position 0.
  explicit CStream(int64_t size = 0);
  ~CStream();
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;

  uint8_t* GetData() const { return data_; }
  int64_t GetSize() const { return size_; }
  int64_t GetPosition() const { return position_; }
  bool IsBorrowed() const { return borrowed_; }
  // Negative positions become 0. A position past the size is allowed: reads
  // there find nothing, a write fills the gap with zero bytes.
  void SetPosition(int64_t position) { position_ = position < 0 ? 0 : position; }
  // Origin 0: from the start, 1: from the position, 2: from the size; any
  // other origin leaves the position. Returns the new position.
  int64_t Seek(int64_t offset, int origin);

  // Copies min(n, size - position) bytes to `destination` and advances;
  // returns the count (0 when nothing is left or the destination is null).
  int64_t Read(void* destination, int64_t n);
  int64_t ReadBuffer(void* destination, int64_t n) { return Read(destination, n); }
  // Writes n bytes at the position, growing the block to
  // max(position + n, 2 * size) when needed, and advances. Returns n, or 0
  // for n < 1, a null source or a stream that cannot grow that far.
  int64_t Write(const void* source, int64_t n);

  void WriteInteger(uint32_t value);
  void WriteReal(double value);
  // 4 or 8 bytes little-endian; 0 and no advance when fewer bytes remain.
  uint32_t ReadInteger();
  double ReadReal();
  // The u32 length (0 for null) then the bytes.
  void WriteString(const char* text);
  // Replaces *text with a new zero-terminated memory-manager block holding
  // the next stored text (the old block is not released: the caller owns
  // it). Null for a length of 0; a stored length that runs past the data
  // gives the bytes that remain.
  void ReadString(char** text);

  // Two upper-case hex digits per byte written so far (before the position),
  // as a new memory-manager block in *text; null when the position is 0.
  void ConvertToHex(char** text) const;
  // Replaces the data with the bytes of the text's hex pairs (pairs holding a
  // non-hex character are skipped); position 0.
  void ConvertFromHex(const char* text);

  // Makes this stream a window (position 0) on `size` bytes that belong to
  // someone else and outlive it; for reading, the block is never released.
  // A size past kMaxSize leaves the stream empty.
  void Borrow(const void* data, int64_t size);
  // Releases the block unless borrowed; size and position 0.
  void FreeData();
  // count 0 (with or without borrow): the whole source (from its start) is
  // written here and the source's position moves to its end. Otherwise, without borrow,
  // min(count, what remains in the source) bytes are written here from the
  // source's position, which advances. With borrow this stream becomes a
  // window on the next `count` bytes of the source (position = count, the
  // caller rewinds it); a count larger than what remains fails.
  // Returns the number of bytes taken from the source, -1 on failure.
  int64_t CopyFrom(CStream* source, int64_t count, bool borrow);
  // Releases the data, then holds the bytes of the file the game names after
  // its first `skip` bytes (position 0): the save area's file when it is
  // there, else the game folder's (CoreHost().readGameFile). A missing or
  // unreadable file, or one no longer than `skip`, leaves the stream empty
  // and returns false.
  bool LoadFromFile(const char* path, int64_t skip);

  // Inflates the zlib stream read from `source` (at its position) into
  // `destination` (at its position). 0 at the stream end; Z_DATA_ERROR (-3)
  // for corrupt data, a preset dictionary, or input that ends before the
  // stream does; Z_MEM_ERROR as zlib reports it; -1 when the destination
  // cannot take the output. The source position ends after the input used.
  static int Inflate(CStream* source, CStream* destination);
  // Deflates the rest of `source` into `destination` at zlib level `level`
  // (-1 for the default). 0 on success, a zlib error code otherwise.
  static int Deflate(CStream* source, CStream* destination, int level = -1);

  // Replaces each byte of [start, start + count) (to the end of the data for
  // count < 1) by its inverse under the seed's byte permutation; Scramble
  // applies the permutation itself. Bytes outside the data are not touched.
  void Scramble(uint32_t seed, int64_t start, int64_t count);
  void Unscramble(uint32_t seed, int64_t start, int64_t count);

 private:
  // Makes room for position + n bytes; false when that is past kMaxSize.
  bool Reserve(int64_t n);
  void Substitute(const uint8_t table[256], int64_t start, int64_t count);

  bool borrowed_ = false;
  int64_t size_ = 0;
  int64_t position_ = 0;
  uint8_t* data_ = nullptr;
};

// Releases the stream and its block (unless borrowed). Null is ignored.
void CStream_Delete(CStream* stream);

// Reads a u32 length n at the stream's position and inflates the next n
// bytes into a new stream, rewound. Null when n runs past the data or the
// compressed block is corrupt or truncated (the partial output is dropped).
CStream* ZDecompressStream(CStream* stream);
// The writer's side: appends the u32 compressed length and the zlib stream of
// `data` to `stream`. False when compression fails.
bool ZCompressStream(CStream* stream, const void* data, int64_t n, int level = -1);

// The low 32 bits of a 64-bit file position.
inline uint32_t FilePos_Low32(const int64_t* position) { return static_cast<uint32_t>(*position); }
