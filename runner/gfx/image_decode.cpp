#include "runner/gfx/image_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// clang-format off
#include <png.h>
#include <zlib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <gif_lib.h>
// clang-format on

#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/files/paths.h"
#include "runner/gfx/device.h"
#include "runner/gfx/png_direct.h"

// Where a read callback takes its bytes from: the data after the signature.
struct PngMemoryCursor {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// The one held PNG image (g_GfxProcess.heldPng).
struct PngRecord {
  PngMemoryCursor cursor;
  int32_t width = 0, height = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop endInfo = nullptr;
  uint8_t* pixels = nullptr;
  png_bytepp rows = nullptr;
};

namespace {

bool SizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

// ---- PNG --------------------------------------------------------------------

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* c = static_cast<PngMemoryCursor*>(png_get_io_ptr(png));
  if (length > c->size - c->pos) png_error(png, "read past the end of the data");
  std::memcpy(out, c->data + c->pos, length);
  c->pos += length;
}

// libpng's own handlers would print its texts on the process's standard
// error, which no console of the runner shows; a failure is reported in the
// runner's own words instead, and the recovery is the same long jump.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

void DestroyPng(PngRecord* r) {
  if (r->png) png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, r->endInfo ? &r->endInfo : nullptr);
  r->png = nullptr;
  r->info = r->endInfo = nullptr;
}

void FreeRecord(PngRecord* r) {
  if (!r) return;
  DestroyPng(r);
  KW_FREE(r->pixels);
  KW_FREE(r->rows);
  delete r;
}

// Asks libpng for pixels of 4 bytes each: blue, green, red, alpha at 8 bits.
void RequestBgra(png_structp png, png_infop info) {
  const int colourType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (depth == 16) png_set_strip_16(png);
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
      if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
      png_set_gray_to_rgb(png);
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
      png_set_bgr(png);
      break;
    case PNG_COLOR_TYPE_RGB:
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
      png_set_bgr(png);
      break;
    case PNG_COLOR_TYPE_PALETTE: {
      png_bytep trans = nullptr;
      int count = 0;
      png_color_16p values = nullptr;
      const bool transparent = png_get_tRNS(png, info, &trans, &count, &values) != 0 && count > 0;
      if (!transparent) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
      png_set_palette_to_rgb(png);
      png_set_bgr(png);
      break;
    }
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      png_set_bgr(png);
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA: png_set_bgr(png); break;
    default: break;
  }
  png_set_interlace_handling(png);
}

// Ancillary chunks are buffered whole by libpng before it checks them; these
// caps keep a hostile file from making it allocate more than an image of the
// largest allowed size could need for its metadata.
constexpr png_alloc_size_t kMaxChunkBytes = 8u * 1024u * 1024u;
constexpr png_uint_32 kMaxCachedChunks = 1000;

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Walks the chunk headers after the signature and refuses a chunk whose
// declared data and checksum run past the bytes there are. The walk ends at
// IEND or where too few bytes for another chunk header are left (a file cut
// in its last chunk still holds its pixels).
bool ChunksFit(const uint8_t* data, size_t size) {
  size_t pos = 8;
  while (size - pos >= 8) {
    const uint32_t length = BigEndian32(data + pos);
    if (length > 0x7FFFFFFFu) return false;
    const bool end = std::memcmp(data + pos + 4, "IEND", 4) == 0;
    pos += 8;
    if (!end && uint64_t{length} + 4 > size - pos) return false;
    if (end) return true;
    pos += length + 4;
  }
  return true;
}

// The bytes the inflated image data holds: each row of each pass (all of
// the image when not interlaced) is a filter byte and its packed pixels.
uint64_t RowsSize(png_uint_32 w, png_uint_32 h, int pixelBits, bool interlaced) {
  auto rows = [pixelBits](uint64_t cols, uint64_t count) {
    return cols && count ? count * (1 + (cols * static_cast<uint64_t>(pixelBits) + 7) / 8) : 0;
  };
  if (!interlaced) return rows(w, h);
  uint64_t total = 0;
  for (int pass = 0; pass < 7; ++pass) total += rows(PNG_PASS_COLS(w, pass), PNG_PASS_ROWS(h, pass));
  return total;
}

int ChannelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // grey, palette
  }
}

