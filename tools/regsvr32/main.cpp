/*
 * Runs the registration tool on the arguments after the program name, printing to standard output.
 */
#include "tools/regsvr32/Regsvr32.h"

#include <iostream>

int main(int argc, char** argv) {
    return sarnet::tools::Regsvr32(std::cout).run(std::vector<std::string>(argv + 1, argv + argc));
}
