#pragma once
// The in-app purchase plug-in of another firm, as the SDK sees it: the purchase notification (a
// product with its definition, price metadata, receipt and transaction id) and the store extension
// that answers whether a product is already owned. Main thread only.
//
// A receipt is JSON text: {"Store":"GooglePlay","TransactionID":"...","Payload":"<text>"}, where the
// payload is itself JSON text {"json":"<purchase data>","signature":"<signature>"}.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace Platform {

enum class ProductType { Consumable, NonConsumable, Subscription };

struct ProductDefinition {
    std::string id;
    std::string storeSpecificId;
    ProductType type = ProductType::Consumable;
};

struct ProductMetadata {
    double localizedPrice = 0;    // in the currency's units, 4.99
    std::string isoCurrencyCode;  // "EUR"
};

struct Product {
    ProductDefinition definition;
    ProductMetadata metadata;
    std::string receipt;
    std::string transactionID;
};

struct PurchaseEventArgs {
    Product purchasedProduct;
};

// The platform store's extension the SDK asks before tracking a purchase.
class StoreExtensions {
public:
    virtual ~StoreExtensions() = default;
    virtual bool IsOwned(const std::string& productId) const = 0;
};

// The desktop store: makes purchase notifications with a receipt of the published form and keeps
// the non-consumable and subscription products bought in a JSON file (an array of product ids), so
// that "owned" survives a restart. A file that cannot be read counts as nothing owned (warning).
class DesktopStore : public StoreExtensions {
public:
    explicit DesktopStore(std::filesystem::path ownedFile);

    // Buys one product: a new transaction id, the receipt, and the product recorded as owned unless
    // it is consumable. A file that cannot be written is logged as an error.
    PurchaseEventArgs Buy(const ProductDefinition& definition, const ProductMetadata& metadata);
    bool IsOwned(const std::string& productId) const override;

private:
    std::filesystem::path ownedFile_;
    std::set<std::string> owned_;
    int transactions_ = 0;
};

// Test double: answers from `owned` and records each question.
class RecordingStoreExtensions : public StoreExtensions {
public:
    std::set<std::string> owned;
    bool IsOwned(const std::string& productId) const override {
        asked_.push_back(productId);
        return owned.contains(productId);
    }
    const std::vector<std::string>& Asked() const { return asked_; }

private:
    mutable std::vector<std::string> asked_;
};

// The receipt JSON text for a purchase, in the form described above.
std::string MakeReceipt(const std::string& transactionId, const std::string& purchaseData,
                        const std::string& signature);

}  // namespace Platform
