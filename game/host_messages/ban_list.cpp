// The host's ban list: a text file in the save area, one "address:port" entry
// a line (a line of an address alone is taken too). A ban is by address: a
// banned player who comes back from another port, or from a second copy, is
// still refused. The file is read once and again only when it changes
// (its size or modification time) or after an entry is added.
//
// The list is read up to its size limit, in whole lines: a larger file is
// told on the console and its lines past the limit are not used. A NUL byte
// ends a line, so a damaged list keeps banning what it holds; written back,
// the NULs are line ends.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "game/host_messages/scripts.h"
#include "game/net_core/level.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "runner/files/paths.h"

namespace game {

namespace {

constexpr const char* kDefaultBanFile = "list.ban";
constexpr const char* kBanCharacters = "0123456789.:";
constexpr size_t kBanFileMax = 1 << 20;

std::string BanFileName() {
  Value name = Global(g::ban_file);
  return name.IsString() && !name.Text().empty() ? name.Text() : kDefaultBanFile;
}

enum class Read { Missing, Ok };

// Keeps whole lines only: the text up to its last line end.
void DropPartLine(std::string* text) {
  const size_t end = text->rfind('\n');
  text->erase(end == std::string::npos ? 0 : end + 1);
}

// The file's text within the size limit, NULs read as line ends; Missing
// when there is none.
Read ReadBanFileNow(std::string* text) {
  std::vector<uint8_t> bytes;
  const ReadResult read = LoadSave_ReadSaveFileHead(BanFileName(), kBanFileMax, bytes);
  if (read == ReadResult::Missing) return Read::Missing;
  text->assign(bytes.begin(), bytes.end());
  for (char& c : *text)
    if (c == '\0') c = '\n';
  if (read == ReadResult::TooLarge) {
    DropPartLine(text);
    Files_Report("Ban list %s is larger than %zu bytes: only its whole lines within that size are used\n",
                 BanFileName().c_str(), kBanFileMax);
  }
  return Read::Ok;
}

// The file's text, read again only when its name, size or modification time
// changed since the last read (game_process.banFile).
Read ReadBanFile(std::string* text) {
  BanFileCache& c = game_process.banFile;
  const std::string name = BanFileName();
  std::string path = LoadSave_SavePath(name);
  std::error_code ec;
  bool present = !path.empty() && std::filesystem::is_regular_file(path, ec);
  std::filesystem::file_time_type written{};
  std::uintmax_t size = 0;
  if (present) {
    written = std::filesystem::last_write_time(path, ec);
    size = std::filesystem::file_size(path, ec);
    if (ec) present = false;
  }
  if (!c.valid || c.name != name || c.present != present || c.written != written || c.size != size) {
    c.name = name;
    c.present = present;
    c.written = written;
    c.size = size;
    c.text.clear();
    c.found = ReadBanFileNow(&c.text) == Read::Ok;
    c.valid = true;
  }
  *text = c.text;
  return c.found ? Read::Ok : Read::Missing;
}

std::string Clean(std::string_view line) {
  std::string kept;
  for (char c : line) {
    if (std::string_view(kBanCharacters).find(c) != std::string_view::npos) kept += c;
  }
  return kept;
}

// Whether one line of the file bans the address ("address:port" or the
// address alone).
bool LineMatches(std::string_view raw, const std::string& address) {
  std::string line = Clean(raw);
  size_t colons = 0;
  for (char c : line) colons += c == ':';
  if (line.empty() || colons > 1) return false;
  return line.substr(0, line.find(':')) == address;
}

bool Listed(const std::string& text, const std::string& address) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (LineMatches(std::string_view(text).substr(start, end - start), address)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// (text): the characters of the text that an entry can hold.
GAME_SCRIPT(Ban_Clean) { return Clean(args[0].Text()); }

// (address, port): 1 when the ban list bans the address, from any port.
GAME_SCRIPT(Ban_Check) {
  std::string text;
  if (ReadBanFile(&text) == Read::Missing) return 0;
  std::string address = Call(bi::string, args[0]).Text();
  return Listed(text, address) ? 1 : 0;
}

// (computer number): adds the client's address and port to the list unless
// the address is banned already. The file is replaced whole, so a failed write leaves the
// old list as it was.
GAME_SCRIPT(Ban_Add) {
  Value row = Get_Client_Position_From_Name({args[0]});
  if (!(row > -1)) return {};
  std::string address = Call(bi::string, ListGet(Global(g::cl_ip), row)).Text();
  std::string port = Call(bi::string, ListGet(Global(g::cl_port), row)).Text();
  std::string text;
  ReadBanFile(&text);
  if (Listed(text, address)) return {};
  // A last line without its line end would run into the new entry.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += address + ":" + port + "\n";
  // Past the size limit the oldest entries go, so the list stays one that
  // is read and keeps banning the newest.
  while (text.size() > kBanFileMax) {
    const size_t end = text.find('\n');
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
  }
  if (!LoadSave_WriteFile(BanFileName(), text.data(), text.size())) {
    Call(bi::show_debug_message, "Could not write the ban list " + BanFileName() + ".");
  }
  game_process.banFile.valid = false;
  return {};
}

}  // namespace game
