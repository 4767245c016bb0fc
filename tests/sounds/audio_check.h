// Decoders the sound tests check the generated files with: a RIFF WAVE
// reader of our own (PCM 8 and 16 bit, every read bounds-checked) and Ogg
// Vorbis through Tremor, both giving samples scaled to -1..1.
#pragma once

#include <tremor/ivorbisfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Both decoders return this. After damaged Ogg data, error is set and samples still holds what was
// decoded before it.
struct Pcm {
  int rate = 0;
  int channels = 0;
  int bits = 0;
  std::vector<float> samples;  // interleaved
  std::string error;           // empty when decoded

  // samples counts every channel: 88,200 stereo values at 44,100 Hz last one second.
  double Seconds() const { return channels && rate ? double(samples.size()) / channels / rate : 0.0; }
  double Rms() const {
    double sum = 0;
    for (float s : samples) sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
  }
};

// A file that cannot be opened gives an empty vector, which both decoders report as an error.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The top byte is widened before the shift, since 0x80 or more shifted by 24 does not fit an int.
inline uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

inline Pcm DecodeWave(const std::vector<uint8_t>& b) {
  Pcm pcm;
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    pcm.error = "not a RIFF WAVE file";
    return pcm;
  }
  // The RIFF size leaves out its own 8-byte header, so a 44-byte file must say 36.
  if (Le32(b.data() + 4) != b.size() - 8) {
    pcm.error = "RIFF size does not match the file";
    return pcm;
  }
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const uint8_t* chunk = b.data() + pos;
    uint32_t size = Le32(chunk + 4);
    // The loop condition keeps this subtraction from wrapping; adding size to pos instead could
    // overflow where size_t is 32 bits.
    if (size > b.size() - pos - 8) {
      pcm.error = "chunk runs past the end of the file";
      return pcm;
    }
    const uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || Le16(body) != 1) {
        pcm.error = "format is not plain PCM";
        return pcm;
      }
      pcm.channels = Le16(body + 2);
      pcm.rate = int(Le32(body + 4));
      pcm.bits = Le16(body + 14);
      uint16_t align = Le16(body + 12);
      // The derived fields must agree: 16-bit stereo at 44,100 Hz has align 4 and 176,400 bytes a
      // second.
      if (pcm.channels < 1 || pcm.rate <= 0 || (pcm.bits != 8 && pcm.bits != 16) ||
          align != pcm.channels * pcm.bits / 8 || Le32(body + 8) != uint32_t(pcm.rate) * align) {
        pcm.error = "inconsistent format chunk";
        return pcm;
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The frame width comes from the format chunk; without it the modulo below would divide by
      // zero.
      if (!haveFormat) {
        pcm.error = "data before the format chunk";
        return pcm;
      }
      size_t width = size_t(pcm.bits / 8);
      if (size % (width * pcm.channels) != 0) {
        pcm.error = "data is not whole frames";
        return pcm;
      }
      // 8-bit samples are unsigned around 128, so 0 gives -1 and 255 about 0.992; 16-bit ones are
      // signed. Decoding ends with the first data chunk.
      for (size_t i = 0; i + width <= size; i += width)
        pcm.samples.push_back(pcm.bits == 8 ? (body[i] - 128) / 128.0f : int16_t(Le16(body + i)) / 32768.0f);
      return pcm;
    }
    // Chunks are padded to an even length: one of size 5 moves pos by 14.
    pos += 8 + size + (size & 1);
  }
  pcm.error = haveFormat ? "no data chunk" : "no format chunk";
  return pcm;
}

namespace ogg_memory {
// Borrows the bytes, which must outlive the stream reading them.
struct Source {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};
// Follows fread: copies what is left at most, and returns whole items, 0 at the end.
inline size_t Read(void* dst, size_t size, size_t count, void* src) {
  auto* s = static_cast<Source*>(src);
  size_t want = size * count, left = s->bytes->size() - s->pos;
  size_t n = want < left ? want : left;
  std::memcpy(dst, s->bytes->data() + s->pos, n);
  s->pos += n;
  return size ? n / size : 0;
}
inline int Seek(void* src, ogg_int64_t offset, int whence) {
  auto* s = static_cast<Source*>(src);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(s->pos) : int64_t(s->bytes->size());
  int64_t to = base + offset;
  // A refused seek leaves pos alone; the end itself is allowed. Keeping pos within the size stops
  // the subtraction in Read from wrapping.
  if (to < 0 || to > int64_t(s->bytes->size())) return -1;
  s->pos = size_t(to);
  return 0;
}
inline long Tell(void* src) { return long(static_cast<Source*>(src)->pos); }
}  // namespace ogg_memory

inline Pcm DecodeOgg(const std::vector<uint8_t>& bytes) {
  Pcm pcm;
  ogg_memory::Source src{&bytes, 0};
  // The close callback is null because the caller owns the bytes.
  ov_callbacks cb{ogg_memory::Read, ogg_memory::Seek, nullptr, ogg_memory::Tell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&src, &vf, nullptr, 0, cb) != 0) {
    pcm.error = "not an Ogg Vorbis stream";
    return pcm;
  }
  vorbis_info* info = ov_info(&vf, -1);
  pcm.rate = int(info->rate);
  pcm.channels = info->channels;
  pcm.bits = 16;
  char buf[8192];
  int section = 0;
  for (;;) {
    // One call may fill only part of buf, so the loop runs until 0, the end of the stream. An
    // error also leaves by break, so ov_clear still runs.
    long n = ov_read(&vf, buf, sizeof buf, &section);
    if (n == 0) break;
    if (n < 0) {
      pcm.error = "damaged Ogg data";
      break;
    }
    for (long i = 0; i + 1 < n; i += 2)
      pcm.samples.push_back(int16_t(Le16(reinterpret_cast<uint8_t*>(buf) + i)) / 32768.0f);
  }
  ov_clear(&vf);
  return pcm;
}

// The serial number of an Ogg stream's first page, or -1.
inline int64_t OggSerial(const std::vector<uint8_t>& b) {
  if (b.size() < 27 || std::memcmp(b.data(), "OggS", 4) != 0) return -1;
  // The 64-bit result keeps serial 0xFFFFFFFF distinct from the -1 for no page.
  return Le32(b.data() + 14);
}
