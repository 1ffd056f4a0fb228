// The armoury's loadout rules, the store's buy check, and the emotes of a match.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "online/http_client.h"
#include "platform/headless/headless_platform.h"
#include "platform/log.h"
#include "shell/app.h"
#include "shell/loadout.h"
#include "shell/ui_armoury.h"
#include "shell/ui_match_emotes.h"

namespace twd {
namespace {

namespace fs = std::filesystem;

// Runs the armoury and emote menu inside a started App whose service address has no listener, so
// replies are either built by hand and passed in, or fail. Captured log lines land in log. As in
// any gtest fixture, each test gets a new object.
struct ArmouryFixture : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("tidewold-armoury-" + std::to_string(::getpid()));
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<App> app;
    std::vector<std::string> log;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        platform = std::make_unique<HeadlessPlatform>(Prefs((dir / "prefs.json").string()));
        app = std::make_unique<App>(*platform);
        // Nothing listens on port 1: the service is not there.
        app->service->AddressSet("http://127.0.0.1:1");
        std::string error;
        ASSERT_TRUE(app->Startup(&error)) << error;
        app->FirstFrame();
        // Capturing begins after start-up, so log holds only what the test itself causes.
        Log::SetDebugLog(true);
        Log::SetAppSink([this](std::string_view _line) { log.emplace_back(_line); });
    }
    void TearDown() override {
        // The sink captures this, so it is removed first, before the App is torn down and the
        // fixture's log goes away.
        Log::SetAppSink(nullptr);
        Log::SetDebugLog(false);
        app.reset();
        fs::remove_all(dir);
    }
    void Frames(int _n) {
        for (int i = 0; i < _n; ++i) {
            platform->BeginFrame();
            app->Update();
            platform->EndFrame();
        }
    }
    UIArmoury& armoury() { return *app->ui.armoury; }
    UIMatch& menu() { return *app->ui.emote_menu; }
    Prefs& prefs() { return platform->prefs(); }
    // Gives the sprite name in a slot's node on the armoury page. "" means that the page, slot or
    // picture was not found, which differs from "empty", the sprite of a medal slot with nothing
    // in it.
    std::string SlotPicture(const std::string& _slot) {
        Node* page = app->ui.Page("armoury");
        Node* slot = page ? page->FindDeep("loadout-" + _slot) : nullptr;
        return slot && slot->Find("Picture") ? slot->Find("Picture")->sprite.name : "";
    }
    // Matches any part of a line, so callers can leave out the prefix that the log puts in front.
    bool Logged(const std::string& _part) const {
        for (const std::string& l : log)
            if (l.find(_part) != std::string::npos) return true;
        return false;
    }
};

// Castle slots store the bare style: "emerald-hut" in slot hut becomes "emerald". Medal slots
// store the full name, such as "letter-a". Choosing the default, or something that does not fit
// the slot, removes the key, and LoadoutGet then answers "classic" for a castle slot and "" for a
// medal slot.
TEST_F(ArmouryFixture, SettingASlotStoresOnlyWhatIsNotTheDefault) {
    struct Case {
        const char* slot;
        const char* name;
        const char* stored;  // "" = no key
        const char* reads;
        const char* shows;
    } cases[] = {
        {"fortress", "", "", "classic", "classic-fortress"},
        {"hut", "classic-hut", "", "classic", "classic-hut"},
        {"hut", "emerald-hut", "emerald", "emerald", "emerald-hut"},
        {"medal2", "letter-a", "letter-a", "letter-a", "letter-a"},
        {"medal3", "empty", "", "", "empty"},
        {"medal1", "tide", "tide", "tide", "tide"},
        // A flag is not a medal: the medal art has no "tide".
        {"medal4", "tide", "", "", "empty"},
    };
    for (const Case& c : cases) {
        // Puts an old value in place first, so a case that expects no key proves that AssetSet
        // removed it and did not merely skip writing.
        prefs().SetString(std::string("loadout-") + c.slot, "sand");
        armoury().AssetSet(c.name, c.slot);
        // An empty stored text marks the cases where no key may remain.
        EXPECT_EQ(prefs().HasKey(std::string("loadout-") + c.slot), *c.stored != '\0')
            << c.slot << " " << c.name;
        EXPECT_EQ(prefs().GetString(std::string("loadout-") + c.slot), c.stored) << c.slot << " " << c.name;
        EXPECT_EQ(app->LoadoutGet(c.slot), c.reads) << c.slot << " " << c.name;
        EXPECT_EQ(SlotPicture(c.slot), c.shows) << c.slot << " " << c.name;
    }
    EXPECT_TRUE(app->loadout_changed);
}

