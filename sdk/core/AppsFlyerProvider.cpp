#include "sdk/core/AppsFlyerProvider.h"

#include "engine/DebugLog.h"
#include "sdk/core/AndroidUtils.h"

namespace ZK {

void AppsFlyerProvider::Initialize(const std::string& appId, const std::string& devKey) {
    Tessel::Debug::Log("START APPS FLYER INITIALIZE ");
    Tessel::Debug::Log("AppsFlyerProvider: app id " + appId + (devKey.empty() ? ", no developer key" : ""));
    StartCoroutine(ConversionTimeout());
    Tessel::Debug::Log("END APPS FLYER INITIALIZE ");
}

Tessel::Routine AppsFlyerProvider::ConversionTimeout() {
    co_await Tessel::WaitForSecondsRealtime{ConversionTimeoutSeconds};
    if (!hasConversionData_) OnConversionDataFail("timeout");
}

void AppsFlyerProvider::OnConversionDataSuccess(const std::string& conversionData) {
    Tessel::Debug::Log("AppsFlyerProvider: conversion data " + conversionData);
    EndConversionWait();
}

void AppsFlyerProvider::OnConversionDataFail(const std::string& error) {
    Tessel::Debug::Log("AppsFlyerProvider: no conversion data (" + error + ")");
    EndConversionWait();
}

void AppsFlyerProvider::EndConversionWait() {
    hasConversionData_ = true;
    ReceivedConversionData();
}

void AppsFlyerProvider::TrackAndVerifyPurchase(const Platform::PurchaseEventArgs& purchase) {
    if (AndroidUtils::GetSystemProperty(DebugPurchaseProperty) == "enabled") return;  // a test device
    Tessel::Debug::LogWarning("AppsFlyerProvider: no attribution plug-in in this build; purchase " +
                              purchase.purchasedProduct.transactionID + " of " +
                              purchase.purchasedProduct.definition.id + " is not validated");
}

}  // namespace ZK
