// Shared helpers of the package tests: a console that captures the debug
// lines, the demo asset tree, and byte-level access to a package.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/package/package.h"
#include "tests/support/capture_console.h"
#include "tools/packer/asset_tree.h"

namespace pkgtest {

// Installs a capturing debug console for the life of the object.
struct ScopedCapture {
  ScopedCapture() : saved(g_Console.debug) { g_Console.debug = &console; }
  ~ScopedCapture() { g_Console.debug = saved; }
  const std::string& text() const { return console.text; }
  CaptureConsole console;
  tagIConsole* saved;
};

inline std::filesystem::path SourceDir() { return VELMORANT_SOURCE_DIR; }
inline std::filesystem::path DemoTree() { return SourceDir() / "tests/fixtures/demo"; }

inline packer::PackOptions DemoOptions() {
  std::string error;
  auto table = packer::ReadScriptTable(DemoTree() / "scripts.txt", error);
  EXPECT_TRUE(table) << error;
  packer::PackOptions options;
  options.scriptTable = table.value_or(std::vector<std::string>());
  return options;
}

inline std::vector<uint8_t> PackDemo() {
  packer::PackResult result = packer::PackTree(DemoTree(), DemoOptions());
  EXPECT_TRUE(result.ok()) << (result.error ? result.error->Text() : "");
  return result.bytes;
}

inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

struct ChunkPos {
  size_t header = 0;  // offset of the tag
  size_t body = 0;
  uint32_t length = 0;
};
// The chunks of a well-formed package by tag.
inline std::map<std::string, ChunkPos> Chunks(const std::vector<uint8_t>& b) {
  std::map<std::string, ChunkPos> out;
  for (size_t at = 8; at + 8 <= b.size();) {
    ChunkPos c{at, at + 8, Get32(b, at + 4)};
    out[std::string(reinterpret_cast<const char*>(b.data() + at), 4)] = c;
    at = c.body + c.length;
  }
  return out;
}
// Offset of record i of a resource chunk.
inline uint32_t RecordOffset(const std::vector<uint8_t>& b, const std::string& tag, size_t i) {
  return Get32(b, Chunks(b).at(tag).body + 4 + 4 * i);
}

// Assembles a package from raw chunk bodies (for layouts the builder does not
// write, and for malformed containers).
class FormBuilder {
 public:
  FormBuilder() { bytes = {'F', 'O', 'R', 'M', 0, 0, 0, 0}; }
  // Adds a chunk; returns the offset of its body.
  size_t Chunk(const char* tag, const std::vector<uint32_t>& words) {
    bytes.insert(bytes.end(), tag, tag + 4);
    size_t lengthAt = bytes.size();
    bytes.resize(bytes.size() + 4);
    size_t body = bytes.size();
    for (uint32_t w : words) {
      bytes.resize(bytes.size() + 4);
      Put32(bytes, bytes.size() - 4, w);
    }
    Put32(bytes, lengthAt, uint32_t(bytes.size() - body));
    return body;
  }
  // Adds a STRG chunk holding `strings`; returns the offset of each one's
  // first character, as string fields store it.
  std::vector<uint32_t> Strings(const std::vector<std::string>& strings) {
    std::vector<uint32_t> words = {uint32_t(strings.size())};
    for (size_t i = 0; i < strings.size(); ++i) words.push_back(0);
    size_t body = Chunk("STRG", words);
    std::vector<uint32_t> firstChar;
    for (size_t i = 0; i < strings.size(); ++i) {
      Put32(bytes, body + 4 + 4 * i, uint32_t(bytes.size()));
      bytes.resize(bytes.size() + 4);
      Put32(bytes, bytes.size() - 4, uint32_t(strings[i].size()));
      firstChar.push_back(uint32_t(bytes.size()));
      bytes.insert(bytes.end(), strings[i].begin(), strings[i].end());
      bytes.push_back(0);
      while (bytes.size() % 4) bytes.push_back(0);
    }
    Put32(bytes, body - 4, uint32_t(bytes.size() - body));
    return firstChar;
  }
  std::vector<uint8_t> Finish() {
    Put32(bytes, 4, uint32_t(bytes.size() - 8));
    return bytes;
  }
  std::vector<uint8_t> bytes;
};

}  // namespace pkgtest
