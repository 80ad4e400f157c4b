/*
 * Keeps the text of the setting keys in one place, so that code reading or writing a setting
 * shares a constant instead of repeating a string.
 */
#pragma once
// The game's table of stored-setting key names (the value is the key in the key-value store). Only
// IsSoundEnabled is read and written by the game (SoundManager).

namespace Game {

// The strings, not the constants' names, identify a saved value. Renaming a constant leaves saved
// data reachable, but changing its string makes the game look under a new key, and a value saved
// under the old one is no longer found.
struct KeyValueKeys {
    static constexpr const char* TutorialHoldToJump = "TutorialHoldToJump";
    static constexpr const char* TutorialHoldToBoost = "TutorialHoldToBoost";
    static constexpr const char* SwipeToEject = "SwipeToEject";
    static constexpr const char* SwipeToEjectWasTwoTimesMissed = "SwipeToEjectWasTwoTimesMissed";
    static constexpr const char* SwipeTreeTimes = "SwipeTreeTimes";
    static constexpr const char* HighestUnlockedLevel = "HighestUnlockedLevel";
    static constexpr const char* BestScore = "BestScore";
    static constexpr const char* IsFirstLaunch = "IsFirstLaunch";
    // The sound button reads this as an integer with a default of 1 and takes anything above 0 as
    // on, so a store without the key starts with the sound on.
    static constexpr const char* IsSoundEnabled = "IsSoundEnabled";
    static constexpr const char* EasyJetUpgradesEndLvl = "EasyJetUpgradesEndLvl";
    static constexpr const char* IsBuyUpgradesTutorialCompleted = "IsBuyUpgradesTutorialCompleted";
    static constexpr const char* LastInteractionTime = "LastInteractionTime";
    static constexpr const char* LastInterstitialTime = "LastInterstitialTime";
    static constexpr const char* AreBonusCoinsForWaitAvailable = "AreBonusCoinsForWaitAvailable";
    static constexpr const char* WasFirstNotificationSend = "WasFirstNotificationSend";
    static constexpr const char* CurrentCarIndex = "CurrentCarIndex";
    static constexpr const char* LastUnlockedCar = "LastUnlockedCar";
    static constexpr const char* TimeOfLastCarUnlocking = "TimeOfLastCarUnlocking";
    // The spelling is part of the key, so keep the string as it is even if the constant is
    // renamed.
    static constexpr const char* TimeOfOlderThenLastCarUnlocking = "TimeOfOlderThenLastCarUnlocking";
    static constexpr const char* WasCarPopupShown = "WasCarPopupShown";
    static constexpr const char* CurrentDummyIndex = "CurrentDummyIndex";
    static constexpr const char* LastUnlockedDummy = "LastUnlockedDummy";
    static constexpr const char* CurrentAmountOfKeys = "CurrentAmountOfKeys";
    // The one entry whose string differs from its constant: look for LastUsedName when inspecting
    // the store.
    static constexpr const char* LastEnemyName = "LastUsedName";
    static constexpr const char* ItemIsUnlocked = "ItemIsUnlocked";
    static constexpr const char* ItemIsActive = "ItemIsActive";
    static constexpr const char* ItemIsReadyToTry = "ItemIsReadyToTry";
    static constexpr const char* PlayerCarId = "PlayerCarId";
    static constexpr const char* EnemyCarId = "EnemyCarId";
    static constexpr const char* CurrentEnemyCarIndex = "CurrentEnemyCarIndex";
    static constexpr const char* LastEnemyCarIndex = "LastEnemyCarIndex";
    static constexpr const char* LastPlayerUpgradeValues = "LastPlayerUpgradeValues";
};

}  // namespace Game
