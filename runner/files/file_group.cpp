#include "runner/files/file_group.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "platform/process.h"
#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/core_host.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/core/string_builtins.h"
#include "runner/files/files_lifetime.h"
#include "runner/files/ini_file.h"
#include "runner/files/loadsave_file.h"
#include "runner/files/paths.h"
#include "runner/files/zip_layout.h"

namespace {

using binder::Bind;
using binder::Raw;
using binder::Text;
using binder::Unread;

void SetReal(RValue* r, double v) { *r = MakeReal(v); }
void SetText(RValue* r, const std::string& s) { RValue_SetStringLen(r, s.data(), static_cast<uint32_t>(s.size())); }
// A string result, for a routine whose result may also stay undefined.
RValue TextValue(const std::string& s) {
  RValue v = MakeUndefined();
  SetText(&v, s);
  return v;
}
void ReportError(const char* text) { Console_ReportError(text, false); }

std::string Arg(RValue* args, int i) {
  const char* s = VXGetString(args, i);
  return s ? s : "";
}

// "Save area first": the save-area path when the file is there, else the
// game-folder path when it is there, else empty.
std::string ResolveExisting(const std::string& name) {
  if (LoadSave_SaveFileExists(name)) return LoadSave_SavePath(name);
  if (LoadSave_BundleFileExists(name)) return LoadSave_BundlePath(name);
  return {};
}

int FreeId(std::array<OpenFile, kMaxOpenFiles>& table) {
  for (int id = 1; id < kMaxOpenFiles; ++id)
    if (!table[id].open) return id;
  return -1;
}

OpenFile* OpenEntry(std::array<OpenFile, kMaxOpenFiles>& table, int id) {
  return (id >= 1 && id < kMaxOpenFiles && table[id].open) ? &table[id] : nullptr;
}

void CloseEntry(OpenFile& e) {
  if (e.file) LoadSave_fclose(e.file);
  e = OpenFile{};
}

// ---- binary files ----

double FileBinOpen(Text text, int32_t mode) {
  const std::string name = text.text;
  int id = FreeId(g_FilesGame.binary);
  if (id < 0) {
    ReportError("Cannot open another file (maximum exceeded).");
    return -1;
  }
  OpenFile& e = g_FilesGame.binary[id];
  CloseEntry(e);
  e.path = ResolveExisting(name);
  if (e.path.empty()) e.path = LoadSave_SavePath(name);
  if (mode != 0) File_CreateDirectoryFor(LoadSave_SavePath(e.path));
  e.file = LoadSave_fopen(e.path, mode == 0 ? "rb" : mode == 1 ? "wb" : "rw");
  if (!e.file) {
    g_Console.debug->Output("Error opening binary file %s\n", name.c_str());
    e = OpenFile{};
    return -1;
  }
  e.mode = mode;
  e.open = true;
  return id;
}

OpenFile* BinaryOrError(int32_t id, const char* error) {
  OpenFile* e = OpenEntry(g_FilesGame.binary, id);
  if (!e) ReportError(error);
  return e;
}

void FileBinRewrite(int32_t id) {
  OpenFile* e = BinaryOrError(id, "Trying to rewrite unopened file.");
  if (!e) return;
  LoadSave_fclose(e->file);
  e->file = LoadSave_fopen(e->path, "wb+");
  e->mode = 1;
}

void FileBinClose(int32_t id) {
  if (OpenFile* e = BinaryOrError(id, "Trying to close unopened file.")) CloseEntry(*e);
}

RValue FileBinPosition(int32_t id) {
  OpenFile* e = BinaryOrError(id, "File is not opened.");
  return e ? MakeReal(static_cast<double>(e->file->Tell())) : MakeUndefined();
}

RValue FileBinSize(int32_t id) {
  OpenFile* e = BinaryOrError(id, "File is not opened.");
  return e ? MakeReal(static_cast<double>(e->file->Data().size())) : MakeUndefined();
}

// The offset is read only for an open file.
BUILTIN_ROUTINE(F_FileBinSeek) {
  if (OpenFile* e = BinaryOrError(VXGetInt32(args, 0), "File is not opened."))
    e->file->Seek(VXGetInt32(args, 1), LoadSaveFile::kSeekStart);
}

RValue FileBinReadByte(int32_t id) {
  OpenFile* e = BinaryOrError(id, "File is not opened.");
  if (!e) return MakeUndefined();
  uint8_t byte = 0;
  if (e->mode == 1 || e->file->Read(&byte, 1, 1) != 1) {
    ReportError("Error reading byte.");
    return MakeReal(0);
  }
  return MakeReal(byte);
}

// The byte is read only for a file open for writing.
BUILTIN_ROUTINE(F_FileBinWriteByte) {
  OpenFile* e = BinaryOrError(VXGetInt32(args, 0), "File is not opened.");
  if (!e || e->mode == 0) return;
  auto byte = static_cast<uint8_t>(VXGetInt32(args, 1) & 0xFF);
  e->file->Write(&byte, 1, 1);
}

// ---- text files ----

// The lowest free text id, or -1 (reported) when all are taken. The opens
// take it before anything else, so a refused open makes no folder and copies
// no file into the save area.
int TakeTextId() {
  const int id = FreeId(g_FilesGame.text);
  if (id < 0) ReportError("Cannot open another file (maximum exceeded).");
  return id;
}

int OpenText(int id, const std::string& path, const char* mode, int status, const std::string& shownName) {
  OpenFile& e = g_FilesGame.text[id];
  CloseEntry(e);
  // A name refused for writing (an empty path) still opens for writing, with
  // no name to write to at close; for reading it is a file found nowhere.
  e.file = path.empty() && status == 1 ? nullptr : LoadSave_fopen(path, mode);
  if (!e.file) {
    g_Console.debug->Output("ERROR!!! :: Failed to open file: %s\n", shownName.c_str());
    e = OpenFile{};
    return -1;
  }
  e.path = path;
  e.mode = status;
  e.open = true;
  return id;
}

double FileTextOpenRead(Text name) {
  const int id = TakeTextId();
  return id < 0 ? -1 : OpenText(id, ResolveExisting(name.text), "rt", 1, name.text);
}

double FileTextOpenWrite(Text name) {
  const int id = TakeTextId();
  if (id < 0) return -1;
  std::string path = LoadSave_SavePath(name.text);
  if (!path.empty()) File_CreateDirectoryFor(path);
  return OpenText(id, path, "w", 2, path);
}

double FileTextOpenAppend(Text text) {
  const int id = TakeTextId();
  if (id < 0) return -1;
  const std::string name = text.text;
  std::string path = LoadSave_SavePath(name);
  if (!path.empty() && !LoadSave_FileExists(path)) {
    std::vector<uint8_t> bytes;
    if (LoadSave_ReadBundleFile(name, bytes)) LoadSave_WriteFile(path, bytes.data(), bytes.size());
  }
  if (!path.empty()) File_CreateDirectoryFor(path);
  return OpenText(id, path, "a+", 2, path);
}

double FileTextOpenFromString(const RValue& source) {
  const int id = TakeTextId();
  if (id < 0) return -1;
  const char* text = source.Kind() == KIND_STRING ? RValue_GetText(&source) : nullptr;
  if (source.Kind() != KIND_STRING) g_Console.debug->Output("ERROR!!! :: wrong type for filename\n");
  if (!text) return -1;
  OpenFile& e = g_FilesGame.text[id];
  CloseEntry(e);
  e.file = LoadSave_OpenFromBytes(text, std::strlen(text), "FileFromString");
  e.mode = 1;
  e.open = true;
  return id;
}

void FileTextClose(int32_t id) {
  if (id < 1 || id >= kMaxOpenFiles) {
    ReportError("Trying to close text file that has not been opened.");
    return;
  }
  if (g_FilesGame.text[id].open) CloseEntry(g_FilesGame.text[id]);
}

LoadSaveFile* TextForReading(int32_t id) {
  OpenFile* e = OpenEntry(g_FilesGame.text, id);
  if (!e || e->mode != 1) {
    ReportError("File is not opened for reading.");
    return nullptr;
  }
  return e->file;
}

LoadSaveFile* TextForWriting(int32_t id) {
  OpenFile* e = OpenEntry(g_FilesGame.text, id);
  if (!e || e->mode != 2) {
    ReportError("File not opened for writing.");
    return nullptr;
  }
  return e->file;
}

RValue FileTextReadString(int32_t id) {
  LoadSaveFile* f = TextForReading(id);
  if (!f) return MakeUndefined();
  std::string text;
  while (!f->Eoln()) {
    uint8_t c = f->GetC();
    if (c != 255) text += static_cast<char>(c);
  }
  return TextValue(text);
}

RValue FileTextReadln(int32_t id) {
  LoadSaveFile* f = TextForReading(id);
  if (!f) return MakeUndefined();
  std::string text;
  while (!f->Eof()) {
    uint8_t c = f->GetC();
    text += static_cast<char>(c);
    if (c == '\n') break;
  }
  return TextValue(text);
}

RValue FileTextReadReal(int32_t id) {
  LoadSaveFile* f = TextForReading(id);
  if (!f) return MakeUndefined();
  double v = 0;
  f->ReadReal(&v);
  return MakeReal(v);
}

RValue FileTextEof(int32_t id) {
  LoadSaveFile* f = TextForReading(id);
  return f ? MakeReal(f->Eof() ? 1 : 0) : MakeUndefined();
}

RValue FileTextEoln(int32_t id) {
  LoadSaveFile* f = TextForReading(id);
  return f ? MakeReal(f->Eoln() ? 1 : 0) : MakeUndefined();
}

// A file not open for writing is reported before the text is read.
BUILTIN_ROUTINE(F_FileTextWriteString) {
  LoadSaveFile* f = TextForWriting(VXGetInt32(args, 0));
  const char* text = VXGetString(args, 1);
  if (f && text) f->PutS(text);
}

// The number is read only for a file open for writing.
BUILTIN_ROUTINE(F_FileTextWriteReal) {
  LoadSaveFile* f = TextForWriting(VXGetInt32(args, 0));
  if (!f) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g ", VXGetReal(args, 1));
  f->PutS(buf);
}

void FileTextWriteln(int32_t id) {
  if (LoadSaveFile* f = TextForWriting(id)) f->PutS("\n");
}

// ---- the one-file text interface ----
// It works on one file at a time. Names go through the same save-area rules
// as every other file built-in, so a script cannot read or write outside the
// game folder and the save area. Line ends read as LF and are written as CR LF.

void LegacyOpen(const std::string& path, const char* mode, int status) {
  CloseEntry(g_FilesGame.legacy);
  if (path.empty()) return;
  g_FilesGame.legacy.file = LoadSave_fopen(path, mode);
  if (!g_FilesGame.legacy.file) return;
  g_FilesGame.legacy.path = path;
  g_FilesGame.legacy.mode = status;
  g_FilesGame.legacy.open = true;
}

// Read as a plain text stream: a leading byte-order mark is read as the
// text it is (LegacyReadLine turns CR LF into LF).
void FileOpenRead(Text name) { LegacyOpen(ResolveExisting(name.text), "rb", 1); }

// Every open closes the current file first, also one given no name.
void FileOpenWrite(const char* name) {
  CloseEntry(g_FilesGame.legacy);
  if (!name) {
    ReportError("Error opening file for writing.");
    return;
  }
  LegacyOpen(LoadSave_SavePath(name), "w", 2);
}

void FileOpenAppend(const char* text) {
  CloseEntry(g_FilesGame.legacy);
  if (!text) {
    ReportError("Error opening file for appending.");
    return;
  }
  const std::string name = text;
  std::string path = LoadSave_SavePath(name);
  if (!path.empty() && !LoadSave_FileExists(path)) {
    std::vector<uint8_t> bytes;
    if (LoadSave_ReadBundleFile(name, bytes)) LoadSave_WriteFile(path, bytes.data(), bytes.size());
  }
  LegacyOpen(path, "a+", 2);
}

void FileClose() { CloseEntry(g_FilesGame.legacy); }

LoadSaveFile* LegacyForReading(const char* error) {
  if (!g_FilesGame.legacy.open || g_FilesGame.legacy.mode != 1) {
    ReportError(error);
    return nullptr;
  }
  return g_FilesGame.legacy.file;
}

// Writes as a text stream does: every LF becomes CR LF, also one that
// follows a CR already.
void LegacyPut(LoadSaveFile* f, std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  f->Write(out.data(), 1, out.size());
}

LoadSaveFile* LegacyForWriting() {
  if (!g_FilesGame.legacy.open || g_FilesGame.legacy.mode != 2) {
    ReportError("File not opened for writing.");
    return nullptr;
  }
  return g_FilesGame.legacy.file;
}

// Reads up to 1024 bytes of one line; CR LF reads as LF. With keepEnd
// (file_readln) only LF ends the line and a lone CR is kept; without it
// (file_read_string) a lone CR ends the line too and neither is kept.
std::string LegacyReadLine(LoadSaveFile* f, bool keepEnd) {
  std::string text;
  while (!f->Eof() && text.size() < 1024) {
    uint8_t c = f->GetC();
    if (c == '\r') {
      if (!f->Eof() && f->Data()[static_cast<size_t>(f->Tell())] == '\n') continue;
      if (!keepEnd) break;
    }
    if (c == '\n') {
      if (keepEnd) text += '\n';
      break;
    }
    text += static_cast<char>(c);
  }
  return text;
}

RValue FileReadString() {
  LoadSaveFile* f = LegacyForReading("File not opened for reading.");
  return f ? TextValue(LegacyReadLine(f, false)) : MakeUndefined();
}

RValue FileReadln() {
  LoadSaveFile* f = LegacyForReading("File not opened for reading.");
  return f ? TextValue(LegacyReadLine(f, true)) : MakeUndefined();
}

RValue FileReadReal() {
  LoadSaveFile* f = LegacyForReading("File not opened for reading.");
  if (!f) return MakeUndefined();
  double v = 0;
  f->ReadReal(&v);
  return MakeReal(v);
}

RValue FileEof() {
  LoadSaveFile* f = LegacyForReading("File is not opened for reading.");
  return f ? MakeReal(f->Eof() ? 1 : 0) : MakeUndefined();
}

// A file not open for writing is reported before the text is read.
BUILTIN_ROUTINE(F_FileWriteString) {
  LoadSaveFile* f = LegacyForWriting();
  const char* text = VXGetString(args, 0);
  if (f && text) LegacyPut(f, text);
}

// The number is read only for a file open for writing.
BUILTIN_ROUTINE(F_FileWriteReal) {
  LoadSaveFile* f = LegacyForWriting();
  if (!f) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%10.4f", VXGetReal(args, 0));
  LegacyPut(f, buf);
}

void FileWriteln() {
  if (LoadSaveFile* f = LegacyForWriting()) LegacyPut(f, "\n");
}

// ---- tests and changes ----

bool FileExists(Text name) { return LoadSave_SaveFileExists(name.text) || LoadSave_BundleFileExists(name.text); }

// Removes the name, whatever it leads to: a link's name goes, never the
// file it names, so the name need not be one the game may read.
bool FileDelete(Text name) {
  const std::string path = LoadSave_SavePath(name.text);
  return !path.empty() && File_Remove(path);
}

// The new name is read only when the file exists.
BUILTIN_ROUTINE(F_FileRename) {
  std::string from = Arg(args, 0);
  bool moved = false;
  if (LoadSave_SaveFileExists(from)) {
    std::string to = LoadSave_SavePath(Arg(args, 1));
    // Never replace an existing file, as the rename of the platform it was
    // written for; the new name's folder must exist already.
    if (!to.empty()) moved = File_Move(LoadSave_SavePath(from), to);
  }
  SetReal(result, moved ? 1 : 0);
}

// Both names are resolved and the destination's folders made before the
// source is read, so a missing source still leaves those folders.
double FileCopy(Text source, Text destination) {
  const std::string name = source.text;
  const std::string from = ResolveExisting(name);
  const std::string dest = LoadSave_SavePath(destination.text);
  if (!dest.empty()) File_CreateDirectoryFor(dest);
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadWholeFile(from, bytes) && !LoadSave_ReadBundleFile(name, bytes)) {
    g_Console.debug->Output("Unable to open source file %s\n", name.c_str());
    return -1;
  }
  if (dest.empty() || !WriteFileAtomic(dest, bytes.data(), bytes.size())) {
    g_Console.debug->Output("Unable to open destination file %s\n", destination.text);
    return -1;
  }
  return 0;
}

