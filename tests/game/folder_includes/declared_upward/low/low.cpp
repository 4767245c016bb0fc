// A low folder that calls upward without an include.
GAME_DECLARE_SCRIPT(High_Script)
