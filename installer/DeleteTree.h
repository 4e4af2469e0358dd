// Empties a directory tree: every file and subdirectory below a directory.
#pragma once

#include <string>

// Deletes everything inside directory and, when removeSelf is set, the directory itself.
// Single deletions that fail are passed over.
void DeleteTree(const std::string& directory, bool removeSelf);
