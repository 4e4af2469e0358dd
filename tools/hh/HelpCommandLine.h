// What the help viewer is asked to show: "HH [-option ...] file.chm[::/topic]". Nothing on the
// line is quoted, so the help file's path runs to the end of the line, blanks and all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sarnet::tools {

struct HelpCommandLine {
    std::vector<std::string> options; // as written, "-mapid 12" as one entry
    std::string file;                 // the compiled help file, a Windows path
    std::string topic;                // what follows "::" in the file's name, if anything

    // `commandLine` starts with the program's own name.
    static HelpCommandLine parse(std::string_view commandLine);
};

} // namespace sarnet::tools
