#pragma once
// The conversion-value reporter: the one made at start-up registers itself as Instance(). It starts
// disabled and nothing on this platform enables it, so every notification it receives is ignored.
// The mid-core variant is chosen by the local parameter "ZK_MidCore". Main thread only.

#include <memory>
#include <string_view>

namespace ZK {

class ConversionReporter {
public:
    virtual ~ConversionReporter() = default;

    // Makes the reporter for this run and registers it as Instance().
    static ConversionReporter& Create(bool midCore);
    static ConversionReporter* Instance() { return instance_.get(); }
    static void ResetStaticState() { instance_.reset(); }  // see ZKSDK::ResetStaticState

    virtual bool IsMidCore() const { return false; }
    bool Enabled() const { return false; }

    // A subscription was bought; ignored, the reporter being disabled.
    void SubscriptionPurchased(std::string_view /*storeSpecificId*/) {}

private:
    static inline std::unique_ptr<ConversionReporter> instance_;
};

class MidCoreConversionReporter : public ConversionReporter {
public:
    bool IsMidCore() const override { return true; }
};

}  // namespace ZK
