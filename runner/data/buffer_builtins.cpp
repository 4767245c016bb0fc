/*
 * Implements the script-callable buffer functions and registers them by name. A typical routine
 * first stores the answer for a refused call in the result, then checks the argument count and
 * kinds, finds the buffer by index and passes the remaining arguments to an IBuffer method. An
 * early return is therefore enough to refuse a call, because the result is already set. Routines
 * that create a buffer return its index, and the vertex-buffer ones copy the vertex bytes in
 * through CopyMemoryToBuffer. Argument values may be read only after the check, since the readers
 * here take the real field without looking at the kind.
 */
#include "runner/data/buffer_builtins.h"

#include <cstring>
#include <string>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/data/buffer.h"
#include "runner/data/data_hooks.h"

// The asynchronous group built-ins live in buffer_async.cpp.
double Buffer_SaveAsync(int32_t index, const char* name, int32_t offset, int32_t size);
double Buffer_LoadAsync(int32_t index, const char* name, int32_t offset, int32_t size);
void Buffer_AsyncGroupBegin(const char* name);
double Buffer_AsyncGroupEnd();
BUILTIN_ROUTINE(F_BufferAsyncGroupOption);

namespace {

// Releases what the slot holds before overwriting it, so a routine can set its default first and
// its answer later on the same result.
void SetReal(RValue* result, double d) {
  RValue_Release(result);
  *result = MakeReal(d);
}

void Report(const std::string& prefix, const char* text) { Data_ReportError((prefix + text).c_str()); }

// The common checks: the argument count, then the kinds (one character per
// argument: 'r' a real, 's' a string, 'a' any kind).
bool CheckArgs(int argc, const RValue* args, const char* pattern, const std::string& prefix = "") {
  // The pattern's length is the expected count: "rsr" accepts exactly three arguments. This comes
  // before the loop because the loop indexes both the arguments and the pattern by argc.
  if (argc != static_cast<int>(std::strlen(pattern))) {
    Report(prefix, "Illegal argument count");
    return false;
  }
  for (int i = 0; i < argc; ++i) {
    bool ok = pattern[i] == 'a' || (pattern[i] == 'r' && args[i].kind == KIND_REAL) ||
              (pattern[i] == 's' && args[i].kind == KIND_STRING);
    if (!ok) {
      Report(prefix, "Illegal argument type");
      return false;
    }
  }
  return true;
}

// Reads the real field without testing the kind, so the caller must already have matched this
// position with 'r'.
int32_t Int(const RValue* args, int i) { return Num_TruncToInt32(args[i].real); }

// Buffer_Find takes the message prefix. Routines that word their own error for a missing buffer,
// or give none, call Buffer_Lookup instead.
IBuffer* BufferAt(const RValue* args, int i, const std::string& prefix = "") {
  return Buffer_Find(Int(args, i), prefix.c_str());
}

// Checks, then the buffer of the first argument.
IBuffer* Checked(int argc, const RValue* args, const char* pattern, const std::string& prefix = "") {
  // Null stands for a malformed call as well as for an index with no buffer, and callers treat
  // both alike by leaving their default result. The pattern has to start with 'r', because
  // argument 0 is then read as the index.
  if (!CheckArgs(argc, args, pattern, prefix)) return nullptr;
  return BufferAt(args, 0, prefix);
}

// Takes ownership of b: it is either handed to Buffer_Adopt, whose return value becomes the
// script's index, or deleted here. The caller must not touch b afterwards.
int32_t AdoptOrDrop(IBuffer* b, bool ok) {
  if (ok) return Buffer_Adopt(b);
  delete b;
  Data_ReportError("Cannot load buffer file");
  return -1;
}

}  // namespace

BUILTIN_ROUTINE(F_BufferCreate) {
  SetReal(result, -1);
  if (!CheckArgs(argc, args, "rrr", "buffer_create: ")) return;
  double size = args[0].real, alignment = args[2].real;
  // A size past the largest block (or NaN) is refused too: truncated to an
  // integer it would make a smaller buffer than asked for, or an empty one.
  if (!(size >= 1) || size > kBufferMaxSize) {
    Data_ReportError("buffer_create: Illegal size");
    return;
  }
  // Phrased as a negated range so that NaN, which fails every comparison, is refused too.
  // IBuffer::Fill takes positions modulo the alignment, so a zero must not get through.
  if (!(alignment >= 1 && alignment <= 1024)) {
    Data_ReportError("buffer_create: Illegal alignment size");
    return;
  }
  SetReal(result, Buffer_Create(Int(args, 0), Int(args, 1), Int(args, 2)));
}

