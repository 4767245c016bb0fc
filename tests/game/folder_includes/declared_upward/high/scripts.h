/*
 * Lists script names for a caller-supplied SCRIPT macro; declares nothing until expanded.
 */
#pragma once
#define HIGH_SCRIPTS(SCRIPT) SCRIPT(High_Script) SCRIPT(Other_High_Script)
