#pragma once
// Short sounds made in code: tones, chirps and noise bursts with an attack and an exponential
// fade, for projects that make their own effect clips (see tools/MakeSounds.cpp).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/AudioClip.h"

namespace Tessel {

enum class Waveform { Sine, Square, Triangle, Noise };

struct SoundRecipe {
    std::string name;
    Waveform waveform = Waveform::Sine;
    float startFrequency = 440;         // Hz
    std::optional<float> endFrequency;  // set: a chirp gliding there
    float seconds = 0.2f;
    float volume = 0.5f;  // peak amplitude, 0..1
    float attackSeconds = 0.005f;
    float decay = 4;    // fade rate: the level falls by e^-decay over the clip; 0 keeps it flat
    unsigned seed = 1;  // noise is reproducible
};

std::shared_ptr<AudioClip> Synthesize(const SoundRecipe& recipe);

// Writes a clip as a 16-bit PCM WAV file at `frequency` Hz, mono (left channel) or stereo.
// Returns false when the file cannot be written.
bool SaveWav(const AudioClip& clip, const std::filesystem::path& path, int frequency = 22050,
             int channels = 1);

}  // namespace Tessel