BUILTIN_ROUTINE(F_BufferDelete) {
  SetReal(result, 0);
  if (!CheckArgs(argc, args, "r")) return;
  IBuffer* b = Buffer_Lookup(Int(args, 0));
  if (!b) return;
  // A buffer in use stays alive and keeps its index; the script gets the error and a result of 0.
  if (b->InUse() > 0) {
    Data_ReportError("Cannot delete buffer, it's in use");
    return;
  }
  Buffer_Delete(Int(args, 0));
}

BUILTIN_ROUTINE(F_BufferWrite) {
  SetReal(result, -1);
  IBuffer* b = Checked(argc, args, "rra");
  if (!b) return;
  int32_t type = Int(args, 1);
  uint32_t kind = args[2].Kind();
  bool number = kind == KIND_REAL || kind == KIND_BOOL;
  // The pattern lets any kind through for the value because what is allowed depends on the type:
  // only a string for BUFFER_STRING, a string or a number for BUFFER_TEXT, and a number for the
  // rest, with a bool counting as a number. A mismatch is refused before Write runs, so nothing is
  // stored.
  bool ok = type == BUFFER_STRING ? kind == KIND_STRING
            : type == BUFFER_TEXT ? (number || kind == KIND_STRING)
                                  : number;
  if (!ok) {
    Data_ReportError("Wrong ksc type for buffer type");
    return;
  }
  SetReal(result, b->Write(type, &args[2]));
}

BUILTIN_ROUTINE(F_BufferRead) {
  SetReal(result, 0);
  IBuffer* b = Checked(argc, args, "rr");
  if (!b) return;
  // Both the status and the marker value are tested. A successful read that happens to give the
  // same number as kBufferOutsideValue is kept, and a failed read that left something else in the
  // result is not replaced.
  if (b->Read(Int(args, 1), result) != 0 && result->kind == KIND_REAL && result->real == kBufferOutsideValue) {
    Data_ReportError("Attempting to read from outside the buffer, returning 0");
    SetReal(result, 0);
  }
}

BUILTIN_ROUTINE(F_BufferPeek) {
  SetReal(result, 0);
  if (IBuffer* b = Checked(argc, args, "rrr")) b->Peek(Int(args, 1), Int(args, 2), result);
}

BUILTIN_ROUTINE(F_BufferPoke) {
  SetReal(result, 0);
  // The value must be a real here, so a string is refused before Poke is reached, unlike in
  // buffer_write.
  if (IBuffer* b = Checked(argc, args, "rrrr")) b->Poke(Int(args, 1), Int(args, 2), &args[3]);
}

BUILTIN_ROUTINE(F_BufferSeek) {
  SetReal(result, -1);
  if (IBuffer* b = Checked(argc, args, "rrr")) SetReal(result, b->Seek(Int(args, 1), Int(args, 2)));
}

BUILTIN_ROUTINE(F_BufferTell) {
  SetReal(result, -1);
  if (IBuffer* b = Checked(argc, args, "r")) SetReal(result, b->GetCursor());
}

BUILTIN_ROUTINE(F_BufferGetSize) {
  SetReal(result, -1);
  if (IBuffer* b = Checked(argc, args, "r")) SetReal(result, b->GetSize());
}

BUILTIN_ROUTINE(F_BufferResize) {
  SetReal(result, 0);
  if (IBuffer* b = Checked(argc, args, "rr")) b->Resize(Int(args, 1));  // negative sizes are refused
}

BUILTIN_ROUTINE(F_BufferFill) {
  SetReal(result, 0);
  // The script gives offset, type, value, size, while Fill wants the size second, hence the order
  // of indexes. A stride of -1 selects aligned mode and true zeroes the gaps: a one-byte value
  // over 8 bytes from offset 0 at alignment 4 lands at 0 and 4, and bytes 1-3 and 5-7 become 0.
  if (IBuffer* b = Checked(argc, args, "rrrrr")) b->Fill(Int(args, 1), Int(args, 4), Int(args, 2), &args[3], -1, true);
}

BUILTIN_ROUTINE(F_BufferCopy) {
  SetReal(result, 0);
  if (!CheckArgs(argc, args, "rrrrr")) return;
  IBuffer* src = Buffer_Lookup(Int(args, 0));
  IBuffer* dst = Buffer_Lookup(Int(args, 3));
  // One message covers a missing source and a missing destination.
  if (!src || !dst) {
    Data_ReportError("Illegal Source Buffer Index");
    return;
  }
  if (src == dst) {
    Data_ReportError("Source and Destination buffers can't be the same");
    return;
  }
  src->Copy(Int(args, 1), Int(args, 2), dst, Int(args, 4));
}