bool DirectoryExists(Text name) {
  return Directory_Exists(LoadSave_SavePath(name.text)) || Directory_Exists(LoadSave_BundlePath(name.text));
}

bool DirectoryCreate(Text name) {
  std::string path = LoadSave_SavePath(name.text);
  return !path.empty() && Directory_CreatePath(path);
}

void DirectoryDestroy(const char* name) {
  if (!name) return;
  std::string path = LoadSave_SavePath(name);
  if (!path.empty()) Directory_Delete(path);
}

// ---- file search ----

constexpr int kAttrReadOnly = 1, kAttrHidden = 2, kAttrSystem = 4, kAttrFolder = 16, kAttrArchive = 32;

int AttributesOf(const struct stat& st, const std::string& name) {
  int attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= kAttrFolder;
  if (!(st.st_mode & S_IWUSR)) attr |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.') attr |= kAttrHidden;
  return attr;
}

void CollectMatches(const std::string& resolvedMask, int wanted, std::set<std::string>& seen) {
  if (resolvedMask.empty()) return;
  std::string folder = Path_GetDirectory(resolvedMask);
  std::string pattern = Path_GetFileName(resolvedMask);
  if (folder.empty()) folder.push_back('/');  // a mask in the root folder
  Directory_List(folder, [&](const std::string& name, const struct stat& st) {
    if (seen.contains(name)) return;
    // A leading dot is matched like any other character: such a name is a
    // hidden file, listed or not by the hidden bit below.
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) return;
    int attr = AttributesOf(st, name);
    bool listed = (attr & kAttrFolder) ? (wanted & kAttrFolder) != 0
                                       : ((wanted & ~kAttrFolder) == 0 ||
                                          (wanted & attr & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive)));
    if (!listed) return;
    seen.insert(name);
    g_FilesGame.found.push_back(name);
  });
}

