/*
 * Fills a Sounds value from a folder of WAV files by walking one table that pairs each file's base
 * name with the clip member it belongs to.
 */
#include "game/Sounds.h"

#include <utility>

namespace Game {

Sounds Sounds::Load(const std::filesystem::path& folder) {
    Sounds sounds;
    // The name is the file on disk, so its spelling must match that file letter for letter:
    // "hitingCrate" reads hitingCrate.wav. A clip added to Sounds stays null until it gets a row
    // here.
    const std::pair<const char*, Clip Sounds::*> named[] = {
        {"engine", &Sounds::engine},
        {"barrelExplosion", &Sounds::barrelExplosion},
        {"spring", &Sounds::spring},
        {"hitingCrate", &Sounds::hitingCrate},
        {"windOnEject", &Sounds::windOnEject},
        {"hitingCharacter", &Sounds::hitingCharacter},
        {"stuntPopup", &Sounds::stuntPopup},
        {"coinCollected", &Sounds::coinCollected},
        {"bladesEngine", &Sounds::bladesEngine},
        {"shredding", &Sounds::shredding},
        {"carCached", &Sounds::carCached},
        {"wrongCarCached", &Sounds::wrongCarCached},
        {"jet", &Sounds::jet},
        {"colorChange", &Sounds::colorChange},
        {"checkpoint", &Sounds::checkpoint},
        {"checkpointDing", &Sounds::checkpointDing},
        {"fanfare", &Sounds::fanfare},
        {"countingMoney", &Sounds::countingMoney},
        {"click", &Sounds::click},
        {"upgradeButton", &Sounds::upgradeButton},
        {"showButton", &Sounds::showButton},
        {"carCrash1", &Sounds::carCrash1},
        {"carCrash2", &Sounds::carCrash2},
        {"carCrash3", &Sounds::carCrash3},
        {"carLanding", &Sounds::carLanding},
        {"carLanding2", &Sounds::carLanding2},
    };
    // clip is a pointer to member, so sounds.*clip assigns that field of this object.
    for (const auto& [name, clip] : named)
        sounds.*clip = Tessel::AudioClip::LoadWav(folder / (std::string(name) + ".wav"));
    return sounds;
}

}  // namespace Game