// Slack over the rows' size for what an encoder may leave at the end of its
// stream; anything longer is not image data.
constexpr uint64_t kInflateMargin = 4096;

// Inflates the IDAT chunks into a scratch buffer, counting the bytes, and
// says whether the stream holds more than `limit` bytes. Only the length is
// judged here: a stream that is damaged or ends early is left to libpng,
// which reports it. The work is bounded by the limit, not by the data.
bool InflatesBeyond(const uint8_t* data, size_t size, uint64_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  uint8_t scratch[16384];
  uint64_t produced = 0;
  int ret = Z_OK;
  for (size_t pos = 8; ret == Z_OK && produced <= limit && size - pos >= 8;) {
    const uint32_t length = BigEndian32(data + pos);
    const bool idat = std::memcmp(data + pos + 4, "IDAT", 4) == 0;
    if (std::memcmp(data + pos + 4, "IEND", 4) == 0) break;
    pos += 8;
    const size_t there = std::min<size_t>(length, size - pos);
    if (idat) {
      z.next_in = const_cast<Bytef*>(data + pos);
      z.avail_in = static_cast<uInt>(there);
      while (ret == Z_OK && z.avail_in > 0 && produced <= limit) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        ret = inflate(&z, Z_NO_FLUSH);
        produced += sizeof scratch - z.avail_out;
        if (ret == Z_OK && z.avail_out != 0 && z.avail_in == 0) break;
      }
    }
    pos += std::min<size_t>(there + 4, size - pos);
  }
  inflateEnd(&z);
  return produced > limit;
}

// Refuses image data that inflates to far more than the rows need, before
// libpng would inflate all of it to look for the stream's end.
void CheckImageDataLength(const PngRecord* r, png_structp png, png_infop info, bool quiet) {
  png_uint_32 w = 0, h = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colourType, &interlace, nullptr, nullptr);
  const uint64_t need = RowsSize(w, h, depth * ChannelsOf(colourType), interlace != PNG_INTERLACE_NONE);
  if (!InflatesBeyond(r->cursor.data, r->cursor.size, need + kInflateMargin)) return;
  if (!quiet)
    g_Console.debug->Output("PNG refused: its image data inflates to more than the %u x %u image needs (%llu bytes)\n",
                            w, h, static_cast<unsigned long long>(need));
  png_error(png, "image data longer than the image");
}

