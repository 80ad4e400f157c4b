// Shows one full-screen ad and a banner in a real window, drawn by the ad overlay, until the player
// closes the full-screen ad; prints every answer of the stand-ins as it arrives:
//   tossline_ad_preview --ad house --host-page page.html --creative ad.png --banner banner.png
//   tossline_ad_preview --ad mediation
// "house" shows a cross-promotion interstitial and banner through the web-view stand-ins, as the
// presenters call them; "mediation" the mediation simulator's interstitial and banner. Once both
// are on screen it prints where the close button, the creative and the banner lie (window
// coordinates, origin top left) and writes --screenshot. Exits 0 when the player closed the ad, 1
// when --seconds ran out first.

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/render/Renderer.h"
#include "engine/render/WindowInput.h"
#include "platform/AdOverlay.h"
#include "platform/MediationPluginStandIn.h"
#include "platform/WebViewStandIns.h"
#include "platform/bridge/AndroidJava.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace {

bool closed = false;

// Prints each message of the stand-ins to one receiver object; the close of the full-screen ad ends
// the run.
class PrintingReceiver : public Tessel::Component {
public:
    PrintingReceiver(std::string object, std::vector<std::string> methods)
        : object_(std::move(object)), methods_(std::move(methods)) {}
    void Awake() override {
        for (const std::string& method : methods_)
            HandleMessage(method, [this, method](const std::string& text) {
                std::cout << object_ << " " << method << " " << text << std::endl;
                if (method == "OnAdHidden" || method == "InterstitialDismissed") closed = true;
                if (closed || method == "OnAdFailedToShow") Tessel::Engine::Current()->RequestQuit();
                // The simulator's ad is shown once it has loaded, as the adapter does.
                if (method == "InterstitialLoaded")
                    Platform::AndroidJavaClass(Platform::MediationPluginStandIn::JavaClassName)
                        .CallStatic("showInterstitial", "preview-interstitial");
            });
    }

private:
    std::string object_;
    std::vector<std::string> methods_;
};

// Once the full-screen ad and the banner are up: their places, and the screenshot; the close
// button's place once it shows (after a countdown that holds it back).
class ShownReporter : public Tessel::Component {
public:
    ShownReporter(Platform::AdOverlay& overlay, Tessel::Renderer& renderer, std::string screenshot)
        : overlay_(overlay), renderer_(renderer), screenshot_(std::move(screenshot)) {}
    void LateUpdate() override {
        if (!overlay_->FullScreenShown() || !overlay_->BannerShown()) return;
        if (!reported_) {
            reported_ = true;
            Print("creative", overlay_->CreativeRect());
            Print("banner", overlay_->BannerRect());
            if (!screenshot_.empty() && !renderer_.Capture().SavePng(screenshot_))
                std::cerr << "tossline_ad_preview: cannot write " << screenshot_ << '\n';
        }
        if (!closeReported_ && overlay_->CloseButtonShown()) {
            closeReported_ = true;
            Print("close button", overlay_->CloseButtonRect());
        }
    }

private:
    void Print(const char* what, Tessel::Rect rect) const {
        const int height = renderer_.window().height();
        const float scale = renderer_.window().pixelsPerPoint();
        std::cout << what << " at " << static_cast<int>(rect.center().x / scale) << " "
                  << static_cast<int>((height - rect.center().y) / scale) << std::endl;
    }

    Tessel::Ref<Platform::AdOverlay> overlay_;
    Tessel::Renderer& renderer_;
    std::string screenshot_;
    bool reported_ = false, closeReported_ = false;
};