std::string FileFindFirst(Text mask, double attributes) {
  g_FilesGame.found.clear();
  g_FilesGame.foundNext = 0;
  const int wanted = Num_TruncToInt32(attributes);
  std::set<std::string> seen;
  CollectMatches(LoadSave_SavePath(mask.text), wanted, seen);
  CollectMatches(LoadSave_BundlePath(mask.text), wanted, seen);
  g_FilesGame.searching = !g_FilesGame.found.empty();
  return g_FilesGame.searching ? g_FilesGame.found[g_FilesGame.foundNext++] : std::string();
}

std::string FileFindNext() {
  return (g_FilesGame.searching && g_FilesGame.foundNext < g_FilesGame.found.size())
             ? g_FilesGame.found[g_FilesGame.foundNext++]
             : std::string();
}

void FileFindClose() {
  if (!g_FilesGame.searching) return;
  g_FilesGame.found.clear();
  g_FilesGame.foundNext = 0;
  g_FilesGame.searching = false;
}

double FileAttributes(Text name, Unread<>) {
  std::string path = ResolveExisting(name.text);
  struct stat st {};
  return path.empty() || !Path_Stat(path, &st) ? 0 : AttributesOf(st, Path_GetFileName(path));
}

// ---- name parts ----

std::string FilenameName(Text name) { return Path_GetFileName(name.text); }