// Reads the header, and the pixels unless headerOnly. On failure the libpng
// structures are destroyed and false returned.
// A quiet read says nothing on failure (it may run on a worker thread).
// `direct` lets the direct decoder take the forms it knows.
bool ReadPng(PngRecord* r, bool headerOnly, bool quiet = false, bool direct = true) {
  auto failed = [r, quiet] {
    DestroyPng(r);
    if (!quiet) g_Console.debug->Output("ReadPNG :: a PNG error occured");
    return false;
  };
  if (r->cursor.size < 8 || png_sig_cmp(r->cursor.data, 0, 8) != 0) {
    if (!quiet) g_Console.debug->Output("Not a PNG");
    return failed();
  }
  // Also for a header-only read: callers that keep PNG data to decode later
  // (sprite strips, pages made on first use) must not keep a file cut short.
  if (!ChunksFit(r->cursor.data, r->cursor.size)) return failed();
  // The package builder's own form is decoded directly; every other form,
  // and anything the direct decoder declines, goes through libpng.
  DecodedImage decoded;
  if (!headerOnly && direct && PngDirect_Decode(r->cursor.data, r->cursor.size, &decoded)) {
    r->pixels = reinterpret_cast<uint8_t*>(decoded.pixels);
    r->width = decoded.width;
    r->height = decoded.height;
    return true;
  }
  // libpng refuses a version text other than that of the library linked in.
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (r->png) r->info = png_create_info_struct(r->png);
  if (r->info) r->endInfo = png_create_info_struct(r->png);
  if (!r->endInfo) return failed();
  if (setjmp(png_jmpbuf(r->png))) return failed();
  png_set_user_limits(r->png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(r->png, kMaxChunkBytes);
  png_set_chunk_cache_max(r->png, kMaxCachedChunks);
  r->cursor.pos = 8;
  png_set_read_fn(r->png, &r->cursor, PngRead);
  png_set_sig_bytes(r->png, 8);
  png_read_info(r->png, r->info);
  const png_uint_32 w = png_get_image_width(r->png, r->info);
  const png_uint_32 h = png_get_image_height(r->png, r->info);
  if (!SizeAllowed(w, h)) png_error(r->png, "image too large");
  if (!headerOnly) CheckImageDataLength(r, r->png, r->info, quiet);
  RequestBgra(r->png, r->info);
  png_read_update_info(r->png, r->info);
  r->width = static_cast<int32_t>(w);
  r->height = static_cast<int32_t>(h);
  if (headerOnly) return true;
  const png_size_t rowBytes = png_get_rowbytes(r->png, r->info);
  if (rowBytes != static_cast<png_size_t>(w) * 4 || png_get_channels(r->png, r->info) != 4 ||
      png_get_bit_depth(r->png, r->info) != 8)
    png_error(r->png, "unexpected pixel layout");
  if (!r->pixels) r->pixels = static_cast<uint8_t*>(KW_ALLOC(static_cast<uint32_t>(rowBytes * h)));
  r->rows = static_cast<png_bytepp>(KW_ALLOC(static_cast<uint32_t>(sizeof(png_bytep) * h)));
  for (png_uint_32 i = 0; i < h; ++i) r->rows[i] = r->pixels + i * rowBytes;
  png_read_image(r->png, r->rows);
  return true;
}

PngRecord* NewRecord(const void* data, uint32_t size) {
  auto* r = new PngRecord;
  r->cursor = {static_cast<const uint8_t*>(data), data ? size : 0, 0};
  return r;
}

// Halves the held image in place: each target pixel is the truncated average
// of a 2 x 2 block found by stepping through the source in 16.16 fixed point.
void HalveHeld(PngRecord* r) {
  const int32_t tw = r->width / 2, th = r->height / 2;
  if (tw <= 0 || th <= 0) return;
  const uint32_t stepX = static_cast<uint32_t>((static_cast<uint64_t>(r->width) << 16) / tw);
  const uint32_t stepY = static_cast<uint32_t>((static_cast<uint64_t>(r->height) << 16) / th);
  const size_t stride = static_cast<size_t>(r->width) * 4;
  uint8_t* out = r->pixels;
  uint32_t fy = 0;
  for (int32_t y = 0; y < th; ++y, fy += stepY) {
    const int32_t sy = std::min<int32_t>(static_cast<int32_t>(fy >> 16), r->height - 2);
    uint32_t fx = 0;
    for (int32_t x = 0; x < tw; ++x, fx += stepX) {
      const int32_t sx = std::min<int32_t>(static_cast<int32_t>(fx >> 16), r->width - 2);
      const uint8_t* a = r->pixels + sy * stride + static_cast<size_t>(sx) * 4;
      const uint8_t* b = a + stride;
      for (int c = 0; c < 4; ++c) *out++ = static_cast<uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4]) / 4);
    }
  }
}

// ---- JPEG -------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// The standard manager's exit would end the process and its messages go to
// standard error: a fatal error ends only this decode, with a null result.
void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegOutputMessage(j_common_ptr) {}

// A source that ends the decode with an error instead of inventing an end
// marker when the data runs out.
boolean JpegFillInput(j_decompress_ptr cinfo) {
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}

void JpegSkip(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  if (static_cast<size_t>(count) > src->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void JpegNoOp(j_decompress_ptr) {}

// A progressive file may hold any number of scans; a few hundred are more
// than any real image uses, and an endless run of them only burns time.
constexpr int kMaxJpegScans = 500;
void JpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->is_decompressor && d->input_scan_number > kMaxJpegScans) ERREXIT(cinfo, JERR_NOT_COMPILED);
}

// The decode itself; state that must survive a long jump lives in the caller.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_source_mgr src;
  jpeg_progress_mgr progress;
  uint8_t* row = nullptr;
  uint32_t* pixels = nullptr;
};

