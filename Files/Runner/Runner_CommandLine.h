#pragma once
// The runner's command line: a text of switches and arguments separated by
// blanks, with double quotes grouping text that holds blanks.

// Parses a command line into the runner-wide settings of Runner_Globals.h
// (the switch table is in Runner_CommandLine.cpp).  Resets the per-run
// settings first; the path and file settings keep their values until a
// switch replaces them.  A null text only resets.
void Runner_ProcessCommandLine(const char* text);

// Every token of the last parsed line (switches and arguments), in order.
int Runner_GetArgumentCount();
const char* Runner_GetArgument(int index);

// The path of the game data file (-game, or the one the shell found), the
// game to return to when this one ends (-exit); memory-manager copies or null.
extern char* GamePath;
extern char* ExitGamePath;

// Replaces a runner-wide text setting with a memory-manager copy of `text`
// (null clears it), freeing the previous text.
void Runner_SetText(char** setting, const char* text);

// A process argument list that asks for the usage text (-h or --help as an
// argument of its own, after the program name).
bool Runner_AsksForHelp(int argc, const char* const* argv);
// The usage text: the switches the command line takes and the environment
// the application reads.
const char* Runner_UsageText();
