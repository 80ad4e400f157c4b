// Writes one WAV file per recipe of a JSON list (16-bit mono at the mixer's rate):
//   [{"name": "click", "waveform": "square", "startFrequency": 900, "endFrequency": 600,
//     "seconds": 0.06, "volume": 0.4, "attackSeconds": 0.002, "decay": 6, "seed": 1}, ...]
// Omitted fields keep SoundRecipe's defaults.
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>

#include "engine/audio/SoundSynth.h"

namespace {

Tessel::Waveform ParseWaveform(const std::string& text) {
    if (text == "sine") return Tessel::Waveform::Sine;
    if (text == "square") return Tessel::Waveform::Square;
    if (text == "triangle") return Tessel::Waveform::Triangle;
    if (text == "noise") return Tessel::Waveform::Noise;
    throw std::runtime_error("unknown waveform \"" + text + "\" (sine, square, triangle, noise)");
}

Tessel::SoundRecipe ReadRecipe(const nlohmann::json& node) {
    Tessel::SoundRecipe r;
    r.name = node.at("name").get<std::string>();
    r.waveform = ParseWaveform(node.value("waveform", std::string("sine")));
    r.startFrequency = node.value("startFrequency", r.startFrequency);
    if (node.contains("endFrequency")) r.endFrequency = node["endFrequency"].get<float>();
    r.seconds = node.value("seconds", r.seconds);
    r.volume = node.value("volume", r.volume);
    r.attackSeconds = node.value("attackSeconds", r.attackSeconds);
    r.decay = node.value("decay", r.decay);
    r.seed = node.value("seed", r.seed);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tossline_make_sounds <recipes.json> <output folder>\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const nlohmann::json recipes = nlohmann::json::parse(in);
        const std::filesystem::path folder = argv[2];
        std::filesystem::create_directories(folder);
        for (const auto& node : recipes) {
            const Tessel::SoundRecipe recipe = ReadRecipe(node);
            const auto path = folder / (recipe.name + ".wav");
            // At the mixer's rate, so that a clip's first use only widens its samples: resampling
            // at load is most of a clip's conversion cost, paid again by every run.
            if (!Tessel::SaveWav(*Tessel::Synthesize(recipe), path, Tessel::AudioClip::kFrequency))
                throw std::runtime_error("cannot write " + path.string());
        }
        std::cout << "Wrote " << recipes.size() << " clips to " << folder.string() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "tossline_make_sounds: " << argv[1] << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