bool RunJpeg(JpegJob* job, const void* data, uint32_t size, int32_t* width, int32_t* height) {
  jpeg_decompress_struct* cinfo = &job->cinfo;
  if (setjmp(job->err.jump)) return false;
  // The library checks the version and the structure's size against its own
  // build: the size of this build's structure, not a number fixed elsewhere.
  jpeg_create_decompress(cinfo);
  job->src.next_input_byte = static_cast<const JOCTET*>(data);
  job->src.bytes_in_buffer = size;
  job->src.init_source = JpegNoOp;
  job->src.fill_input_buffer = JpegFillInput;
  job->src.skip_input_data = JpegSkip;
  job->src.resync_to_restart = jpeg_resync_to_restart;
  job->src.term_source = JpegNoOp;
  cinfo->src = &job->src;
  job->progress.progress_monitor = JpegProgress;
  cinfo->progress = &job->progress;
  int header;
  do {
    header = jpeg_read_header(cinfo, FALSE);
  } while (header == JPEG_HEADER_TABLES_ONLY);
  if (header == JPEG_SUSPENDED) return false;
  if (!SizeAllowed(cinfo->image_width, cinfo->image_height)) return false;
  jpeg_start_decompress(cinfo);
  const uint32_t w = cinfo->output_width, h = cinfo->output_height;
  const int comps = cinfo->output_components;
  // Counts other than 1, 3 and 4 still decode: their pixels stay 0.
  if (!SizeAllowed(w, h) || comps < 1 || comps > MAX_COMPONENTS) return false;
  job->row = static_cast<uint8_t*>(KW_ALLOC(w * static_cast<uint32_t>(comps)));
  job->pixels = static_cast<uint32_t*>(KW_ALLOC_ZERO(w * h * 4));
  while (cinfo->output_scanline < h) {
    const uint32_t y = cinfo->output_scanline;
    JSAMPROW rows[1] = {job->row};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
    uint32_t* out = job->pixels + static_cast<size_t>(y) * w;
    const uint8_t* in = job->row;
    for (uint32_t x = 0; x < w; ++x, in += comps) {
      switch (comps) {
        case 1: out[x] = 0xFF000000u + in[0] * 0x10101u; break;
        case 3: out[x] = 0xFF000000u | (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2]; break;
        case 4: out[x] = (uint32_t{in[3]} << 24) | (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2]; break;
        default: break;
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return true;
}

// ---- GIF --------------------------------------------------------------------

int GifRead(GifFileType* gif, GifByteType* out, int length) {
  auto* c = static_cast<PngMemoryCursor*>(gif->UserData);
  if (length <= 0) return 0;
  const size_t n = std::min<size_t>(static_cast<size_t>(length), c->size - c->pos);
  std::memcpy(out, c->data + c->pos, n);
  c->pos += n;
  return static_cast<int>(n);
}

// Reads the rest of the file after the first image, as a whole-file read
// does: every later image is decoded (a row at a time, into scratch) and
// every extension read, up to the trailer. False when any of it is damaged
// or missing, so a file that the library cannot read whole gives no image.
bool ReadRestOfGif(GifFileType* gif) {
  GifRecordType type;
  std::vector<GifPixelType> row;
  do {
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
      while (ext)
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
      const GifImageDesc& d = gif->Image;
      if (!SizeAllowed(d.Width, d.Height)) return false;
      row.resize(static_cast<size_t>(d.Width));
      for (int y = 0; y < d.Height; ++y)
        if (DGifGetLine(gif, row.data(), d.Width) == GIF_ERROR) return false;
    }
  } while (type != TERMINATE_RECORD_TYPE);
  return true;
}

// Reads the first image and fills pixels on the logical screen, then reads
// the rest of the file. False on any library failure or a malformed file.
bool RunGif(GifFileType* gif, uint32_t** result, int32_t* width, int32_t* height) {
  const int sw = gif->SWidth, sh = gif->SHeight;
  if (!SizeAllowed(sw, sh)) return false;
  int transparent = -1;
  GifRecordType type;
  do {
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
      bool first = true;
      while (ext) {
        if (first && code == GRAPHICS_EXT_FUNC_CODE && ext[0] == 4 && (ext[1] & 1)) transparent = ext[4];
        first = false;
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
      }
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
      const GifImageDesc& d = gif->Image;
      if (!SizeAllowed(d.Width, d.Height)) return false;
      // The image's own colour table when it has one: its indices are into
      // that table, so the file's global table would give wrong colours.
      const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
      std::vector<GifPixelType> raster(static_cast<size_t>(d.Width) * d.Height);
      if (d.Interlace) {
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
          for (int y = kStart[pass]; y < d.Height; y += kStep[pass])
            if (DGifGetLine(gif, &raster[static_cast<size_t>(y) * d.Width], d.Width) == GIF_ERROR) return false;
      } else {
        for (int y = 0; y < d.Height; ++y)
          if (DGifGetLine(gif, &raster[static_cast<size_t>(y) * d.Width], d.Width) == GIF_ERROR) return false;
      }
      // The image is placed on the screen at its own position and row width and
      // clipped to it: read on at the screen's row width, an image wider than the
      // screen would come out sheared.
      auto* px = static_cast<uint32_t*>(KW_ALLOC_ZERO(static_cast<uint32_t>(sw * sh * 4)));
      for (int y = 0; y < d.Height; ++y) {
        const int ty = d.Top + y;
        if (ty < 0 || ty >= sh) continue;
        for (int x = 0; x < d.Width; ++x) {
          const int tx = d.Left + x;
          if (tx < 0 || tx >= sw) continue;
          const int index = raster[static_cast<size_t>(y) * d.Width + x];
          uint32_t colour = 0xFF000000u;
          if (map && index < map->ColorCount) {
            const GifColorType& c = map->Colors[index];
            colour = 0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
          }
          if (index == transparent) colour &= 0x00FFFFFFu;
          px[static_cast<size_t>(ty) * sw + tx] = colour;
        }
      }
      *result = px;
      *width = sw;
      *height = sh;
      return ReadRestOfGif(gif);
    }
  } while (type != TERMINATE_RECORD_TYPE);
  return false;  // no image at all
}

// ---- PNG writing ----------------------------------------------------------------

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  if (out) out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}

