// Writes the sample creatives of the cross-promotion file area into the folder given:
//   tossline_make_creatives content/cdn/crosspromo
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "tools/creatives/SampleCreatives.h"

// Bad arguments or --help leave through CLI11_PARSE with that library's exit code, before anything
// is drawn.
int main(int argc, char** argv) {
    CLI::App app{"Draws the banners and videos of the promoted applications"};
    std::string folder;
    std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    app.add_option("folder", folder, "where <slug>/banner_320x50.png, banner_728x90.png and video.mp4 go")
        ->required();
    app.add_option("--font", font, "the TrueType font of the names");
    CLI11_PARSE(app, argc, argv);
    // The font is loaded before any folder is made, so an unreadable one leaves the disk as it
    // was. A failure later on keeps the files already written.
    try {
        const Creatives::Font names(font);
        Creatives::WriteSampleCreatives(folder, names);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    // Reached only after every creative was written.
    for (const auto& promoted : Creatives::PromotedApps())
        std::cout << folder << '/' << promoted.slug << ": banner_320x50.png banner_728x90.png video.mp4\n";
    return 0;
}
