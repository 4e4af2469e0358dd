/*
 * Runs reg on the program's arguments, asking questions only when standard input is a terminal.
 */
#include "tools/reg/RegTool.h"

#include <unistd.h>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    sarnet::reg::RegTool tool(stdout, stderr, stdin, ::isatty(STDIN_FILENO) != 0);
    return tool.run(arguments);
}
