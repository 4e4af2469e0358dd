// pagehost: runs a page script as the browser would, with the page's controls.
#include "host/PageHost.h"
#include "host/PageHostOptions.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = sarnet::host::PageHostOptions::parse(args, error);
    if (!options) {
        std::fprintf(stderr, "pagehost: %s\n%s\n", error.c_str(),
                     sarnet::host::PageHostOptions::usage());
        return 2;
    }
    sarnet::host::PageHost page(std::move(*options));
    return page.run();
}