TEST_F(ArmouryFixture, ClearingTheFortressFromTheAssetViewReadsClassicAgain) {
    armoury().AssetSet("sand-fortress", "fortress");
    // Selecting the slot opens its asset view, and the clear button acts on that slot, so this has
    // to come before the tap.
    armoury().SlotSelect("fortress");
    Node* clear = app->ui.Page("armoury")->FindDeep("asset-clear");
    ASSERT_TRUE(clear);
    // True means that the armoury handled the tap.
    EXPECT_TRUE(armoury().OnTap(clear));
    EXPECT_FALSE(prefs().HasKey("loadout-fortress"));
    EXPECT_EQ(app->LoadoutGet("fortress"), "classic");
    EXPECT_EQ(SlotPicture("fortress"), "classic-fortress");
    // The library opens on its first page: emerald, sand, then the owned styles.
    ASSERT_GE(armoury().library.size(), 4u);
    EXPECT_EQ(armoury().library[0], "emerald-fortress");
    EXPECT_EQ(armoury().library[1], "sand-fortress");
    EXPECT_EQ(armoury().library[2], "classic-fortress");
}

// AssetSetAll starts from the asset on show, drops its slot ending and gives the style to each
// castle slot. So "sand-hut" is stored as "sand" and shown as "sand-fortress" in the fortress
// slot.
TEST_F(ArmouryFixture, SetAllFromTheSandHutGivesEveryLevelSand) {
    armoury().AssetSet("sand-hut", "hut");
    armoury().SlotSelect("hut");
    EXPECT_EQ(armoury().asset_shown, "sand-hut");
    armoury().AssetSetAll();
    for (const char* slot : LoadoutSlots::castle_slots) {
        EXPECT_EQ(prefs().GetString(std::string("loadout-") + slot), "sand") << slot;
        EXPECT_EQ(SlotPicture(slot), std::string("sand-") + slot);
    }
}

TEST_F(ArmouryFixture, AValueWithoutAPictureShowsTheDefaultAndIsLogged) {
    // Written straight to the prefs, because AssetSet would not store a name without a picture.
    prefs().SetString("loadout-medal2", "nonsense");
    prefs().SetString("loadout-castle", "nonsense");
    armoury().LoadoutLoad();
    EXPECT_EQ(SlotPicture("medal2"), "empty");
    EXPECT_EQ(SlotPicture("castle"), "classic-castle");
    // The two messages show how the sprite name is formed: a medal is looked up by its value
    // alone, a castle by value, dash and slot.
    EXPECT_TRUE(Logged("Asset name: nonsense, slot-type: medal, not found.")) << log.size();
    EXPECT_TRUE(Logged("Asset name: nonsense-castle, slot-type: castle, not found."));
}

TEST_F(ArmouryFixture, TheServiceKeepsAStyleAndTheSlotTakesItsPicture) {
    // Mind the argument order: LoadoutApply takes the slot and then the stored value, while
    // AssetSet takes the picture name and then the slot.
    armoury().LoadoutApply("castle", "sand");
    armoury().LoadoutApply("medal2", "letter-z");
    EXPECT_EQ(prefs().GetString("loadout-castle"), "sand");
    EXPECT_EQ(SlotPicture("castle"), "sand-castle");
    EXPECT_EQ(prefs().GetString("loadout-medal2"), "letter-z");
    // An empty value from the service leaves the choice, and an equal one is no change.
    app->loadout_changed = false;
    armoury().LoadoutApply("medal2", "");
    armoury().LoadoutApply("castle", "sand");
    EXPECT_EQ(prefs().GetString("loadout-medal2"), "letter-z");
    EXPECT_FALSE(app->loadout_changed);
}

