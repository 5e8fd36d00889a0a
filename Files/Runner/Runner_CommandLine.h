#pragma once
// The runner's command line: a text of switches and arguments separated by
// blanks, with double quotes grouping text that holds blanks.

#include "Files/State/Runner_Globals.h"

// Parses a command line into the runner-wide settings of Files/State/Runner_Globals.h
// (the switch table is in Runner_CommandLine.cpp).  Resets the per-run
// settings first; the path and file settings keep their values until a
// switch replaces them.  A null text only resets.
void Runner_ProcessCommandLine(const char* text);

// The tokens of the last line (Runner_GetArgument), GamePath, ExitGamePath
// and Runner_SetText are runner-wide state (Files/State/Runner_Globals.h).

// A process argument list that asks for the usage text (-h or --help as an
// argument of its own, after the program name).
bool Runner_AsksForHelp(int argc, const char* const* argv);
// The usage text: the switches the command line takes and the environment
// the application reads.
const char* Runner_UsageText();
