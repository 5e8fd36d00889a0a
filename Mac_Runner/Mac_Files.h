#pragma once
// File-system services of the platform layer.

bool Mac_DirectoryExists(const char* path);
// Removes a file or a directory with everything it holds.
bool Mac_DeleteFile(const char* path);