BUILTIN_ROUTINE(F_BufferSave) {
  SetReal(result, 0);
  // A count of -1 means the whole block, up to its size and not just its used part.
  if (IBuffer* b = Checked(argc, args, "rs")) b->Save(RValue_GetText(&args[1]), 0, -1);
}

BUILTIN_ROUTINE(F_BufferSaveExt) {
  SetReal(result, 0);
  if (IBuffer* b = Checked(argc, args, "rsrr")) b->Save(RValue_GetText(&args[1]), Int(args, 2), Int(args, 3));
}

BUILTIN_ROUTINE(F_BufferLoad) {
  SetReal(result, -1);
  if (!CheckArgs(argc, args, "s")) return;
  auto* b = new Buffer_Standard();
  // The buffer is filled before it is given an index, so a failed load never shows up as an index
  // in the script.
  SetReal(result, AdoptOrDrop(b, b->Load(RValue_GetText(&args[0]), 0, -1, 0)));
}

BUILTIN_ROUTINE(F_BufferLoadExt) {
  SetReal(result, 0);
  // The whole file is copied in at the given buffer offset. A grow or empty buffer is enlarged to
  // fit, a wrap buffer continues at 0, and others take what fits: 5 bytes at offset 8 of a 10-byte
  // buffer store 2. If the file is not found, the buffer is unchanged.
  if (IBuffer* b = Checked(argc, args, "rsr")) b->Load(RValue_GetText(&args[1]), 0, -1, Int(args, 2));
}

BUILTIN_ROUTINE(F_BufferLoadPartial) {
  SetReal(result, 0);
  if (IBuffer* b = Checked(argc, args, "rsrrr"))
    b->Load(RValue_GetText(&args[1]), Int(args, 2), Int(args, 3), Int(args, 4));
}

BUILTIN_ROUTINE(F_BufferMd5) {
  RValue_SetString(result, nullptr);
  // MD5 returns early for a buffer of size 0, which leaves the default set above as the answer.
  // SHA1 has no such exit and gives the digest of zero bytes instead.
  if (IBuffer* b = Checked(argc, args, "rrr")) b->MD5(result, Int(args, 1), Int(args, 2));
}

BUILTIN_ROUTINE(F_BufferSha1) {
  RValue_SetString(result, nullptr);
  if (IBuffer* b = Checked(argc, args, "rrr")) b->SHA1(result, Int(args, 1), Int(args, 2));
}

BUILTIN_ROUTINE(F_BufferBase64Encode) {
  SetReal(result, -1);
  if (IBuffer* b = Checked(argc, args, "rrr")) b->Base64Encode(result, Int(args, 1), Int(args, 2));
}

BUILTIN_ROUTINE(F_BufferBase64Decode) {
  SetReal(result, -1);
  if (!CheckArgs(argc, args, "s")) return;
  auto* b = new Buffer_Standard();
  SetReal(result, AdoptOrDrop(b, b->Base64Decode(RValue_GetText(&args[0]), 0, -1)));
}

BUILTIN_ROUTINE(F_BufferBase64DecodeExt) {
  SetReal(result, 0);
  // Decodes into an existing buffer at the given offset, following the same enlarging and wrapping
  // rules as a file load, since both go through CopyIn.
  if (IBuffer* b = Checked(argc, args, "rsr")) b->Base64Decode(RValue_GetText(&args[1]), Int(args, 2), -1);
}

BUILTIN_ROUTINE(F_BufferSizeof) {
  SetReal(result, -1);
  // The argument is a type and not a buffer index, so only the arguments are checked and no lookup
  // is made.
  if (CheckArgs(argc, args, "r")) SetReal(result, BufferType_Size(Int(args, 0)));
}

BUILTIN_ROUTINE(F_BufferGetAddress) {
  RValue_Release(result);
  *result = MakePtr(nullptr);
  // This is the address of the buffer's own block, not of a copy, so it is good only while that
  // block stays in place.
  if (IBuffer* b = Checked(argc, args, "r", "buffer_get_address: ")) *result = MakePtr(b->GetData());
}

namespace {

IBuffer* SurfaceChecks(int argc, RValue* args, const char* name) {
  std::string prefix = std::string("Error in ") + name + "(): ";
  IBuffer* b = Checked(argc, args, "rrrrr", prefix);
  // Tested only once a buffer was found, so a call with both wrong gets no surface message.
  if (b && !Data_SurfaceExists(Int(args, 1))) {
    Report(prefix, "surface does not exist");
    return nullptr;
  }
  return b;
}

}  // namespace

