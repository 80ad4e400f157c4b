#pragma once
// The framework's data-container service, as far as consent storage needs it: named containers
// of typed properties that initialise asynchronously and save asynchronously. This program has
// no implementation; a project that has one registers it with the Core. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/Event.h"

namespace Holmvane {

// One property of a container; its value as JSON.
class IDataProperty {
public:
    virtual ~IDataProperty() = default;
    virtual nlohmann::json Value() const = 0;
    virtual void SetValue(nlohmann::json value) = 0;
};

// A property read and written as T.
template <class T>
class DataProperty {
public:
    explicit DataProperty(std::shared_ptr<IDataProperty> property) : property_(std::move(property)) {}
    T Value() const { return property_->Value().template get<T>(); }
    void SetValue(const T& value) { property_->SetValue(nlohmann::json(value)); }

private:
    std::shared_ptr<IDataProperty> property_;
};

class IDataService {
public:
    virtual ~IDataService() = default;

    // Raised with the container's key when a container has finished initialising.
    Tessel::Event<std::string> ContainerInitializationSucceeded;

    virtual std::string DefaultLocalContainerKey() const = 0;
    virtual bool IsContainerInitialized(std::string_view containerKey) const = 0;
    // The property `key` of the container, created with `fallback` when missing.
    virtual std::shared_ptr<IDataProperty> GetJsonProperty(std::string_view key, nlohmann::json fallback,
                                                           std::string_view containerKey) = 0;
    // Saves the container and then calls `callback(containerKey, success)`.
    virtual void Save(std::string_view containerKey,
                      std::function<void(const std::string&, bool)> callback) = 0;

    template <class T>
    DataProperty<T> GetProperty(std::string_view key, const T& fallback, std::string_view containerKey) {
        return DataProperty<T>(GetJsonProperty(key, nlohmann::json(fallback), containerKey));
    }
};

}  // namespace Holmvane
