/*
 * Gives each parameter name one compile-time constant, so readers share a single spelling. The
 * quoted text is what a lookup uses: renaming a constant affects only code, while changing its
 * text makes readers look for another key. A remote lookup of an unknown key gives empty text and
 * no error, so a misspelling here looks like a parameter that was never set.
 */
#pragma once
// The keys of the SDK's parameters, in the local configuration and in the remote parameters. Each
// reader states whether it reads the local value only, the remote value only, or through
// ZKSDK::GetParameter (remote first, then local).

#include <string_view>

namespace ZK::ParameterKeys {

// The prefixes and letter case follow no single pattern, so the text cannot be derived from the
// constant's name: compare "ZK_MidCore", "ZKSDK_SHOW_IDFA_POPUP" and "ads_mediation".
inline constexpr std::string_view MidCore = "ZK_MidCore";
inline constexpr std::string_view SubscriptionTracking = "ZK_SUB_TRACKING";
inline constexpr std::string_view ShowIdfaPopup = "ZKSDK_SHOW_IDFA_POPUP";
inline constexpr std::string_view AdsMediation = "ads_mediation";
// A key of its own, separate from "Facebook_appId" and "AppsFlyer_appId" below.
inline constexpr std::string_view AppId = "appId";
inline constexpr std::string_view InitializeAfterRemoteConfig = "initialize_after_remote_config";
inline constexpr std::string_view DelayForRemoteConfig = "delay_for_remote_config";
inline constexpr std::string_view WaitForDeeplink = "wait_for_deeplink";
inline constexpr std::string_view DeeplinkWaitTime = "deeplink_wait_time";
inline constexpr std::string_view DeeplinkWaitTimeAlternative =
    "deepling_wait_time";  // older spelling, still read
inline constexpr std::string_view ManualInterstitialCaching = "manual_interstitial_caching";
inline constexpr std::string_view MoPubRewarded = "MoPub_rewarded";
inline constexpr std::string_view MoPubInterstitial = "MoPub_interstitial";
inline constexpr std::string_view MoPubBanner = "MoPub_banner";
inline constexpr std::string_view IronSourceId = "IronSource_id";
inline constexpr std::string_view FacebookAppId = "Facebook_appId";
inline constexpr std::string_view AppsFlyerAppId = "AppsFlyer_appId";
inline constexpr std::string_view AppsFlyerDevKey = "AppsFlyer_devKey";
inline constexpr std::string_view GooglePublicKey = "Google_PublicKey";
inline constexpr std::string_view ForceHms = "FORCE_HMS";
// The text differs from the constant's name here, so search for both when tracing its use.
inline constexpr std::string_view MediationLogLevel = "MP_LOG_LEVEL";
inline constexpr std::string_view QuayInterstitialInterval = "QuayInterstitialInterval";
inline constexpr std::string_view QuayRewardedInterval = "QuayRewardedInterval";
inline constexpr std::string_view QuayBannerInterval = "QuayBannerInterval";
inline constexpr std::string_view BannerRefreshTime = "BannerRefreshTime";
inline constexpr std::string_view DisableSendingImpressionDataIS = "ZKSDK_DISABLE_SENDING_IMPRESSION_DATA_IS";
inline constexpr std::string_view HuaweiAdsInterstitialId = "HUAWEI_ADS_INTERSTITIAL_ID";
inline constexpr std::string_view HuaweiAdsVideoId = "HUAWEI_ADS_VIDEO_ID";
inline constexpr std::string_view HuaweiAdsBannerId = "HUAWEI_ADS_BANNER_ID";
inline constexpr std::string_view HuaweiAdsTestMode = "HUAWEI_ADS_TEST_MODE";

}  // namespace ZK::ParameterKeys