std::string FolderPart(const char* name) {
  std::string dir = Path_GetDirectory(name);
  if (dir.empty() && !std::strpbrk(name, "/\\")) dir = Path_GetDirectory(ResolveExisting(name));
  return dir;
}

RValue FilenamePath(const char* name) {
  if (!name) {
    VXError("null string passed to filename_path");
    return MakeUndefined();
  }
  // Ends with this platform's separator '/': a backslash here would be part of the
  // next name joined to it, not a folder boundary.
  std::string dir = FolderPart(name);
  return TextValue(dir.empty() ? dir : dir + "/");
}

RValue FilenameDir(const char* name) {
  if (!name) {
    VXError("null string passed to filename_dir");
    return MakeUndefined();
  }
  std::string dir = FolderPart(name);
  if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return TextValue(dir);
}

std::string FilenameDrive(Text text) {
  // Paths on this platform have no drive part; a name written with one keeps it.
  const std::string name = text.text;
  bool drive = name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
  return drive ? name.substr(0, 2) : std::string();
}

// The extension of the last name in the path, whichever separator ends the
// folder part: x\y.z/w has none.
std::string FilenameExt(Text text) {
  const std::string_view name = text.text;
  const size_t cut = name.find_last_of("/\\");
  const std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
  const size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(last.substr(dot));
}