// 41 entries at ten a page make pages 0 to 4, and the last page holds a single one. Hence the left
// arrow is hidden on page 0, the right arrow on page 4, and there only asset-item0 is shown.
TEST_F(ArmouryFixture, LibraryPagesOfTen) {
    armoury().LibraryPage("medal2", 0);
    // Three owned medals, 26 letters, 10 digits and 2 signs.
    EXPECT_EQ(armoury().library.size(), 41u);
    Node* page = app->ui.Page("armoury");
    EXPECT_FALSE(page->FindDeep("button-left")->active);
    EXPECT_TRUE(page->FindDeep("button-right")->active);
    armoury().LibraryPage("medal2", 4);
    EXPECT_TRUE(page->FindDeep("button-left")->active);
    EXPECT_FALSE(page->FindDeep("button-right")->active);
    EXPECT_TRUE(page->FindDeep("asset-item0")->active);
    EXPECT_FALSE(page->FindDeep("asset-item1")->active);
    // The last three medals do not spell.
    armoury().LibraryPage("medal5", 0);
    EXPECT_EQ(armoury().library.size(), 3u);
}

TEST_F(ArmouryFixture, LoadoutJsonEscapesEveryValueAndKeepsTheSlotOrder) {
    prefs().SetString("loadout-medal2", "a\"b\\c");
    // Without escaping, this value would end its string and the object and then start a "coins"
    // entry of its own.
    prefs().SetString("loadout-medal3", "\"}, \"coins\": \"9");
    app->LoadoutSet("hut", "sand");
    const std::string text = app->loadout_json();
    // ordered_json keeps keys in the order of the text, where plain json would sort them. The
    // false turns off exceptions, so broken text fails the is_object check below and is printed.
    auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    ASSERT_TRUE(json.is_object()) << text;
    std::vector<std::string> keys;
    for (auto& [k, v] : json.items()) keys.push_back(k);
    // Comparing the full list catches a wrong order as well as a missing or an added key.
    EXPECT_EQ(keys, std::vector<std::string>(LoadoutSlots::all.begin(), LoadoutSlots::all.end()));
    EXPECT_EQ(json["medal2"], "a\"b\\c");
    EXPECT_EQ(json["medal3"], "\"}, \"coins\": \"9");
    // Bytes that are not UTF-8 cannot break the text either.
    std::array<std::string, 11> odd;
    // Index 3 is medal4, since the medals come first in the slot order. The lone byte 0xff comes
    // back as the UTF-8 form of the replacement character U+FFFD.
    odd[3] = "bad\xff utf";
    EXPECT_EQ(nlohmann::json::parse(LoadoutJson(odd))["medal4"], "bad\xef\xbf\xbd utf");
    EXPECT_EQ(json["hut"], "sand");
    EXPECT_EQ(json["camp"], "classic");
    EXPECT_EQ(json["medal5"], "");
    // Pins the exact spacing too, which a parser would not notice: these 14 characters include the
    // blank after the colon.
    EXPECT_EQ(text.substr(0, 14), "{\"medal1\": \"\",");
    // The change goes to the service once it has rested for three seconds.
    EXPECT_TRUE(app->loadout_changed);
    // 60 frames are about one second, so the change is still waiting. With the 150 below it is
    // about 3.5 s, past the three-second rest. The flag falls although no service is there to
    // answer.
    Frames(60);
    EXPECT_TRUE(app->loadout_changed);
    Frames(150);
    EXPECT_FALSE(app->loadout_changed);
}

TEST_F(ArmouryFixture, ItemsFromTheServiceReplaceTheStoredOnesAndKeepTheFreeOnes) {
    APIUserItems items;
    // The empty entry and the second "emote-3" are dropped, and the order of first appearance
    // stays.
    items.items_csv = "emote-3,,castle-marble,emote-3";
    armoury().ItemsSave(items);
    EXPECT_EQ(prefs().GetString("items"), "emote-3,castle-marble");
    // Free items count as owned without being written to the stored list.
    EXPECT_TRUE(armoury().Owned("castle-classic"));
    EXPECT_TRUE(armoury().Owned("medal-skull"));
    // Items from the service stand before the free ones.
    EXPECT_EQ(armoury().items_player.front(), "emote-3");
    // An empty list changes nothing.
    armoury().ItemsSave(APIUserItems{});
    EXPECT_EQ(prefs().GetString("items"), "emote-3,castle-marble");
    EXPECT_EQ(UIArmoury::UpdateText(0), "-");
    // Each limit still belongs to the smaller unit: 60 stays in seconds and 3600 in minutes. Above
    // it the division drops the rest, so 61 / 60 gives 1m and 7300 / 3600 gives 2h.
    EXPECT_EQ(UIArmoury::UpdateText(60), "60s");
    EXPECT_EQ(UIArmoury::UpdateText(61), "1m");
    EXPECT_EQ(UIArmoury::UpdateText(3600), "60m");
    EXPECT_EQ(UIArmoury::UpdateText(7300), "2h");
}

