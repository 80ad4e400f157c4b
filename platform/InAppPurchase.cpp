/*
 * Imitates a store on the desktop: it makes up purchases with receipts and remembers what is
 * owned. The constructor fills the owned set from a file, Buy adds to it and rewrites the file,
 * and IsOwned answers from memory alone.
 */
#include "platform/InAppPurchase.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/DebugLog.h"

namespace Platform {

std::string MakeReceipt(const std::string& transactionId, const std::string& purchaseData,
                        const std::string& signature) {
    // The payload is dumped to text before it goes into the receipt, so a reader has to parse
    // twice, and a third time for the purchase data, which is text as well.
    const nlohmann::json payload = {{"json", purchaseData}, {"signature", signature}};
    return nlohmann::json{
        {"Store", "GooglePlay"}, {"TransactionID", transactionId}, {"Payload", payload.dump()}}
        .dump();
}

DesktopStore::DesktopStore(std::filesystem::path ownedFile) : ownedFile_(std::move(ownedFile)) {
    std::ifstream in(ownedFile_);
    // A file that cannot be opened, as on a first run, means nothing is owned and gives no
    // warning.
    if (!in) return;
    const auto parsed = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_array()) {
        Tessel::Debug::LogWarning("desktop store: " + ownedFile_.string() +
                                  " is not a JSON array of product ids; nothing counts as owned");
        return;
    }
    for (const auto& id : parsed)
        if (id.is_string()) owned_.insert(id.get<std::string>());
}

PurchaseEventArgs DesktopStore::Buy(const ProductDefinition& definition, const ProductMetadata& metadata) {
    // The counter is shared by all products: buying "gold" and then "gems" gives "desktop.gold.1"
    // and "desktop.gems.2".
    const std::string transaction =
        "desktop." + definition.storeSpecificId + "." + std::to_string(++transactions_);
    const std::string purchaseData = nlohmann::json{
        {"orderId", transaction},
        {"productId", definition.storeSpecificId},
        {"purchaseState", 0}}.dump();
    PurchaseEventArgs purchase{
        Product{definition, metadata,
                MakeReceipt(transaction, purchaseData, "desktop-signature-" + transaction), transaction}};
    // insert reports true just for a new id, so buying an owned product again still returns a
    // purchase but leaves the file alone. Consumables never reach the insert.
    if (definition.type != ProductType::Consumable && owned_.insert(definition.id).second) {
        std::error_code ignored;  // a folder that cannot be made shows as the write error below
        std::filesystem::create_directories(ownedFile_.parent_path(), ignored);
        std::ofstream out(ownedFile_, std::ios::trunc);
        out << nlohmann::json(owned_).dump() << '\n';
        if (!out) Tessel::Debug::LogError("desktop store: could not write " + ownedFile_.string());
    }
    Tessel::Debug::Log("desktop store: bought " + definition.id + " (" + transaction + ")");
    return purchase;
}

bool DesktopStore::IsOwned(const std::string& productId) const {
    return owned_.contains(productId);
}

}  // namespace Platform