std::string FilenameChangeExt(const char* text, Text extension) {
  if (!text) return {};
  std::string name = text;
  const std::string ext = extension.text;
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name = name.substr(0, dot) + ext;
  else if (!ext.empty() && ext[0] != '.') name += "." + ext;
  else name += ext;
  return name;
}

// ---- programs and environment ----

// While a program waited for runs, the window's events are pumped every 50 ms
// so the window keeps repainting; a quit asked for meanwhile is posted again
// once the program has ended, for the main loop to see.
// The program is started directly with the argument text split into its
// arguments, never as one "prog arg" command line handed to a shell: text a
// script passes (a player's name, a downloaded value) cannot then run other
// commands. The program name stays whole even when it holds blanks.
double ExecuteProgram(Text program, Text arguments, bool wait) {
  const std::string prog = program.text;
  std::vector<std::string> argv{prog};
  for (auto& a : platform::SplitArguments(arguments.text)) argv.push_back(std::move(a));
  bool quitAsked = false;
  const EventPumpFn pump = CoreHost().pumpEvents;
  std::function<void()> pumpWhileWaiting;
  if (pump) pumpWhileWaiting = [pump, &quitAsked] { quitAsked = pump() || quitAsked; };
  const bool started = platform::RunProgram(argv, files::CurrentFolder(), wait, pumpWhileWaiting);
  if (quitAsked) {
    if (const PostQuitFn post = CoreHost().postQuit) post();
  }
  if (!started) {
    g_Console.debug->Output("Cannot execute %s\n", prog.c_str());
    return -1;
  }
  return 0;
}

// The arguments are read only for something the desktop cannot open.
BUILTIN_ROUTINE(F_ExecuteShell) {
  const char* prog = VXGetString(args, 0);
  if (!prog) {
    SetReal(result, 0);
    return;
  }
  // Web addresses and existing files go to the desktop's opener; anything
  // else is started as a program with its arguments, never through a shell.
  bool ok = platform::OpenWithDesktop(prog);
  if (!ok) {
    std::vector<std::string> argv{prog};
    for (auto& a : platform::SplitArguments(Arg(args, 1))) argv.push_back(std::move(a));
    ok = platform::RunProgram(argv, files::CurrentFolder(), false);
  }
  if (!ok) g_Console.debug->Output("Cannot execute %s\n", prog);
  SetReal(result, ok ? 0 : -1);
}

double ParameterCount() { return static_cast<double>(g_FilesProcess.parameters.size()); }

std::string ParameterString(int32_t n) {
  return (n >= 0 && static_cast<size_t>(n) < g_FilesProcess.parameters.size()) ? g_FilesProcess.parameters[n]
                                                                               : std::string();
}

std::string EnvironmentGetVariable(const char* name) {
  const char* value = name ? std::getenv(name) : nullptr;
  return value ? value : "";
}

// ---- zip ----

// True for an entry name that stays inside the destination folder and names
// something below it ("." or a name ending in "/." would be the folder itself).
bool SafeEntryName(const char* name) {
  if (!name || !*name || name[0] == '/' || name[0] == '\\') return false;
  if (std::strlen(name) >= 2 && name[1] == ':') return false;
  std::string n(name);
  size_t pos = 0;
  while (pos <= n.size()) {
    size_t next = n.find_first_of("/\\", pos);
    if (next == std::string::npos) next = n.size();
    if (n.compare(pos, next - pos, "..") == 0 && next - pos == 2) return false;
    if (next == n.size() && next - pos == 1 && n[pos] == '.') return false;
    pos = next + 1;
  }
  return true;
}

constexpr uint64_t kMaxUnzipLimitMb = 1ull << 24;

// The defaults with the total from VELMORANT_UNZIP_LIMIT_MB; a value that is
// not a number of megabytes is reported and the default kept.
UnzipLimits LimitsFromSetting() {
  UnzipLimits limits;
  const char* text = std::getenv("VELMORANT_UNZIP_LIMIT_MB");
  if (!text) return limits;
  char* end = nullptr;
  errno = 0;
  const unsigned long long mb = std::strtoull(text, &end, 10);
  const bool digits = text[0] >= '0' && text[0] <= '9';
  if (digits && end != text && *end == '\0' && errno == 0 && mb > 0 && mb <= kMaxUnzipLimitMb) {
    limits.totalBytes = mb * 1024 * 1024;
    return limits;
  }
  const unsigned long long defaultMb = limits.totalBytes / (1024 * 1024);
  Files_Report(
      "VELMORANT_UNZIP_LIMIT_MB is '%s', not a number of megabytes from 1 to %llu: zip_unzip keeps its limit of %llu "
      "MB\n",
      text, static_cast<unsigned long long>(kMaxUnzipLimitMb), defaultMb);
  return limits;
}

