// The generator behind korvan_add_resources: runs a module's resource description and writes
// the C++ source that embeds the result.
#include <cstdio>
#include <exception>
#include <fstream>

#include "platform/win32/resource_builder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    try {
        KorvanResourceSet resources;
        KorvanDescribeResources(resources);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out << resources.GenerateSource();
        out.close();
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
