// Names of component files, as install scripts and cabinets give them: a name is only ever
// joined to its own directory.
#pragma once

#include <string>

// True when directory + "\" + name stays inside directory: the name is not empty and holds no
// "..", no drive and no leading separator.
bool NameStaysInDirectory(const std::string& name);