// Reads one entry to its end through libzip. Fails on a read error (libzip's
// own checks), on more data than the entry declares, on fewer, or on a CRC
// that differs from the one the archive records. With `out` the data is kept.
bool ReadEntry(zip_t* z, zip_uint64_t index, const zip_stat_t& st, std::vector<uint8_t>* out) {
  zip_file_t* f = zip_fopen_index(z, index, 0);
  if (!f) return false;
  if (out) out->resize(static_cast<size_t>(st.size));
  std::vector<uint8_t> chunk(out ? 0 : 64 * 1024);
  uLong crc = crc32(0L, Z_NULL, 0);
  zip_uint64_t got = 0;
  bool ok = true;
  for (;;) {
    // Into the entry's own buffer while it has room, then one byte beyond,
    // which must find the end.
    uint8_t* at;
    zip_uint64_t room;
    uint8_t spare;
    if (out && got < st.size) {
      at = out->data() + got;
      room = st.size - got;
    } else if (out) {
      at = &spare;
      room = 1;
    } else {
      at = chunk.data();
      room = chunk.size();
    }
    const zip_int64_t n = zip_fread(f, at, room);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    got += static_cast<zip_uint64_t>(n);
    if (got > st.size) {
      ok = false;
      break;
    }
    crc = crc32(crc, at, static_cast<uInt>(n));
  }
  zip_fclose(f);
  if (!ok || got != st.size) return false;
  return !(st.valid & ZIP_STAT_CRC) || crc == st.crc;
}

// What one extraction made, so that a failed one can take it back.
struct Made {
  std::vector<std::string> files;
  std::vector<std::string> folders;  // outermost first

  // Notes the folders on the way to `path` below `root` (and `root`) that do
  // not exist yet, and the file when it does not exist.
  void Before(const std::string& root, const std::string& path) {
    std::vector<std::string> missing;
    for (std::string dir = Path_GetDirectory(path); dir.size() >= root.size(); dir = Path_GetDirectory(dir)) {
      while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
      if (Directory_Exists(dir) || (!missing.empty() && dir.size() >= missing.back().size())) break;
      missing.push_back(dir);
      if (dir.size() == root.size()) break;
    }
    folders.insert(folders.end(), missing.rbegin(), missing.rend());
    if (!File_ExistsA(path)) files.push_back(path);
  }
  void Undo() {
    for (const std::string& f : files) File_Remove(f);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) Directory_RemoveEmpty(*it);
  }
};

