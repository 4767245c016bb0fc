// Colour codes: "^0" to "^9", a caret and a digit, colour the text after
// them up to the next code. These helpers split a text at its codes; the
// scripts that store or draw the pieces decide the colour of each digit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/common/game.h"

namespace game::text {

// A run of text between codes: its characters (without the code) and the
// digit of the code in front of it, -1 when no code precedes it.
struct CodedPiece {
  std::string text;
  int digit = -1;
};

// The pieces of a text in reading order. Every code starts a piece, even an
// empty one (a code at the end, two codes in a row); the text before the
// first code is a piece only when it is not empty. Where two carets precede
// a digit, the second caret and the digit are the code and the first caret
// is text. The empty text gives no piece.
std::vector<CodedPiece> SplitColourCodes(std::string_view text);

// The text without its codes: the codes of the digits 0 to 9 are removed in
// that order, each pass over the result of the one before ("^^12" -> "").
std::string StripColourCodes(std::string text);

// The colour of a digit in the split scripts' table; 2, 4, 6 and 9 follow
// the colour globals of the moment.
Value CodeColour(int digit);

}  // namespace game::text
