#pragma once
// The game's clips, named after what they sound for. An asset: it outlives the scenes that play it.
// A clip that is not set (null) plays nothing.

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace Game {

struct Sounds {
    using Clip = std::shared_ptr<Tessel::AudioClip>;

    Clip engine, barrelExplosion, spring, hitingCrate, windOnEject, hitingCharacter, stuntPopup,
        coinCollected, bladesEngine, shredding, carCached, wrongCarCached, jet, colorChange, checkpoint,
        checkpointDing, fanfare, countingMoney, click, upgradeButton, showButton, carCrash1, carCrash2,
        carCrash3, carLanding, carLanding2;
    std::vector<Clip> backgroundClips = std::vector<Clip>(6);

    // Every named clip from "<name>.wav" in `folder`; a file that cannot be read leaves its clip unset
    // (AudioClip::LoadWav logs it). The background clips are left empty.
    static Sounds Load(const std::filesystem::path& folder);
};

}  // namespace Game