// One stage of the writer under its own recovery point.
template <typename F>
bool WriteStage(png_structp png, const char* message, F&& work) {
  if (setjmp(png_jmpbuf(png))) {
    g_Console.debug->Output("%s", message);
    return false;
  }
  work();
  return true;
}

}  // namespace

uint32_t* PNG_Decode(const void* data, uint32_t size, int32_t* width, int32_t* height, bool useTextureScale) {
  const int32_t scale = useTextureScale ? g_GfxProcess.textureScale : 1;
  if (g_GfxProcess.heldPng) PNG_FreeDecoded();
  PngRecord* r = NewRecord(data, size);
  if (!ReadPng(r, false)) {
    FreeRecord(r);
    if (width) *width = -1;
    if (height) *height = -1;
    return nullptr;
  }
  if (scale > 1) HalveHeld(r);
  g_GfxProcess.heldPng = r;
  const int32_t s = scale > 0 ? scale : 1;
  if (width) *width = r->width / s;
  if (height) *height = r->height / s;
  return reinterpret_cast<uint32_t*>(r->pixels);
}

void PNG_FreeDecoded() {
  FreeRecord(g_GfxProcess.heldPng);
  g_GfxProcess.heldPng = nullptr;
}

bool PNG_GetSize(const void* data, uint32_t size, int32_t* width, int32_t* height, bool useTextureScale) {
  const int32_t scale = useTextureScale && g_GfxProcess.textureScale > 0 ? g_GfxProcess.textureScale : 1;
  PngRecord* r = NewRecord(data, size);
  const bool ok = ReadPng(r, true);
  if (width) *width = ok ? r->width / scale : -1;
  if (height) *height = ok ? r->height / scale : -1;
  FreeRecord(r);
  return ok;
}

uint32_t* JPEG_Decode(const void* data, uint32_t size, int32_t* width, int32_t* height, bool) {
  if (!data || size == 0 || !width || !height) return nullptr;
  auto* job = new JpegJob{};
  job->cinfo.err = jpeg_std_error(&job->err.mgr);
  job->err.mgr.error_exit = JpegErrorExit;
  job->err.mgr.output_message = JpegOutputMessage;
  int32_t w = 0, h = 0;
  const bool ok = RunJpeg(job, data, size, &w, &h);
  jpeg_destroy_decompress(&job->cinfo);
  KW_FREE(job->row);
  uint32_t* pixels = job->pixels;
  delete job;
  if (!ok) {
    KW_FREE(pixels);
    return nullptr;
  }
  *width = w;
  *height = h;
  return pixels;
}