std::string Content(const std::string& creative) {
    return nlohmann::json{{"$asset_path_0$", creative}}.dump();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Shows a full-screen ad and a banner over an empty scene until the player closes the ad."};
    std::string ad = "house", hostPage, creative, banner, screenshot;
    int width = 540, height = 960;
    double seconds = 60;
    cli.add_option("--ad", ad, "house (the web views) or mediation (the mediation simulator)")
        ->check(CLI::IsMember({"house", "mediation"}));
    cli.add_option("--host-page", hostPage, "House ads: the host page");
    cli.add_option("--creative", creative, "House ads: the full-screen creative");
    cli.add_option("--banner", banner, "House ads: the banner creative");
    cli.add_option("--screenshot", screenshot, "PNG file of the first frame with both ads up");
    cli.add_option("--width", width)->check(CLI::PositiveNumber);
    cli.add_option("--height", height)->check(CLI::PositiveNumber);
    cli.add_option("--seconds", seconds, "Give up after this long")->check(CLI::PositiveNumber);
    CLI11_PARSE(cli, argc, argv);
    if (ad == "house" && (hostPage.empty() || creative.empty() || banner.empty())) {
        std::cerr << "tossline_ad_preview: --ad house needs --host-page, --creative and --banner\n";
        return 2;
    }

    try {
        Tessel::EngineOptions options;
        options.persistentDataPath = std::filesystem::temp_directory_path() / "tossline-ad-preview";
        options.batchMode = false;
        options.screenWidth = width;
        options.screenHeight = height;
        Tessel::Engine engine(options);
        auto window =
            std::make_shared<Tessel::Window>(Tessel::WindowOptions{"Tossline ad preview", width, height});
        auto& renderer = engine.AddSystem<Tessel::Renderer>(window);
        engine.SetInputSource(std::make_shared<Tessel::WindowInput>(window, engine));
        engine.AddScene("Preview", [](Tessel::Scene&) {});
        engine.LoadScene(0);

        Platform::AdOverlay& overlay = Platform::AdOverlay::Create(engine);
        auto views = std::make_shared<Platform::WebViewStandIns>();
        for (auto& impl : views->Classes()) Platform::JavaClassRegistry::Register(std::move(impl));
        views->SetOverlay(overlay);
        Platform::MediationUnitSettings unit;
        unit.loadDelaySeconds = 0.2;
        Platform::MediationPluginSettings mediationSettings;
        mediationSettings.unitDefaults = unit;
        auto mediation = std::make_shared<Platform::MediationPluginStandIn>(mediationSettings);
        Platform::JavaClassRegistry::Register(mediation);
        mediation->SetOverlay(overlay);

        auto& receivers = Tessel::GameObject::Create("Receivers");
        receivers.AddComponent<ShownReporter>(overlay, renderer, screenshot);
        Tessel::GameObject::Create(Platform::WebViewStandIns::BannerReceiverName)
            .AddComponent<PrintingReceiver>(
                Platform::WebViewStandIns::BannerReceiverName,
                std::vector<std::string>{"OnBannerShown", "OnBannerFailedToShow", "OnBannerClicked"});
        Tessel::GameObject::Create(Platform::WebViewStandIns::InterstitialReceiverName)
            .AddComponent<PrintingReceiver>(
                Platform::WebViewStandIns::InterstitialReceiverName,
                std::vector<std::string>{"OnAdShown", "OnAdFailedToShow", "OnAdClicked", "OnAdHidden"});
        Tessel::GameObject::Create(Platform::MediationPluginStandIn::ReceiverObjectName)
            .AddComponent<PrintingReceiver>(
                Platform::MediationPluginStandIn::ReceiverObjectName,
                std::vector<std::string>{"InterstitialLoaded", "InterstitialShown", "InterstitialClicked",
                                         "InterstitialDismissed", "BannerLoaded", "BannerClicked",
                                         "ImpressionTracked"});

        if (ad == "house") {
            Platform::AndroidJavaClass(Platform::WebViewStandIns::BannerClassName)
                .CallStatic("ShowBanner", "preview-banner", hostPage, Content(banner));
            Platform::AndroidJavaClass(Platform::WebViewStandIns::InterstitialClassName)
                .CallStatic("ShowInterstitial", "preview-interstitial", hostPage, Content(creative));
        } else {
            const Platform::AndroidJavaClass plugin(Platform::MediationPluginStandIn::JavaClassName);
            plugin.CallStatic("requestBanner", "preview-banner", std::int32_t{1}, 320.0f, 50.0f, "", "");
            plugin.CallStatic("requestInterstitial", "preview-interstitial", "", "");
        }

        Tessel::Engine::RunLimits limits;
        limits.seconds = seconds;
        engine.Run(limits);
        std::cout << "journal:\n";
        for (const auto& line : ad == "house" ? views->Journal() : mediation->Journal())
            std::cout << "  " << line << '\n';
        return closed ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "tossline_ad_preview: " << error.what() << '\n';
        return 1;
    }
}
