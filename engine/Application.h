#pragma once
// Facts about the running application and its device, as the engine was started with them.

#include <filesystem>
#include <string>

namespace Tessel {

class Application {
public:
    static const std::filesystem::path& persistentDataPath();
    static const std::filesystem::path& temporaryCachePath();
    static const std::filesystem::path& streamingAssetsPath();
    static const std::filesystem::path& dataPath();
    static bool isBatchMode();
    static bool isPlaying();
    static const std::string& identifier();    // the package name, "com.example.game"
    static const std::string& systemLocale();  // the device locale, "de-DE"
    static const std::string& productName();
    static const std::string& version();
    // Ends the run at the end of the current frame (OnApplicationQuit is delivered first).
    static void Quit();
};

class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static void SetResolution(int width, int height);  // the window tells the engine its size
};

}  // namespace Tessel
