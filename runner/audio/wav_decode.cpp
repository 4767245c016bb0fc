/*
 * Turns the bytes of a sound file held in memory into an OpenAL buffer. Wav_Decode walks the RIFF
 * chunks into a WavSamples, which Sound_CreateBufferFromImage then uploads; an image without a
 * RIFF WAVE header goes to freealut instead, once AuFits accepts its header. Header fields are put
 * together byte by byte, so neither alignment nor the byte order of the host matters. Nothing is
 * kept between calls except the pending error states of OpenAL and freealut.
 */
#include "runner/audio/wav_decode.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatMuLaw = 7;

// The byte is stored inverted: after the flip, bit 7 is the sign, bits 4-6 the shift and bits 0-3
// the step. The bias 0x84 is added before the shift and taken off after it, so 0xFF gives 0 and
// 0x00 gives -(((0x78 + 0x84) << 7) - 0x84) = -32124.
int16_t MuLawSample(uint8_t u) {
  u = static_cast<uint8_t>(~u);
  const int magnitude = ((((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4)) - 0x84;
  return static_cast<int16_t>((u & 0x80) ? -magnitude : magnitude);
}

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// An AU header (magic, data offset, data size, encoding, rate, channels)
// whose data lies inside the image; a data size of all ones means "to the end".
bool AuFits(const uint8_t* bytes, size_t size) {
  if (!bytes || size < 24 || size > 0x7FFFFFFF || std::memcmp(bytes, ".snd", 4) != 0) return false;
  const uint32_t offset = Be32(bytes + 4);
  const uint32_t length = Be32(bytes + 8);
  // Must come before the subtraction below, which would wrap for an offset past the end.
  if (offset < 24 || offset > size) return false;
  return length == 0xFFFFFFFFu || length <= size - offset;
}

}  // namespace

WavResult Wav_Decode(const uint8_t* bytes, size_t size, WavSamples* out) {
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return WavResult::NotWave;
  bool haveFormat = false;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  size_t pos = 12;
  // pos never passes size, so the subtraction cannot wrap; one to seven bytes left over end the
  // walk.
  while (size - pos >= 8) {
    const uint8_t* chunk = bytes + pos;
    const uint32_t length = Le32(chunk + 4);
    pos += 8;
    if (length > size - pos) return WavResult::Truncated;
    const uint8_t* body = bytes + pos;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // Only the first 16 bytes are read; the rest of a longer fmt chunk is skipped by its
      // declared length.
      if (length < 16) return WavResult::Truncated;
      format = Le16(body);
      channels = Le16(body + 2);
      rate = Le32(body + 4);
      bits = Le16(body + 14);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return WavResult::Truncated;
      // Ruling out zero channels here also keeps the frame remainders below from dividing by zero.
      if (channels < 1 || channels > 2 || rate == 0 || rate > 0x7FFFFFFF) return WavResult::Unsupported;
      WavSamples s;
      s.channels = channels;
      s.rate = static_cast<int32_t>(rate);
      if (format == kFormatPcm && (bits == 8 || bits == 16)) {
        s.bits = bits;
        const size_t frame = size_t{channels} * (bits / 8);
        // 16-bit stereo has 4-byte frames, so a 10-byte chunk keeps 8.
        const size_t n = length - length % frame;
        s.data.resize(n);
        if (bits == 8) {
          if (n > 0) std::memcpy(s.data.data(), body, n);  // an empty chunk has no buffer to copy into
        } else {
          for (size_t i = 0; i < n; i += 2) {
            const int16_t v = static_cast<int16_t>(Le16(body + i));
            std::memcpy(s.data.data() + i, &v, 2);
          }
        }
      } else if (format == kFormatMuLaw && bits == 8) {
        s.bits = 16;
        const size_t n = length - length % channels;
        s.data.resize(n * 2);
        for (size_t i = 0; i < n; ++i) {
          const int16_t v = MuLawSample(body[i]);
          std::memcpy(s.data.data() + i * 2, &v, 2);
        }
      } else {
        return WavResult::Unsupported;
      }
      *out = std::move(s);
      // The first data chunk ends the walk, so chunks after it are not checked.
      return WavResult::Ok;
    }
    // Chunks are padded to an even length; the pad byte may be missing at the end.
    pos += length;
    if ((length & 1) && pos < size) ++pos;
  }
  return WavResult::Truncated;
}

uint32_t Sound_CreateBufferFromImage(const uint8_t* bytes, size_t size, int* error) {
  *error = ALUT_ERROR_NO_ERROR;
  WavSamples samples;
  switch (Wav_Decode(bytes, size, &samples)) {
    case WavResult::Ok: break;
    case WavResult::NotWave: {
      // AU images stay with freealut, handed over only once their header is
      // known to describe bytes that are there.
      if (!AuFits(bytes, size)) {
        *error = size >= 4 && std::memcmp(bytes, ".snd", 4) == 0 ? ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA
                                                                 : ALUT_ERROR_UNSUPPORTED_FILE_TYPE;
        return 0;
      }
      // Clears an error left by an earlier call, so that the next reading belongs to this image.
      alutGetError();
      const ALuint buffer = alutCreateBufferFromFileImage(bytes, static_cast<ALsizei>(size));
      *error = alutGetError();
      if (*error != ALUT_ERROR_NO_ERROR && buffer != AL_NONE) {
        alDeleteBuffers(1, &buffer);
        return 0;
      }
      return buffer;
    }
    case WavResult::Truncated: *error = ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA; return 0;
    case WavResult::Unsupported: *error = ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE; return 0;
  }
  // Mu-law data doubles in size, so an image within the limit can still decode to more than
  // ALsizei holds.
  if (samples.data.size() > 0x7FFFFFFF) {
    *error = ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
    return 0;
  }
  const ALenum format = samples.channels == 1 ? (samples.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                              : (samples.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
  ALuint buffer = AL_NONE;
  alGetError();
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) {
    *error = ALUT_ERROR_GEN_BUFFERS;
    return 0;
  }
  alBufferData(buffer, format, samples.data.data(), static_cast<ALsizei>(samples.data.size()), samples.rate);
  if (alGetError() != AL_NO_ERROR) {
    // The buffer name already exists at this point and would leak without the delete.
    alDeleteBuffers(1, &buffer);
    *error = ALUT_ERROR_BUFFER_DATA;
    return 0;
  }
  return buffer;
}
