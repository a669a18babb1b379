#include "core/build_settings.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("cvn %s\n", cvn::kLauncherVersion);
        return 0;
    }
    std::fprintf(stderr, "usage: cvn --version\n");
    return 2;
}