TEST_F(ArmouryFixture, TooFewCoinsAskNothingAndBuyNothing) {
    // The account id and the balance are written directly, so no sign-in is needed. With 40 coins
    // against a price of 500, the check has to stop before it asks anything.
    prefs().SetInt("user_id", 7);
    app->service->CoinsSet(40);
    HttpResult ok;
    ok.status = 200;
    ok.body = "{\"items\": []}";
    APIResponseStore store;
    store.update = 100;
    APIStoreItem item;
    item.id = 3;
    item.type = "castle";
    item.name = "marble";
    item.price = 500;
    store.items.push_back(item);
    armoury().StoreShow(ok, store);
    ASSERT_FALSE(armoury().shop_slots.empty());
    EXPECT_TRUE(armoury().shop_slots[0].filled);
    armoury().StoreSelect(armoury().shop_slots[0].node);
    // The preview shows the style's five levels.
    EXPECT_EQ(app->ui.Page("armoury")->FindDeep("Preview 4")->sprite.name, "marble-fortress");
    armoury().StoreBuyCheck(nullptr);
    Frames(10);
    // Looks at the tag instead of whether an overlay is open, so only a question from the armoury
    // would fail here.
    EXPECT_NE(app->ui.overlay_tag, UIArmoury::kTag);
    EXPECT_FALSE(armoury().Owned("castle-marble"));
    EXPECT_EQ(app->service->CoinsGet(), 40);
}

TEST_F(ArmouryFixture, AnEmotePacksPreviewsPlayAgainWhileItStaysSelected) {
    HttpResult ok;
    ok.status = 200;
    APIResponseStore store;
    APIStoreItem pack;
    pack.id = 4;
    pack.type = "emote";
    pack.name = "2";
    pack.price = 50;
    store.items.push_back(pack);
    armoury().StoreShow(ok, store);
    armoury().StoreSelect(armoury().shop_slots[0].node);
    // A reference to the live list, so the later checks see previews that were added or removed
    // since.
    const auto& previews = menu().emotes.previews();
    ASSERT_EQ(previews.size(), 4u);
    EXPECT_EQ(previews[1]->emote_name, "shape-whiteflag");
    EXPECT_FALSE(previews[0]->username_label->active);
    // 160 frames are about 2.7 s. Four previews after that means they were started again, as the
    // first ones have run out.
    Frames(160);  // past their 2.5 s
    EXPECT_EQ(previews.size(), 4u);
    Node* back = app->ui.Page("armoury")->FindDeep("shop-back");
    // Going back ends the selection: the previews vanish at once, and the second wait shows that
    // no replay was still pending.
    armoury().OnTap(back);
    EXPECT_TRUE(previews.empty());
    Frames(160);
    EXPECT_TRUE(previews.empty());
}

