// Path variables of install scripts: "$SYSTEM32", "$SYSTEM", "$TEMP" and "$PROGRAMFILES" at the
// start of a value stand for the workstation's folders.
#pragma once

#include <string>

// Rewrites value in place. Only a value that begins with a variable changes, and only its first
// variable is replaced (tested in the order above). parentDirectory, when not empty, is what
// "$SYSTEM" stands for: the parent of the stored script's directory.
void ExpandPathVariables(std::string& value, const std::string& parentDirectory);
