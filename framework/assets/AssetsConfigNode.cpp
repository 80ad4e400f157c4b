/*
 * Picks resources and their variants out of the configuration by identifier. Lookups are linear,
 * the first match wins and a miss throws std::invalid_argument. What callers get refers into the
 * configuration itself, so it is valid while that node lives and its vectors are unchanged.
 */
#include "framework/assets/AssetsConfigNode.h"

#include <algorithm>
#include <stdexcept>

namespace Holmvane::Assets {

const AssetsResourceVariant& AssetsResource::GetVariant(
    const std::vector<std::string>& defaultVariants) const {
    if (!HasVariants()) return defaultVariant;
    // The resource's own order decides, not the order of the defaults: with variants sd, hd and
    // defaults hd, sd the result is sd.
    for (const AssetsResourceVariant& variant : variants)
        if (std::ranges::find(defaultVariants, variant.identifier) != defaultVariants.end()) return variant;
    throw std::invalid_argument(
        "Resource with identifier \"" + identifier +
        "\" contains at least one variant. None from default variants were found. Use "
        "GetVariant with variantName instead.");
}

const AssetsResourceVariant& AssetsResource::GetVariant(std::string_view variantIdentifier) const {
    // A resource with variants is not searched for its default variant, so an empty identifier
    // then throws unless a listed variant has one.
    for (const AssetsResourceVariant* variant : GetVariants())
        if (variant->identifier == variantIdentifier) return *variant;
    throw std::invalid_argument("Variant with identifier \"" + std::string(variantIdentifier) +
                                "\" does not exist in \"" + identifier + "\" resource.");
}

std::vector<const AssetsResourceVariant*> AssetsResource::GetVariants() const {
    if (!HasVariants()) return {&defaultVariant};
    std::vector<const AssetsResourceVariant*> all;
    for (const AssetsResourceVariant& variant : variants) all.push_back(&variant);
    return all;
}

const AssetsResource& AssetsConfigNode::FindResource(std::string_view name) const {
    for (const AssetsResource& resource : resources)
        if (resource.identifier == name) return resource;
    throw std::invalid_argument("Could not find resource named \"" + std::string(name) +
                                "\" in Assets config.");
}

}  // namespace Holmvane::Assets
