// The notices of a changed name, colour or team and the word wrap of the
// update box, needed by the menu; they belong with the HUD.
#include <string>

#include "game/front_end/scripts.h"
#include "game/net_core/scripts.h"
#include "game/utilities_registry/scripts.h"

namespace game {

GAME_SCRIPT(Add_Info_Text_Name) {
  Console_Add_Text({args[0].Text() + " is now known as " + args[1].Text()});
  return {};
}

GAME_SCRIPT(Add_Info_Text_Colour) {
  Console_Add_Text({Get_Client_Player_Name_From_Name({args[0]}).Text() + " changed colour"});
  return {};
}

GAME_SCRIPT(Add_Info_Text_Team) {
  Console_Add_Text({args[0].Text() + " joined the " + (args[1].Real() > 0.5 ? "red" : "green") + " team"});
  return {};
}

// (text, width, font): the text with a line break ("\r") wherever the next
// word would pass the width in the font.
GAME_SCRIPT(Paragraph_Construct) {
  Call(bi::draw_set_font, args[2]);
  const std::string text = args[0].Text();
  const double width = args[1].Real();
  std::string out, line;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    std::string tried = line.empty() ? word : line + " " + word;
    if (!line.empty() && Call(bi::string_width, tried).Real() > width) {
      out += line + "\r";
      line = word;
    } else {
      line = tried;
    }
    start = end + 1;
  }
  return out + line;
}

}  // namespace game
