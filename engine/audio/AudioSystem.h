#pragma once
// Mixes every enabled AudioSource in software: 32-bit float, stereo, AudioClip::kFrequency.
//   AudioOutput::Device  each frame mixes as many frames as the frame lasted in real time (so
//                        sources advance with the engine clock, stepped or live) and queues them
//                        to the default audio device (SDL's dummy driver serves headless runs).
//                        Without a device, or while the device holds a quarter second already
//                        (a simulated run faster than real time), no sound is made: the sources
//                        only move on as if it were.
//   AudioOutput::None    no device is opened: each frame the sources move on as with a device
//                        and no sound is made (runs that nobody listens to, such as headless ones).
//   AudioOutput::Manual  nothing happens per frame; the caller reads the output with Mix().
// Main thread only: mixing runs in the frame loop, the device only reads the queue.

#include <cstdint>
#include <vector>

#include "engine/Engine.h"

namespace Tessel {

class AudioSource;

enum class AudioOutput { Device, None, Manual };

class AudioSystem final : public EngineSystem {
public:
    explicit AudioSystem(AudioOutput output = AudioOutput::Device);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The next `frames` stereo frames (interleaved L, R, clipped to -1..1); advances every source.
    // The samples are in a buffer the system keeps, valid until the next Mix or Update: once it has
    // grown to the largest mix asked for, mixing allocates nothing.
    const std::vector<float>& Mix(int frames);
    bool hasDevice() const { return device_ != 0; }

    void Update() override;

    // Called by AudioSource when it is enabled and disabled.
    void Register(AudioSource& source);
    void Unregister(AudioSource& source);

private:
    void MixInto(std::vector<float>& buffer, int frames);

    AudioOutput output_;
    std::uint32_t device_ = 0;
    double pendingFrames_ = 0;  // fractions of a frame carried between engine frames
    std::vector<AudioSource*> sources_;
    std::vector<float> buffer_;
};

}  // namespace Tessel
