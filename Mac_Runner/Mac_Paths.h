#pragma once
// Where the application's files are on this platform.
//
//   executable        <dir>/Corvane
//   bundle settings   <dir>/bundle.ini   section [Bundle]: Identifier,
//                     ShortVersion, DisplayName, QKMacSteamId, QKMacUseRetina
//   bundle resources  <dir>/assets/      game.ios, options.ini, splash.png,
//                     audio groups, included files (stored lower-case)
//   save area         $XDG_DATA_HOME/<identifier>/ (default
//                     ~/.local/share/<identifier>/)

// The executable's full path (cached, at most 2047 bytes), or "".
const char* Mac_GetExecutablePath();
// The executable's folder without a trailing '/'.
const char* Mac_GetExecutableDirectory();
// <executable folder>/assets, without a trailing '/'.
const char* Mac_GetBundleResourcesPath();
// Test hook: the executable's path taken as this one (null: the process's
// own again).  The three paths above follow it.
void Mac_SetExecutablePath(const char* path);

// A value of bundle.ini's [Bundle] section, or `def`.  The file is read once.
const char* Mac_GetBundleValue(const char* key, const char* def);
// The bundle identifier ("corvane" when bundle.ini gives none) and short
// version ("1.0").
const char* Mac_GetBundleIdentifier();
const char* Mac_GetBundleShortVersion();

// The per-user save folder for the bundle identifier (no trailing '/');
// created with its parents when missing.
const char* Mac_ApplicationSupportPath();

// The game directory (GamePath's folder with a trailing '/', or "/") and the
// save directory (Mac_ApplicationSupportPath + '/'); both are computed on the
// first call after start and after Mac_ResetDirectories.
const char* Mac_GetGameDirectory();
const char* Mac_GetSaveDirectory();
void Mac_ResetDirectories();
// Sets both directories as computed (tests and tools).
void Mac_SetDirectories(const char* gameDirectory, const char* saveDirectory);
