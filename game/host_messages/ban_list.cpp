// The host's ban list: a text file in the save area, one "address:port" entry
// a line. Entries are only ever added; every join request reads the file
// from the start, so a new entry counts for the next request.
//
// A file that cannot be a ban list (a NUL byte, or far larger than any list
// of entries) is refused whole: it bans nobody and is never rewritten, so
// whatever it holds is kept for the user to look at.
#include <string>
#include <string_view>
#include <vector>

#include "game/host_messages/scripts.h"
#include "game/net_core/scripts.h"
#include "game/utilities_registry/scripts.h"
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

enum class Read { Missing, Refused, Ok };

// The file's text; Missing when there is none, Refused when it is no list.
Read ReadBanFile(std::string* text) {
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadSaveFile(BanFileName(), bytes)) return Read::Missing;
  if (bytes.size() > kBanFileMax) return Read::Refused;
  for (uint8_t b : bytes) {
    if (b == 0) return Read::Refused;
  }
  text->assign(bytes.begin(), bytes.end());
  return Read::Ok;
}

void ReportRefused() {
  Call(bi::show_debug_message, "Ban list " + BanFileName() + " is not a list of entries; it is left as it is.");
}

std::string Clean(std::string_view line) {
  std::string kept;
  for (char c : line) {
    if (std::string_view(kBanCharacters).find(c) != std::string_view::npos) kept += c;
  }
  return kept;
}

// Whether one line of the file is the entry of the address and port.
bool LineMatches(std::string_view raw, const std::string& address, const std::string& port) {
  std::string line = Clean(raw);
  size_t colons = 0;
  for (char c : line) colons += c == ':';
  if (line.empty() || colons != 1) return false;
  Explode_Ban({line + ":", ":"});
  Value parts = Self(v::explode_ban);
  if (parts.IsArray() && parts[0].Text() == address && parts[1].Text() == port) return true;
  Self(v::explode_ban) = 0;
  return false;
}

bool Listed(const std::string& text, const std::string& address, const std::string& port) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (LineMatches(std::string_view(text).substr(start, end - start), address, port)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// (text): the characters of the text that an entry can hold.
GAME_SCRIPT(Ban_Clean) { return Clean(args[0].Text()); }

// (address, port): 1 when the ban list holds the entry.
GAME_SCRIPT(Ban_Check) {
  std::string text;
  switch (ReadBanFile(&text)) {
    case Read::Missing:
      return 0;
    case Read::Refused:
      ReportRefused();
      return 0;
    case Read::Ok:
      break;
  }
  std::string address = Call(bi::string, args[0]).Text();
  std::string port = Call(bi::string, args[1]).Text();
  return Listed(text, address, port) ? 1 : 0;
}

// (computer number): adds the client's address and port to the list unless
// they are listed. The file is replaced whole, so a failed write leaves the
// old list as it was.
GAME_SCRIPT(Ban_Add) {
  Value row = Get_Client_Position_From_Name({args[0]});
  if (!(row > -1)) return {};
  std::string address = Call(bi::string, ListGet(Global(g::cl_ip), row)).Text();
  std::string port = Call(bi::string, ListGet(Global(g::cl_port), row)).Text();
  std::string text;
  Read read = ReadBanFile(&text);
  if (read == Read::Refused) {
    ReportRefused();
    return {};
  }
  if (Listed(text, address, port)) return {};
  // A last line without its line end would run into the new entry.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += address + ":" + port + "\n";
  if (!LoadSave_WriteFile(BanFileName(), text.data(), text.size())) {
    Call(bi::show_debug_message, "Could not write the ban list " + BanFileName() + ".");
  }
  return {};
}

}  // namespace game
