#pragma once
// Pluggable framework classes (consent views and stores, logger outputs, cross-promotion sources,
// targets and filters) created by their full dotted type name ("Holmvane.Privacy.Data.X") or found
// as the implementations of an interface. Every class has a constructor without arguments.
//
// Registration is explicit: each module exports a `RegisterTypes(TypeRegistry&)` function that the
// application (or a test) calls. Nothing relies on static registrar objects, which a static-library
// link silently drops when no other symbol of their object file is used. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace Holmvane {

// One registered class: its names and a factory per interface it was registered under.
class RegisteredType {
public:
    const std::string& FullName() const { return fullName_; }
    // The part after the last dot ("KeyValueConsentStatusData").
    std::string_view SimpleName() const;

    template <class Interface>
    bool Implements() const {
        return factories_.contains(std::type_index(typeid(Interface)));
    }
    // A new instance as `Interface`; null when the class was not registered under it.
    template <class Interface>
    std::unique_ptr<Interface> CreateInstance() const {
        auto it = factories_.find(std::type_index(typeid(Interface)));
        if (it == factories_.end()) return nullptr;
        return std::unique_ptr<Interface>(static_cast<Interface*>(it->second()));
    }

private:
    friend class TypeRegistry;
    std::string fullName_;
    // Each factory answers a new object already converted to the interface of its key.
    std::map<std::type_index, std::function<void*()>> factories_;
};

class TypeRegistry {
public:
    // Registers `T` under `fullName`, creatable as itself and as each of `Interfaces`.
    // `formerNames` are earlier names of the class that resolve to it. Registering the same name
    // again replaces the entry (modules may be registered more than once).
    template <class T, class... Interfaces>
    void Register(std::string fullName, std::vector<std::string> formerNames = {}) {
        static_assert(std::is_default_constructible_v<T>,
                      "registered types need a constructor without arguments");
        static_assert((std::is_base_of_v<Interfaces, T> && ...), "T must implement every interface");
        static_assert((std::has_virtual_destructor_v<Interfaces> && ...),
                      "interfaces need a virtual destructor");
        RegisteredType type;
        type.fullName_ = std::move(fullName);
        type.factories_[std::type_index(typeid(T))] = [] { return static_cast<void*>(new T()); };
        (AddFactory<T, Interfaces>(type), ...);
        Add(std::move(type), std::move(formerNames));
    }

    // The class registered under `name` or under one of its earlier names; null when unknown.
    const RegisteredType* Find(std::string_view name) const;

    // A new instance of the class named `name`, as `Interface`; null when the name is unknown or
    // the class was not registered under `Interface`.
    template <class Interface>
    std::unique_ptr<Interface> CreateInstance(std::string_view name) const {
        const RegisteredType* type = Find(name);
        return type ? type->CreateInstance<Interface>() : nullptr;
    }

    // The classes registered under `Interface`, ordered by full name (independent of the order in
    // which modules registered them).
    template <class Interface>
    std::vector<const RegisteredType*> ImplementationsOf() const {
        std::vector<const RegisteredType*> found;
        for (const auto& [name, type] : types_)
            if (type.template Implements<Interface>()) found.push_back(&type);
        return found;
    }

private:
    template <class T, class Interface>
    static void AddFactory(RegisteredType& type) {
        type.factories_[std::type_index(typeid(Interface))] = [] {
            return static_cast<void*>(static_cast<Interface*>(new T()));
        };
    }
    void Add(RegisteredType type, std::vector<std::string> formerNames);

    std::map<std::string, RegisteredType, std::less<>> types_;     // by full name
    std::map<std::string, std::string, std::less<>> formerNames_;  // earlier name -> full name
};

}  // namespace Holmvane
