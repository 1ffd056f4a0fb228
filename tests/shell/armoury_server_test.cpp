// The store against the real service: the offer, a purchase, and a buy that the balance
// does not reach. StorePeer.* run with TIDEWOLD_SERVER set (apps/CMakeLists.txt).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "online/http_client.h"
#include "platform/headless/headless_platform.h"
#include "shell/app.h"
#include "shell/ui_armoury.h"
#include "shell/ui_match_emotes.h"
#include "support/service_process.h"

namespace twd {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class StorePeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::ServiceProcess::Path()) GTEST_SKIP() << "TIDEWOLD_SERVER is not set";
        dir_ = fs::temp_directory_path() / ("twd-store-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // New accounts start with 300 coins; the offer uses the game's own art.
        const Json settings = Json::parse(R"({"starting_coins": 300, "store_items": [
            {"id": 11, "type": "castle", "name": "marble", "price": 200},
            {"id": 12, "type": "emote", "name": "1", "price": 100, "promo": "sale"},
            {"id": 13, "type": "medal", "name": "anchor", "price": 500}]})");
        std::string error;
        ASSERT_TRUE(service_.Start(dir_, settings, &error)) << error;
        url_ = service_.url;

        platform_ = std::make_unique<HeadlessPlatform>(Prefs((dir_ / "prefs.json").string()));
        app_ = std::make_unique<App>(*platform_);
        ASSERT_TRUE(app_->Startup(&error)) << error;
        app_->service->CookieFileSet("");
        app_->service->AddressSet(url_);
        app_->FirstFrame();
    }
    void TearDown() override {
        app_.reset();
        service_.Stop();
        fs::remove_all(dir_);
    }
    // Frames until the condition holds (or about ten seconds pass).
    template <class F>
    bool Until(F&& _done) {
        for (int i = 0; i < 2000 && !_done(); ++i) {
            platform_->BeginFrame();
            app_->Update();
            platform_->EndFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return _done();
    }
    std::string OverlayCode() const {
        Node* text = app_->ui.Page("overlay")->Find("Text");
        return app_->ui.overlay_active() && text ? text->text.code : std::string();
    }
    // Opens an account through the service's local sign-in, as the sign-in dialogue would.
    void SignIn() {
        HttpResult r;
        app_->service->http().PostForm(
            url_ + "/auth-local",
            {{"username", "armoury_ada"}, {"password", "a long password"}, {"create", "1"}},
            [&](const HttpResult& _r) { r = _r; });
        ASSERT_TRUE(Until([&] { return r.status != 0 || !r.error.empty(); }));
        ASSERT_EQ(r.status, 201) << r.body;
        APIResponse reply;
        ASSERT_TRUE(ReadApi(r.body, reply));
        platform_->prefs().SetInt("user_id", static_cast<int>(reply.user.id));
        app_->service->CoinsSet(static_cast<int>(reply.user.coins));
    }
    UIArmoury& armoury() { return *app_->ui.armoury; }

    fs::path dir_;
    test::ServiceProcess service_;
    std::string url_;
    std::unique_ptr<HeadlessPlatform> platform_;
    std::unique_ptr<App> app_;
};

TEST_F(StorePeer, TheOfferShowsAndABuyMakesTheItemOwned) {
    SignIn();
    EXPECT_EQ(app_->service->CoinsGet(), 300);
    // StoreFetch's own status check belongs to the service client; the offer's request:
    armoury().StoreRequest();
    ASSERT_TRUE(Until([&] { return !armoury().shop_loading; }));
    EXPECT_EQ(armoury().shop_error, "");
    ASSERT_GE(armoury().shop_slots.size(), 3u);
    EXPECT_TRUE(armoury().shop_slots[2].filled);
    EXPECT_FALSE(armoury().shop_slots[3].filled);
    EXPECT_EQ(armoury().shop_slots[1].item.type_code(), "emote-1");
    Node* page = app_->ui.Page("armoury");
    EXPECT_EQ(page->FindDeep("StoreItem0")->Find("Picture")->sprite.name, "marble-castle");
    EXPECT_EQ(page->FindDeep("Update Text")->text.code.rfind("store_update", 0), 0u);

    // The marble castle: asked, then bought.
    armoury().StoreSelect(armoury().shop_slots[0].node);
    armoury().StoreBuyCheck(nullptr);
    ASSERT_TRUE(Until([&] { return app_->ui.overlay_active(); }));
    EXPECT_EQ(app_->ui.overlay_tag, UIArmoury::kTag);
    EXPECT_EQ(OverlayCode().rfind("confirm_buy", 0), 0u) << OverlayCode();
    app_->ui.OverlayConfirmHide();
    armoury().StoreBuyRequest();  // what StoreBuy sends once the service's checks pass
    ASSERT_TRUE(Until([&] { return OverlayCode() == "buy_success"; })) << OverlayCode();
    EXPECT_TRUE(armoury().Owned("castle-marble"));
    EXPECT_EQ(platform_->prefs().GetString("items"), "castle-marble");
    EXPECT_EQ(app_->service->CoinsGet(), 100);
    EXPECT_TRUE(armoury().shop_slots[0].owned);
    EXPECT_EQ(page->FindDeep("button-shopitem")->Find("Label")->text.code, "browse");
    // The bought style joins the castle library.
    armoury().LibraryPage("castle", 0);
    EXPECT_NE(std::find(armoury().library.begin(), armoury().library.end(), "marble-castle"),
              armoury().library.end());

    // The emote pack on sale costs exactly what is left; its emotes lead the emote menu.
    app_->ui.OverlayConfirmHide();
    armoury().StoreSelect(armoury().shop_slots[1].node);
    EXPECT_EQ(app_->ui.emote_menu->emotes.previews().size(), 4u);
    armoury().StoreBuyRequest();
    ASSERT_TRUE(Until([&] { return OverlayCode() == "buy_success"; })) << OverlayCode();
    EXPECT_EQ(app_->ui.emote_menu->EmoteList().front(), "face-angry");
    EXPECT_EQ(app_->service->CoinsGet(), 0);

    // The anchor (500) is out of reach: nothing is asked and the service sells nothing.
    app_->ui.OverlayConfirmHide();
    armoury().StoreSelect(armoury().shop_slots[2].node);
    armoury().StoreBuyCheck(nullptr);
    Until([] { return false; });
    EXPECT_FALSE(app_->ui.overlay_active());
    HttpResult items;
    app_->service->http().Get(url_ + "/user/items", [&](const HttpResult& _r) { items = _r; });
    ASSERT_TRUE(Until([&] { return items.status != 0; }));
    EXPECT_EQ(Json::parse(items.body)["items_csv"], "castle-marble,emote-1") << items.body;
}

TEST_F(StorePeer, ARefusedBuySaysWhy) {
    SignIn();
    armoury().StoreRequest();
    ASSERT_TRUE(Until([&] { return !armoury().shop_loading; }));
    // The service refuses what the balance cannot pay (the game's own check aside).
    armoury().StoreSelect(armoury().shop_slots[2].node);
    armoury().StoreBuyRequest();
    ASSERT_TRUE(Until([&] { return !OverlayCode().empty(); }));
    EXPECT_EQ(OverlayCode(), "error_store_buy: (Not enough coins.)");
    EXPECT_FALSE(armoury().Owned("medal-anchor"));
}

}  // namespace
}  // namespace twd