TEST_F(ArmouryFixture, EveryWayTheOfferFailsShowsInTheShop) {
    platform->fake_device().network_reachable = false;
    // Offline is noticed inside the call, so no frames are needed before the check.
    armoury().StoreFetch();
    EXPECT_EQ(armoury().shop_error, "error_internet");
    platform->fake_device().network_reachable = true;
    // The status check without a service behind it refuses (in real time).
    armoury().StoreFetch();
    // The failed connection is reported in real time, not frame time, hence the sleeps. 500 rounds
    // of 10 ms give it at least five seconds.
    for (int i = 0; i < 500 && armoury().shop_error.empty(); ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(armoury().shop_error, "error_service_issue");
    // The parsed offer passed in is empty in each case, so for status 200 the body decides: "{}"
    // is no offer at all, while the last one is a genuine offer that happens to be empty.
    struct Case {
        int status;
        const char* body;
        const char* error;
    } cases[] = {{0, "", "error_service_issue"},
                 {503, "busy", "error_response: (503)"},
                 {200, "{}", "error_response"},
                 {200, "{\"update\": 5, \"items\": []}", ""}};
    for (const Case& c : cases) {
        HttpResult r;
        r.status = c.status;
        r.body = c.body;
        armoury().StoreShow(r, APIResponseStore{});
        EXPECT_EQ(armoury().shop_error, c.error) << c.status << " " << c.body;
        // Loading must end on each path, or the shop would go on waiting.
        EXPECT_FALSE(armoury().shop_loading);
    }
}

TEST_F(ArmouryFixture, EveryBuyOutcomeHasItsOverlay) {
    HttpResult ok;
    ok.status = 200;
    APIResponseStore store;
    APIStoreItem item;
    item.id = 9;
    item.type = "medal";
    item.name = "anchor";
    item.price = 10;
    store.items.push_back(item);
    armoury().StoreShow(ok, store);
    // StoreBuyDone is given no item; it works on the selected one, so a slot has to be chosen
    // first.
    armoury().StoreSelect(armoury().shop_slots[0].node);
    APIResponse refused;
    // The middle field is the message, and it reaches the player in brackets after the error code.
    refused.errors.push_back({"store", "Already owned.", ""});
    APIResponse bought;
    bought.success = true;
    bought.has_user = true;
    bought.user.coins = 35;
    // The successful purchase comes last because ownership stays: a failing case after it would
    // find the medal already owned.
    struct Case {
        int status;
        APIResponse reply;
        const char* text;
    } cases[] = {{0, {}, "error_service_issue"},
                 {500, {}, "error_response: (500)"},
                 {200, {}, "error_response: (empty)"},
                 {200, refused, "error_store_buy: (Already owned.)"},
                 {200, bought, "buy_success"}};
    Node* text = app->ui.Page("overlay")->Find("Text");
    for (const Case& c : cases) {
        HttpResult r;
        r.status = c.status;
        armoury().StoreBuyDone(r, c.reply);
        EXPECT_TRUE(app->ui.overlay_active());
        EXPECT_EQ(text->text.code, c.text);
        EXPECT_EQ(armoury().Owned("medal-anchor"), std::string(c.text) == "buy_success");
    }
    // The balance is the one in the reply, not a local subtraction of the price.
    EXPECT_EQ(app->service->CoinsGet(), 35);
    EXPECT_TRUE(armoury().shop_slots[0].owned);
    EXPECT_EQ(prefs().GetString("items"), "medal-anchor");
    // Bought medals join the library of every medal slot.
    armoury().LibraryPage("medal6", 0);
    EXPECT_EQ(armoury().library.back(), "anchor");
}

// ---- emotes ----

TEST_F(ArmouryFixture, HistoryKeepsEachNameOnceNewestFirstAndAtMost39) {
    // Each name is followed by a comma, the last one too, so counting commas counts names. Adding
    // "text-gg" again moves it to the front instead of listing it twice.
    std::string h;
    h = UIMatch::HistoryAdd(h, "text-gg");
    h = UIMatch::HistoryAdd(h, "face-sad");
    h = UIMatch::HistoryAdd(h, "text-gg");
    EXPECT_EQ(h, "text-gg,face-sad,");
    // Two names plus 45 make 47. The cap of 39 keeps e44 down to e6, so both first names drop out.
    for (int i = 0; i < 45; ++i) h = UIMatch::HistoryAdd(h, "e" + std::to_string(i));
    EXPECT_EQ(std::count(h.begin(), h.end(), ','), 39);
    EXPECT_EQ(h.substr(0, 4), "e44,");
    EXPECT_EQ(h.find("text-gg"), std::string::npos);
}

TEST_F(ArmouryFixture, EmoteListOwnedPacksFreePacksDefaultsThenTheHistoryInFront) {
    auto list = menu().EmoteList();
    // Two free packs of four fill places 0 to 7, and the twelve defaults follow.
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list[0], "face-grin");     // pack "0"
    EXPECT_EQ(list[4], "face-annoyed");  // pack "5"
    EXPECT_EQ(list[8], "face-smile");    // the defaults
    armoury().items_player.push_back("emote-3");
    // A pack that does not exist adds no emotes, so only "emote-3" raises the count, from 20 to
    // 24.
    armoury().items_player.push_back("emote-nope");
    // History moves known emotes to the front without repeating them further down. The empty entry
    // and the unknown name are passed over.
    prefs().SetString("emote_history", "text-no,face-grin,,unknown,");
    list = menu().EmoteList();
    ASSERT_EQ(list.size(), 24u);
    EXPECT_EQ(list[0], "text-no");
    EXPECT_EQ(list[1], "face-grin");
    EXPECT_EQ(list[2], "face-shock");  // pack "3", bought
    // Pages of ten icons; past the last picture the icons are empty.
    menu().EmoteMenu(true);
    EXPECT_EQ(menu().emote_icons.size(), 10u);
    Node* right = app->platform.scene().root().FindDeep("emotes-right");
    EXPECT_TRUE(right->active);
    // 24 emotes make pages of 10, 10 and 4, so on page 2 icon 3 is the last one in use and there
    // is nothing to the right.
    menu().EmotePage(2);
    EXPECT_TRUE(menu().emote_icons[3]->active);
    EXPECT_FALSE(menu().emote_icons[4]->active);
    EXPECT_FALSE(right->active);
    // A page beyond the end is allowed and simply shows no icons.
    menu().EmotePage(5);
    for (Node* icon : menu().emote_icons) EXPECT_FALSE(icon->active);
    EXPECT_FALSE(right->active);
}