BUILTIN_ROUTINE(F_BufferGetSurface) {
  SetReal(result, -1);
  if (IBuffer* b = SurfaceChecks(argc, args, "buffer_get_surface"))
    b->GetSurface(Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4));
}

BUILTIN_ROUTINE(F_BufferSetSurface) {
  SetReal(result, -1);
  // The pixels are taken as packed rows of 4 bytes each from the offset in argument 3. A 16 by 16
  // surface needs 1024 bytes from there on; with fewer, SetSurface writes nothing.
  if (IBuffer* b = SurfaceChecks(argc, args, "buffer_set_surface"))
    b->SetSurface(Int(args, 1), Int(args, 3), Int(args, 4));
}

namespace {

// The shared checks of the two creating vertex-buffer built-ins; fills the
// vertex buffer's description.
bool VertexBufferChecks(int argc, RValue* args, const char* pattern, const std::string& prefix,
                        DataVertexBufferInfo* vb) {
  // Must run first: the lines below read arguments 0 and 2 as reals. Both callers' patterns have
  // the alignment at position 2.
  if (!CheckArgs(argc, args, pattern, prefix)) return false;
  if (!Data_GetVertexBuffer(Int(args, 0), vb)) {
    Report(prefix, "Specified vertex buffer doesn't exist.");
    return false;
  }
  if (vb->frozen) {
    Report(prefix, "Can't create buffer from frozen vertex buffer.");
    return false;
  }
  // Guarantees positive factors and a source pointer for the size products and the copy that
  // follow.
  if (vb->vertexCount <= 0 || vb->vertexSize <= 0 || !vb->data) {
    Report(prefix, "Can't create buffer from empty vertex buffer.");
    return false;
  }
  double alignment = args[2].real;
  if (!(alignment >= 1 && alignment <= 1024)) {
    Report(prefix, "Illegal alignment size");
    return false;
  }
  return true;
}

void CreateFromVertices(RValue* result, RValue* args, const DataVertexBufferInfo& vb, int32_t first, int32_t count) {
  // Widened before multiplying, because two int32_t factors can exceed the type: 40000 * 60000 is
  // 2400000000. The limit below is put on the whole vertex buffer; since first and count stay
  // within it, the narrower products and casts further down fit as well.
  int64_t bytes = static_cast<int64_t>(vb.vertexSize) * count;
  if (static_cast<int64_t>(vb.vertexSize) * vb.vertexCount > kBufferMaxSize) {
    Data_ReportError("buffer_create_from_vertex_buffer: Error occurred created buffer");
    return;
  }
  int32_t index = Buffer_Create(static_cast<int32_t>(bytes), Int(args, 1), Int(args, 2));
  IBuffer* b = Buffer_Lookup(index);
  if (!b) {
    Data_ReportError("buffer_create_from_vertex_buffer: Error occurred created buffer");
    return;
  }
  int64_t total = static_cast<int64_t>(vb.vertexSize) * vb.vertexCount;
  // No enlarging or wrapping is needed, as the buffer was requested at exactly this byte count.
  // With 24-byte vertices, first 10 and count 5 copy 120 bytes from source offset 240 to offset 0.
  CopyMemoryToBuffer(b, vb.data, static_cast<int32_t>(total), vb.vertexSize * first, static_cast<int32_t>(bytes), 0,
                     false, false, false);
  SetReal(result, index);
}

}  // namespace

BUILTIN_ROUTINE(F_BufferCreateFromVertexBuffer) {
  SetReal(result, -1);
  DataVertexBufferInfo vb{};
  if (!VertexBufferChecks(argc, args, "rrr", "buffer_create_from_vertex_buffer: ", &vb)) return;
  CreateFromVertices(result, args, vb, 0, vb.vertexCount);
}

BUILTIN_ROUTINE(F_BufferCreateFromVertexBufferExt) {
  SetReal(result, -1);
  const std::string prefix = "buffer_create_from_vertex_buffer_ext: ";
  DataVertexBufferInfo vb{};
  if (!VertexBufferChecks(argc, args, "rrrrr", prefix, &vb)) return;
  int32_t first = Int(args, 3), count = Int(args, 4);
  if (count < 1) {
    Report(prefix, "Specified number of verts invalid.");
    return;
  }
  if (first < 0 || first >= vb.vertexCount) {
    Report(prefix, "Specified start vertex out of range.");
    return;
  }
  // Too large a count is cut, not refused: 50 vertices from 90 in a buffer of 100 become 10.
  // Subtracting avoids the overflow that first + count could cause.
  if (count > vb.vertexCount - first) count = vb.vertexCount - first;
  CreateFromVertices(result, args, vb, first, count);
}

