#pragma once
// Device facts the SDK asks the native utility class for.

#include <string>
#include <string_view>

namespace ZK {

enum class Storefront { Default, AppGallery };

class AndroidUtils {
public:
    static constexpr std::string_view UtilsClass = "com.viz.ridurovarizazuzave.Utils";

    // True when the device counts as having no Google services: the native utility says so, or the
    // local parameter "FORCE_HMS" reads "true" in any case. Computed on the first call of a run and
    // cached; a failing native call counts as false and is logged as an error.
    static bool IsHmsOnly();
    // The system property `key` ("debug.purchase.zksdk"); empty when it is not set or cannot be read
    // (error logged).
    static std::string GetSystemProperty(std::string_view key);
    // AppGallery when the application identifier ends with ".huawei", Default otherwise.
    static Storefront GetCurrentStorefront();

    static void ResetStaticState();  // see ZKSDK::ResetStaticState

private:
    static inline int cachedHmsOnly_ = -1;  // -1 until computed, then 0 or 1
};

}  // namespace ZK