uint32_t* GIF_Decode(const void* data, uint32_t size, int32_t* width, int32_t* height, bool) {
  if (!data || !width || !height) return nullptr;
  PngMemoryCursor cursor{static_cast<const uint8_t*>(data), size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&cursor, GifRead, &error);
  if (!gif) return nullptr;
  uint32_t* pixels = nullptr;
  int32_t w = 0, h = 0;
  const bool ok = RunGif(gif, &pixels, &w, &h);
  DGifCloseFile(gif, &error);
  if (!ok) {
    KW_FREE(pixels);
    return nullptr;
  }
  *width = w;
  *height = h;
  return pixels;
}

bool PNG_Encode(const uint8_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out) {
  out.clear();
  if (!pixels) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) {
    g_Console.debug->Output("[write_png_file] png_create_write_struct failed\n");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    g_Console.debug->Output("[write_png_file] png_create_info_struct failed\n");
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // The header stage judges the size (a side of 0, or past what a PNG may
  // hold, fails there), so the row table is made only for a size it took.
  bool ok = WriteStage(png, "[write_png_file] Error during init_io\n",
                       [&] { png_set_write_fn(png, &out, PngWrite, PngFlush); }) &&
            WriteStage(png, "[write_png_file] Error during writing header\n", [&] {
              png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                           PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                           PNG_FILTER_TYPE_DEFAULT);
              png_write_info(png, info);
            });
  std::vector<png_bytep> rows;
  if (ok) {
    rows.resize(static_cast<size_t>(height));
    for (size_t i = 0; i < rows.size(); ++i)
      rows[i] = const_cast<uint8_t*>(pixels) + i * static_cast<size_t>(width) * 4;
    ok = WriteStage(png, "[write_png_file] Error during writing bytes", [&] { png_write_image(png, rows.data()); }) &&
         WriteStage(png, "[write_png_file] Error during end of write", [&] { png_write_end(png, nullptr); });
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return ok;
}

bool write_png_file(std::string_view fileName, const uint8_t* pixels, int32_t width, int32_t height) {
  const std::string path = LoadSave_SavePath(fileName);
  if (path.empty() || path.size() > 2048) return false;
  // Encoded first and written whole: a failed save leaves no partial file over an earlier one.
  std::vector<uint8_t> png;
  if (!PNG_Encode(pixels, width, height, png)) return false;
  File_CreateDirectoryFor(path);
  return WriteFileAtomic(path, png.data(), png.size());
}

namespace {

// Decodes PNG data into a block the caller owns (no held image, no copy).
DecodedImage DecodePngOwned(const void* data, uint32_t size, bool quiet, bool direct = true) {
  PngRecord* r = NewRecord(data, size);
  DecodedImage image;
  if (ReadPng(r, false, quiet, direct)) {
    image = {reinterpret_cast<uint32_t*>(r->pixels), r->width, r->height};
    r->pixels = nullptr;
  }
  FreeRecord(r);
  return image;
}

bool LooksLikePng(const uint8_t* data, uint32_t size) { return data && size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

}  // namespace

uint32_t* Image_DecodeAny(const void* data, uint32_t size, int32_t* width, int32_t* height) {
  if (!data || size == 0) return nullptr;
  const auto* b = static_cast<const uint8_t*>(data);
  uint32_t* pixels = nullptr;
  if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) pixels = JPEG_Decode(data, size, width, height, false);
  else if (size >= 4 && std::memcmp(b, "GIF8", 4) == 0) pixels = GIF_Decode(data, size, width, height, false);
  if (pixels) return pixels;
  const DecodedImage image = DecodePngOwned(data, size, false);
  if (!image.pixels) return nullptr;
  *width = image.width;
  *height = image.height;
  return image.pixels;
}

DecodedImage PNG_DecodeQuiet(const void* data, uint32_t size) {
  if (!LooksLikePng(static_cast<const uint8_t*>(data), size)) return {};
  return DecodePngOwned(data, size, true);
}

DecodedImage PNG_DecodeThroughLibpng(const void* data, uint32_t size) {
  if (!LooksLikePng(static_cast<const uint8_t*>(data), size)) return {};
  return DecodePngOwned(data, size, true, false);
}
