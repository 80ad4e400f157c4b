#pragma once
// Scenes and the build list. A scene is built by a function that creates its content; loading a
// scene is carried out at the end of the frame: every object of the old scene is destroyed (with
// OnDisable and OnDestroy), then the new scene is built and its objects are awoken. Objects moved
// by DontDestroyOnLoad live in a scene of their own that is never unloaded.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel {

class GameObject;
class Scene;

using SceneBuilder = std::function<void(Scene&)>;

class Scene {
public:
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }  // -1 for the persistent scene
    bool isLoaded() const { return loaded_; }
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }

    // The active scene first, then the persistent one.
    static std::vector<Scene*> Loaded();

    Scene(std::string name, int buildIndex);
    ~Scene();

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    int buildIndex_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

class SceneManager {
public:
    static Scene& GetActiveScene();
    static int sceneCountInBuildSettings();
    // Deferred to the end of the frame. An index outside the build list is an error (logged).
    static void LoadScene(int buildIndex);
    static void LoadScene(std::string_view name);
};

}  // namespace Tessel
