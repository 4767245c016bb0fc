// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define UI_SCRIPTS(SCRIPT)                \
  SCRIPT(write_reset)                     \
  SCRIPT(write_text)                      \
  SCRIPT(write_text_pw)                   \
  SCRIPT(write_text_address)              \
  SCRIPT(write_text_port)                 \
  SCRIPT(write_text_ext)                  \
  SCRIPT(write_text_ext_chat)             \
  SCRIPT(write_text_ext_input_restricted) \
  SCRIPT(write_text_ext_no_border)        \
  SCRIPT(write_text_ext_no_border_chat)   \
  SCRIPT(write_text_ext_no_border2)       \
  SCRIPT(write_text_ext_no_border2_chat)  \
  SCRIPT(write_cursor)                    \
  SCRIPT(Cursor_Set_Candy)                \
  SCRIPT(Cursor_Set_Text)                 \
  SCRIPT(Cursor_Reset)                    \
  SCRIPT(Mouse_Within)                    \
  SCRIPT(Button_Press)                    \
  SCRIPT(Button_Press_Smaller)            \
  SCRIPT(Button_Nav)                      \
  SCRIPT(Text_Link)                       \
  SCRIPT(Button_Graphic)                  \
  SCRIPT(Button_Graphic2)                 \
  SCRIPT(Button_Graphic2_Make)            \
  SCRIPT(Button_Graphic2_Remake)          \
  SCRIPT(Button_Graphic_Setup)            \
  SCRIPT(Button_Graphic_Setup2)           \
  SCRIPT(Button_Graphic_Destroy)          \
  SCRIPT(Button_Graphic_Destroy2)         \
  SCRIPT(Inform_User)                     \
  SCRIPT(Show_Information)                \
  SCRIPT(Show_Info_With_Buttons)          \
  SCRIPT(Button_Pulsate_Setup)            \
  SCRIPT(Button_Pulsate_Execute)          \
  SCRIPT(Button_Pulsate_Destroy)          \
  SCRIPT(Control_Check)                   \
  SCRIPT(Button_Input)                    \
  SCRIPT(Button_Get)                      \
  SCRIPT(Menu_Option_Setup)               \
  SCRIPT(Menu_Option_Graphic)             \
  SCRIPT(Menu_Option_Destroy)             \
  SCRIPT(Menu_Option)                     \
  SCRIPT(Tick_Box_Setup)                  \
  SCRIPT(Tick_Box)                        \
  SCRIPT(Tick_Box_Force_Value)            \
  SCRIPT(Tick_Box_Destroy)                \
  SCRIPT(Team_Choose)                     \
  SCRIPT(Slider_Setup)                    \
  SCRIPT(Slider)                          \
  SCRIPT(Selection_Menu_Horizontal)       \
  SCRIPT(Draw_Rectangle)                  \
  SCRIPT(Dropdown_Pre_Setup)              \
  SCRIPT(Dropdown_Setup)                  \
  SCRIPT(Dropdown_Menu)                   \
  SCRIPT(draw_write_tab)                  \
  SCRIPT(draw_text_outline)               \
  SCRIPT(draw_text_outline_grad)
// No event handlers are listed, so the expansion below yields nothing. An entry added here would
// be declared by that same expansion, in the manner of the scripts above.
#define UI_EVENTS(EVENT)

namespace game {
// Hands GAME_DECLARE_SCRIPT to the list, which applies it once to each name, inside namespace game
// where the scripts are defined. This is what lets one script call another whatever their order or
// file: DoubleOutline in slider.cpp uses Draw_Rectangle, defined at the end of that file, and the
// message box uses Button_Graphic2. A new script needs its row in the list at its place in the
// table, and each row but the last must end in a backslash, or the macro stops there.
// WriteTextExtMasked is not in the list and so has its own declaration below.
UI_SCRIPTS(GAME_DECLARE_SCRIPT)
UI_EVENTS(GAME_DECLARE_EVENT)

// write_text_ext's field with the text shown as one asterisk per character.
Value WriteTextExtMasked(const Args& args);
}  // namespace game
