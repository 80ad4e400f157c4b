/*
 * Builds and tears down the tree of objects: a parent's children_ or a scene's roots_ owns an
 * object, while parent_ and scene_ only refer. Create places the object, then attaches its
 * Transform; Attach links a component before the engine hears of it. The engine works out what a
 * change of activation means. Apart from Scene::Loaded, the scene calls at the end need a running
 * engine.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/EngineInternal.h"

namespace Tessel {

GameObject::GameObject(std::string name, Scene& scene) : name_(std::move(name)), scene_(&scene) {}

GameObject::~GameObject() {
    // Children go first, while this object's components still exist; then components go from last
    // to first, so the Transform, attached first, outlives the others.
    children_.clear();
    while (!components_.empty()) components_.pop_back();
}

GameObject& GameObject::Create(std::string name, Transform* parent) {
    Engine& engine = *Engine::Current();
    Scene& scene = parent ? parent->gameObject().scene() : detail::EngineInternal::SceneForNewObjects(engine);
    std::unique_ptr<GameObject> object(new GameObject(std::move(name), scene));
    GameObject& ref = *object;
    // The object gets its owner before its Transform, so the engine hears of a component whose
    // object already has its place in the tree. `ref` stays valid because only the pointer moves.
    if (parent) {
        ref.parent_ = &parent->gameObject();
        ref.parent_->children_.push_back(std::move(object));
    } else {
        scene.roots_.push_back(std::move(object));
    }
    ref.transform_ = &ref.AddComponent<Transform>();
    ref.transform_->transform_ = ref.transform_;  // attached before the object knew it
    return ref;
}

GameObject* GameObject::Find(std::string_view name) {
    std::function<GameObject*(GameObject&)> search = [&](GameObject& o) -> GameObject* {
        // An inactive object hides its whole subtree, so testing activeSelf_ on the way down from
        // a root equals activeInHierarchy().
        if (!o.activeSelf_) return nullptr;
        if (o.name_ == name) return &o;
        for (auto& child : o.children_)
            if (GameObject* found = search(*child)) return found;
        return nullptr;
    };
    for (Scene* scene : Scene::Loaded())
        for (auto& root : scene->Roots())
            if (GameObject* found = search(*root)) return found;
    return nullptr;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Under an inactive ancestor the flag is stored but the engine isn't told: with the parent
    // off, SetActive(true) makes activeSelf() true while activeInHierarchy() stays false.
    const bool parentActive = !parent_ || parent_->activeInHierarchy();
    activeSelf_ = active;
    if (parentActive && !IsDestroyPending())
        detail::EngineInternal::RefreshActivation(*Engine::Current(), *this);
}

void GameObject::Attach(std::unique_ptr<Component> component, const Component::FrameRuns& frameRuns) {
    component->gameObject_ = this;
    component->transform_ = transform_;
    component->frameRuns_ = &frameRuns;
    Component& ref = *component;
    components_.push_back(std::move(component));
    detail::EngineInternal::OnAttached(*Engine::Current(), ref);
}

// ---------------------------------------------------------------------------------------------

std::string Component::name() const {
    return gameObject_ ? gameObject_->name() : std::string();
}
bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_->activeInHierarchy();
}

void Component::HandleMessage(std::string method, std::function<void(const std::string&)> handler) {
    messageHandlers_.emplace_back(std::move(method), std::move(handler));
}

const std::function<void(const std::string&)>* Component::FindMessageHandler(std::string_view method) const {
    // With two handlers under one name, the one registered first wins.
    for (const auto& [name, handler] : messageHandlers_)
        if (name == method) return &handler;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
Scene::~Scene() = default;

std::vector<Scene*> Scene::Loaded() {
    Engine* engine = Engine::Current();
    // Without an engine the list is empty, so GameObject::Find answers null.
    return engine ? engine->LoadedScenes() : std::vector<Scene*>{};
}

Scene& SceneManager::GetActiveScene() {
    return Engine::Current()->ActiveScene();
}
int SceneManager::sceneCountInBuildSettings() {
    return Engine::Current()->SceneCount();
}
void SceneManager::LoadScene(int buildIndex) {
    Engine::Current()->LoadScene(buildIndex);
}
void SceneManager::LoadScene(std::string_view name) {
    Engine& engine = *Engine::Current();
    // Takes the lowest build index when names repeat; an unknown name is logged and no load is
    // requested.
    for (int i = 0; i < engine.SceneCount(); ++i) {
        if (engine.SceneName(i) == name) {
            engine.LoadScene(i);
            return;
        }
    }
    Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded: it is not in the build list");
}

}  // namespace Tessel
