// Packs files into an asset bundle, each under its file name:
//   tossline_make_bundle <bundle name> <output file> <file>...

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetBundle.h"

// Every input is read whole into memory before anything is written, so an unreadable file ends the
// run with status 1 before Write is called. Too few arguments give status 2, while a run with no
// input files still passes an empty list to Write.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " <bundle name> <output file> <file>...\n";
        return 2;
    }
    std::vector<std::pair<std::string, std::string>> assets;
    for (int i = 3; i < argc; ++i) {
        // Binary mode keeps the bytes as they are on platforms that would otherwise translate line
        // ends.
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << argv[i] << '\n';
            return 1;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Directories are dropped: art/hero.png is stored as hero.png.
        assets.emplace_back(std::filesystem::path(argv[i]).filename().string(), std::move(bytes).str());
    }
    if (!Tessel::AssetBundle::Write(argv[2], argv[1], assets)) {
        std::cerr << "cannot write " << argv[2] << '\n';
        return 1;
    }
    std::cout << "wrote " << argv[2] << " (" << assets.size() << " assets)\n";
    return 0;
}