TEST_F(ArmouryFixture, AtMostFourEmotesStackOldestOnTopAndTheyGoAfterFiveSeconds) {
    // The fifth emote pushes out the oldest, p0, so p1 to p4 remain. Match and menu each keep a
    // list, and both have to shrink.
    for (int i = 0; i < 5; ++i) menu().EmoteShow("p" + std::to_string(i), "face-smile", 10.0 + i);
    const auto& shown = menu().emotes.shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(app->match.emotes.size(), 4u);
    EXPECT_EQ(shown.front()->username, "p1");
    // Targets are -2.0, -3.6, -5.2 and -6.8 from the oldest to the newest.
    for (size_t k = 0; k < shown.size(); ++k)
        EXPECT_FLOAT_EQ(shown[k]->target_position.y, -((k + 1) * 1.6f + 0.4f));
    // A new one jumps into its place; the others slide up as the oldest goes.
    EXPECT_FLOAT_EQ(shown[3]->node->position.y, -6.8f);
    // No frame has run yet. p1 was placed second, at -3.6, and has not begun to slide towards its
    // new target of -2.0.
    EXPECT_FLOAT_EQ(shown[0]->node->position.y, -3.6f);
    // The label box grows with the name: "p1" is 7 wide.
    EXPECT_FLOAT_EQ(shown[0]->username_label->scale.x, 7 * 0.047f + 2 * 0.094f + 0.188f);
    // The oldest going closes the stack up by sliding 0.05 a frame.
    menu().emotes.Destroy(shown.front().get());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FLOAT_EQ(shown[0]->target_position.y, -2.0f);
    const float from = shown[0]->node->position.y;
    Frames(1);
    EXPECT_NEAR(shown[0]->node->position.y, from + 0.05f, 1e-4);
    Frames(100);
    EXPECT_FLOAT_EQ(shown[0]->node->position.y, -2.0f);
    // With these, about 6.7 seconds have passed, so the remaining emotes are past their five
    // seconds.
    Frames(300);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(app->match.emotes.empty());
}

TEST_F(ArmouryFixture, ATapOnAnIconSendsItOfflineAsYouAndRemembersIt) {
    Node* button = app->platform.scene().root().FindDeep("Emote");
    ASSERT_TRUE(button);
    EXPECT_TRUE(menu().OnPrimary(button));
    EXPECT_TRUE(menu().menu_open());
    // The second icon is used on purpose: finding it first when the menu is opened again proves
    // that the history moved it.
    Node* icon = menu().emote_icons[1];
    // Copied before the tap, because the icons are filled anew when the menu opens again.
    const std::string name = icon->sprite.name;
    EXPECT_TRUE(menu().OnPrimary(icon));
    // Sending an emote closes the menu by itself.
    EXPECT_FALSE(menu().menu_open());
    ASSERT_EQ(menu().emotes.shown().size(), 1u);
    EXPECT_EQ(menu().emotes.shown()[0]->username, "You");
    EXPECT_EQ(menu().emotes.shown()[0]->sr->sprite.name, name);
    EXPECT_EQ(prefs().GetString("emote_history"), name + ",");
    // Next time it leads the first page.
    menu().EmoteMenu(true);
    EXPECT_EQ(menu().emote_icons[0]->sprite.name, name);
}

}  // namespace
}  // namespace twd