// Opens the archive through the file layer; null (nothing kept open) when it
// is missing or its entries are not laid out apart.
zip_t* OpenArchive(const std::string& archive) {
  const int fd = archive.empty() ? -1 : LoadSave_OpenForReading(archive);
  if (fd < 0) {
    g_Console.debug->Output("Unable to open %s for decompression\n", archive.c_str());
    return nullptr;
  }
  struct stat st {};
  std::string why;
  const ZipReadAt readAt = [fd](uint64_t offset, void* out, size_t size) {
    size_t got = 0;
    while (got < size) {
      const ssize_t n = pread(fd, static_cast<uint8_t*>(out) + got, size - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  };
  if (fstat(fd, &st) != 0 || !Zip_EntriesApart(readAt, static_cast<uint64_t>(st.st_size), &why)) {
    close(fd);
    g_Console.debug->Output("UNZIP: %s refused: %s\n", archive.c_str(),
                            why.empty() ? "it cannot be read" : why.c_str());
    return nullptr;
  }
  int err = 0;
  zip_t* z = zip_fdopen(fd, ZIP_CHECKCONS, &err);  // owns the descriptor once open
  if (!z) {
    close(fd);
    g_Console.debug->Output("Unable to open %s for decompression\n", archive.c_str());
  }
  return z;
}

int Unzip(const std::string& archive, const std::string& destFolder) {
  zip_t* z = OpenArchive(archive);
  if (!z) return 0;
  const UnzipLimits limits = g_FilesProcess.unzipLimits;
  const zip_int64_t count = zip_get_num_entries(z, 0);
  // The entries to write, checked whole before anything is written: each
  // one's data must read back to its declared size and CRC, and together
  // they must stay under the total limit.
  std::vector<zip_uint64_t> wanted;
  uint64_t total = 0;
  const char* refusal = nullptr;
  for (zip_int64_t i = 0; i < count && !refusal; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
    // An entry that may not be written refuses the whole archive: unpacking
    // the rest would leave a part of what the archive holds.
    if (!SafeEntryName(st.name) || st.size > limits.entryBytes) {
      g_Console.debug->Output("UNZIP: Refused entry %s\n", st.name ? st.name : "");
      refusal = SafeEntryName(st.name) ? "an entry is larger than the limit of one entry"
                                       : "an entry's name leads out of the destination";
      break;
    }
    if (st.size == 0) continue;
    total += st.size;
    if (total > limits.totalBytes) refusal = "the archive expands past the size limit";
    else if (!ReadEntry(z, static_cast<zip_uint64_t>(i), st, nullptr))
      refusal = "an entry's data does not match its size or CRC";
    else wanted.push_back(static_cast<zip_uint64_t>(i));
  }
  Made made;
  for (size_t k = 0; k < wanted.size() && !refusal; ++k) {
    zip_stat_t st;
    std::vector<uint8_t> data;
    if (zip_stat_index(z, wanted[k], 0, &st) != 0 || !ReadEntry(z, wanted[k], st, &data)) {
      refusal = "an entry's data does not match its size or CRC";
      break;
    }
    // Noted by the path the file lands at ('\\' separates folders too).
    const std::string path = LoadSave_SavePath(destFolder + "/" + st.name);
    if (!path.empty()) made.Before(destFolder, path);
    if (path.empty() || !LoadSave_WriteFile(path, data.data(), data.size())) {
      g_Console.debug->Output("UNZIP: Failed to write compressed file entry :o\n");
      refusal = "an entry could not be written";
    }
  }
  zip_discard(z);
  if (refusal) {
    made.Undo();
    g_Console.debug->Output("UNZIP: %s refused: %s\n", archive.c_str(), refusal);
    return 0;
  }
  return static_cast<int>(count);
}

}  // namespace

void File_SetUnzipLimits(const UnzipLimits& limits) { g_FilesProcess.unzipLimits = limits; }
UnzipLimits File_UnzipLimitsFromSetting() { return LimitsFromSetting(); }
UnzipLimits File_GetUnzipLimits() { return g_FilesProcess.unzipLimits; }

namespace {

double ZipUnzip(Text name, Text destination) {
  std::string archive = ResolveExisting(name.text);
  if (archive.empty()) archive = LoadSave_SavePath(name.text);
  std::string dest = LoadSave_SavePath(destination.text);
  if (dest.empty()) return 0;
  while (dest.size() > 1 && dest.back() == '/') dest.pop_back();
  return Unzip(archive, dest);
}

// ---- INI ----

IniFile* IniOrError(const char* error) {
  if (!g_FilesGame.ini) ReportError(error);
  return g_FilesGame.ini ? &*g_FilesGame.ini : nullptr;
}

constexpr const char* kIniReadError = "Trying to read from undefined INI file";
constexpr const char* kIniChangeError = "Trying to change undefined INI file";

std::string CloseIni() {
  if (!g_FilesGame.ini) return {};
  std::string text = g_FilesGame.ini->ToText();
  g_FilesGame.ini.reset();
  return text;
}

void IniOpenFromString(Text text) {
  CloseIni();
  g_FilesGame.ini = IniFile::FromString(text.text);
}

// The INI routines below read the section and key only while a file is open.
BUILTIN_ROUTINE(F_IniReadString) {
  IniFile* ini = IniOrError(kIniReadError);
  if (!ini) return;
  const IniFile::Key* k = ini->FindKey(Arg(args, 0), Arg(args, 1));
  if (k) {
    SetText(result, k->value);
    return;
  }
  // The default converted to text as values are.
  char* text = String_FromValue(&args[2]);
  SetText(result, text ? text : "");
  KW_FREE(text);
}

// The default is read first, the section and key only while a file is open.
BUILTIN_ROUTINE(F_IniReadReal) {
  IniFile* ini = IniOrError(kIniReadError);
  double def = VXGetReal(args, 2);
  const IniFile::Key* k = ini ? ini->FindKey(Arg(args, 0), Arg(args, 1)) : nullptr;
  SetReal(result, k ? std::atof(k->value.c_str()) : def);
}

BUILTIN_ROUTINE(F_IniWriteString) {
  if (IniFile* ini = IniOrError(kIniReadError))
    ini->WriteString(VXGetString(args, 0), VXGetString(args, 1), VXGetString(args, 2));
}

BUILTIN_ROUTINE(F_IniWriteReal) {
  IniFile* ini = IniOrError(kIniReadError);
  if (!ini) return;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%f", VXGetReal(args, 2));
  ini->WriteString(VXGetString(args, 0), VXGetString(args, 1), buf);
}

BUILTIN_ROUTINE(F_IniKeyExists) {
  if (IniFile* ini = IniOrError(kIniReadError)) SetReal(result, ini->FindKey(Arg(args, 0), Arg(args, 1)) ? 1 : 0);
}

BUILTIN_ROUTINE(F_IniSectionExists) {
  if (IniFile* ini = IniOrError(kIniReadError)) SetReal(result, ini->FindSection(Arg(args, 0)) ? 1 : 0);
}

BUILTIN_ROUTINE(F_IniKeyDelete) {
  if (IniFile* ini = IniOrError(kIniChangeError)) ini->DeleteKey(Arg(args, 0), Arg(args, 1));
}

BUILTIN_ROUTINE(F_IniSectionDelete) {
  if (IniFile* ini = IniOrError(kIniChangeError)) ini->DeleteSection(Arg(args, 0));
}

}  // namespace

void Ini_Open(const char* name) {
  if (!name) return;
  CloseIni();
  g_FilesGame.ini = IniFile::Load(name);
}

void File_SetParameters(std::vector<std::string> tokens) { g_FilesProcess.parameters = std::move(tokens); }

// The group in its registration order; the HTTP and JSON built-ins of other
// subsystems sit between the INI routines and zip_unzip.
void Function_File_Init(const FileGroupExtras& extras) {
  g_FilesProcess.unzipLimits = File_UnzipLimitsFromSetting();
  for (auto& e : g_FilesGame.binary) CloseEntry(e);
  for (auto& e : g_FilesGame.text) CloseEntry(e);
  const binder::BuiltinEntry group[] = {
      Bind<FileBinOpen>("file_bin_open"),
      Bind<FileBinRewrite>("file_bin_rewrite"),
      Bind<FileBinClose>("file_bin_close"),
      Bind<FileBinPosition>("file_bin_position"),
      Bind<FileBinSize>("file_bin_size"),
      Raw("file_bin_seek", F_FileBinSeek, 2),
      Bind<FileBinReadByte>("file_bin_read_byte"),
      Raw("file_bin_write_byte", F_FileBinWriteByte, 2),
      Bind<FileTextOpenFromString>("file_text_open_from_string"),
      Bind<FileTextOpenRead>("file_text_open_read"),
      Bind<FileTextOpenWrite>("file_text_open_write"),
      Bind<FileTextOpenAppend>("file_text_open_append"),
      Bind<FileTextClose>("file_text_close"),
      Bind<FileTextReadString>("file_text_read_string"),
      Bind<FileTextReadReal>("file_text_read_real"),
      Bind<FileTextReadln>("file_text_readln"),
      Bind<FileTextEof>("file_text_eof"),
      Bind<FileTextEoln>("file_text_eoln"),
      Raw("file_text_write_string", F_FileTextWriteString, 2),
      Raw("file_text_write_real", F_FileTextWriteReal, 2),
      Bind<FileTextWriteln>("file_text_writeln"),
      Bind<FileOpenRead>("file_open_read"),
      Bind<FileOpenWrite>("file_open_write"),
      Bind<FileOpenAppend>("file_open_append"),
      Bind<FileClose>("file_close"),
      Bind<FileReadString>("file_read_string"),
      Bind<FileReadReal>("file_read_real"),
      Bind<FileReadln>("file_readln"),
      Bind<FileEof>("file_eof"),
      Raw("file_write_string", F_FileWriteString, 1),
      Raw("file_write_real", F_FileWriteReal, 1),
      Bind<FileWriteln>("file_writeln"),
      Bind<FileExists>("file_exists"),
      Bind<FileDelete>("file_delete"),
      Raw("file_rename", F_FileRename, 2),
      Bind<FileCopy>("file_copy"),
      Bind<DirectoryExists>("directory_exists"),
      Bind<DirectoryCreate>("directory_create"),
      Bind<DirectoryDestroy>("directory_destroy"),
      Bind<FileFindFirst>("file_find_first"),
      Bind<FileFindNext>("file_find_next"),
      Bind<FileFindClose>("file_find_close"),
      Bind<FileAttributes>("file_attributes"),
      Bind<FilenameName>("filename_name"),
      Bind<FilenamePath>("filename_path"),
      Bind<FilenameDir>("filename_dir"),
      Bind<FilenameDrive>("filename_drive"),
      Bind<FilenameExt>("filename_ext"),
      Bind<FilenameChangeExt>("filename_change_ext"),
      Bind<ExecuteProgram>("execute_program"),
      Raw("execute_shell", F_ExecuteShell, 2),
      Bind<ParameterCount>("parameter_count"),
      Bind<ParameterString>("parameter_string"),
      Bind<EnvironmentGetVariable>("environment_get_variable"),
      Bind<IniOpenFromString>("ini_open_from_string"),
      Bind<Ini_Open>("ini_open"),
      Bind<CloseIni>("ini_close"),
      Raw("ini_read_string", F_IniReadString, 3),
      Raw("ini_read_real", F_IniReadReal, 3),
      Raw("ini_write_string", F_IniWriteString, 3),
      Raw("ini_write_real", F_IniWriteReal, 3),
      Raw("ini_key_exists", F_IniKeyExists, 2),
      Raw("ini_section_exists", F_IniSectionExists, 1),
      Raw("ini_key_delete", F_IniKeyDelete, 2),
      Raw("ini_section_delete", F_IniSectionDelete, 1),
      // Built-ins of other subsystems the program hands in.
      Raw("http_post_string", extras.httpPostString, 2),
      Raw("http_get", extras.httpGet, 1),
      Raw("http_get_file", extras.httpGetFile, 2),
      Raw("http_request", extras.httpRequest, 4),
      Raw("json_encode", extras.jsonEncode, 1),
      Raw("json_decode", extras.jsonDecode, 1),
      Bind<ZipUnzip>("zip_unzip"),
  };
  // One the program does not hand in is left out.
  for (const binder::BuiltinEntry& e : group)
    if (e.routine) Builtin_Register({&e, 1});
}

void File_Shutdown() {
  // Everything the game wrote reaches the disk, even when it never closed
  // the file: binary, text and the one-file interface, and the open INI. A
  // text file left open is written too, so what the game wrote to it is not
  // lost at the end of the run.
  for (auto& e : g_FilesGame.binary) CloseEntry(e);
  for (auto& e : g_FilesGame.text) CloseEntry(e);
  CloseEntry(g_FilesGame.legacy);
  CloseIni();
}

FilesGame g_FilesGame;
FilesProcess g_FilesProcess;

void Files_ResetGame() {
  File_Shutdown();
  TempDirectory_Remove();
  std::destroy_at(&g_FilesGame);
  std::construct_at(&g_FilesGame);
}