namespace {

void CopyFromVertexBuffer(int32_t index, int32_t first, int32_t count, int32_t dstIndex, int32_t dstOffset) {
  const std::string prefix = "buffer_copy_from_vertex_buffer: ";
  DataVertexBufferInfo vb{};
  if (!Data_GetVertexBuffer(index, &vb)) return Report(prefix, "Illegal Vertex Buffer Index");
  if (vb.frozen) return Report(prefix, "Can't copy from frozen vertex buffer.");
  if (vb.vertexCount <= 0 || vb.vertexSize <= 0 || !vb.data)
    return Report(prefix, "Can't copy from empty vertex buffer.");
  if (count < 1) return Report(prefix, "Specified number of verts invalid.");
  if (first < 0 || first >= vb.vertexCount) return Report(prefix, "Specified start vertex out of range.");
  IBuffer* dst = Buffer_Lookup(dstIndex);
  if (!dst) return Report(prefix, "Illegal Destination Buffer Index");
  if (count > vb.vertexCount - first) count = vb.vertexCount - first;
  int64_t total = static_cast<int64_t>(vb.vertexSize) * vb.vertexCount;
  if (total > kBufferMaxSize) return;
  // The flags follow the same rule as IBuffer::Copy: a grow or empty destination is enlarged, a
  // wrap one continues at 0, and any other keeps only the bytes that fit before its end.
  CopyMemoryToBuffer(dst, vb.data, static_cast<int32_t>(total), vb.vertexSize * first, vb.vertexSize * count, dstOffset,
                     dst->GetType() == BUFFER_GROW || dst->GetSize() == 0, dst->GetType() == BUFFER_WRAP, false);
}

}  // namespace

// For the Raw routines that call CheckArgs, the number given here equals the length of the pattern
// they check, so change the two together.
void InitBufferFunctions() {
  using binder::Bind;
  using binder::Raw;
  // The Raw routines check the whole call first (the count, then the kind of
  // every argument, with the result already set for a refusal) and only
  // then look the buffer up and read the rest; buffer_async_group_option
  // reads its value by the kind it has. The bound ones read every argument
  // as the typed readers do before anything else.
  static constexpr binder::BuiltinEntry kList[] = {
      Raw("buffer_create", F_BufferCreate, 3),
      Raw("buffer_delete", F_BufferDelete, 1),
      Raw("buffer_write", F_BufferWrite, 3),
      Raw("buffer_read", F_BufferRead, 2),
      Raw("buffer_poke", F_BufferPoke, 4),
      Raw("buffer_peek", F_BufferPeek, 3),
      Raw("buffer_seek", F_BufferSeek, 3),
      Raw("buffer_save", F_BufferSave, 2),
      Raw("buffer_save_ext", F_BufferSaveExt, 4),
      Raw("buffer_load", F_BufferLoad, 1),
      Raw("buffer_load_ext", F_BufferLoadExt, 3),
      Raw("buffer_load_partial", F_BufferLoadPartial, 5),
      Bind<Buffer_SaveAsync>("buffer_save_async"),
      Bind<Buffer_LoadAsync>("buffer_load_async"),
      Bind<Buffer_AsyncGroupBegin>("buffer_async_group_begin"),
      Bind<Buffer_AsyncGroupEnd>("buffer_async_group_end"),
      Raw("buffer_async_group_option", F_BufferAsyncGroupOption, 2),
      Raw("buffer_copy", F_BufferCopy, 5),
      Raw("buffer_fill", F_BufferFill, 5),
      Raw("buffer_get_size", F_BufferGetSize, 1),
      Raw("buffer_tell", F_BufferTell, 1),
      Raw("buffer_resize", F_BufferResize, 2),
      Raw("buffer_md5", F_BufferMd5, 3),
      Raw("buffer_sha1", F_BufferSha1, 3),
      Raw("buffer_base64_encode", F_BufferBase64Encode, 3),
      Raw("buffer_base64_decode", F_BufferBase64Decode, 1),
      Raw("buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3),
      Raw("buffer_sizeof", F_BufferSizeof, 1),
      Raw("buffer_get_address", F_BufferGetAddress, 1),
      Raw("buffer_get_surface", F_BufferGetSurface, 5),
      Raw("buffer_set_surface", F_BufferSetSurface, 5),
      Raw("buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3),
      Raw("buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5),
      Bind<CopyFromVertexBuffer>("buffer_copy_from_vertex_buffer"),
  };
  Builtin_Register(kList);
}
