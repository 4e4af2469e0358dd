// Shows a compiled help file: with the desktop's opener when there is a desktop, otherwise by
// printing what it would show.
#pragma once

#include "tools/hh/HelpCommandLine.h"

#include <ostream>

namespace sarnet::tools {

class HelpViewer {
public:
    HelpViewer(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    // False when the help file cannot be opened (the viewer says so, as its window would).
    bool show(const HelpCommandLine& request);
    // Whether a graphical desktop is there to open files on.
    static bool hasDesktop();

private:
    bool openOnDesktop(const std::string& unixPath);

    std::ostream& m_out;
    std::ostream& m_err;
};

} // namespace sarnet::tools
