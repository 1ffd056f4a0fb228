#pragma once
#include <array>
#include <string>
#include <vector>

#include "online/api_records.h"

namespace twd {

class App;
class Node;
class UI;
struct HttpResult;

// One offer of the store on its shop slot ("StoreItem" + a digit).
struct UIStoreItem {
    Node* node = nullptr;
    APIStoreItem item;
    bool owned = false;
    bool filled = false;
    // Shows the offer: its picture, name and price (red on sale), and whether it is owned.
    void Setup(App& _app, const APIStoreItem& _item, bool _owned);
    void OwnedSet(bool _owned);
    void Clear();
};

// The armoury: the "me" tab edits the loadout (a flag, five medals, a castle style per
// castle level) through a picture library of the owned items; the "shop" tab shows the
// service's store and buys from it with coins. The owned items (`items_player`) are the
// built-in free ones, the stored "items" and what the service or a purchase adds.
class UIArmoury {
public:
    // Owned by everyone, always.
    static constexpr std::array<const char*, 5> items_default{"castle-classic", "castle-ancient",
                                                              "medal-enemy", "medal-friend", "medal-skull"};
    static constexpr int kLibraryPage = 10;
    static constexpr const char* kTag = "UI_Armoury";

    UIArmoury(App& _app, UI& _ui);
    App& app;
    UI& ui;

    std::vector<std::string> items_player;
    std::string library_slot;
    int library_page = 0;
    // The pictures the open library offers, and the one the asset view shows.
    std::vector<std::string> library;
    std::string asset_shown;
    std::vector<UIStoreItem> shop_slots;
    // The offer the selected view shows (-1: the shop list shows).
    int store_selected = -1;

    // Finds the page's nodes and reads the stored items.
    void Build(Node* _page);
    // The menu opens the page: the store is fetched, the loadout shown, the shop tab first.
    void Open();
    // Leaving through Back: previews and shop items go, the library is reset.
    void Close();
    bool OnTap(Node* _hit);
    void Update();

    // ---- the loadout ----
    void SlotSelect(const std::string& _slot);
    void AssetDisplay(bool _show, const std::string& _slot, bool _locked);
    // The pictures a slot may take, in the library's order.
    std::vector<std::string> LibraryOf(const std::string& _slot) const;
    void LibraryPage(const std::string& _slot, int _page);
    // Chooses a picture for a slot (empty slot: the library's; empty name clears it).
    void AssetSet(const std::string& _name, const std::string& _slot);
    void AssetSetAll();
    void LoadoutLoad();
    // A slot's value chosen on another device (the session check's loadout).
    void LoadoutApply(const std::string& _slot, const std::string& _value);

    // ---- owned items ----
    void ItemsSave(const APIUserItems& _items);
    bool Owned(const std::string& _code) const;

    // ---- the store ----
    void StoreFetch();
    // The offer's request itself (after the checks of StoreFetch).
    void StoreRequest();
    void StoreShow(const HttpResult& _result, const APIResponseStore& _store);
    void StoreSelect(Node* _collider);
    void StoreBuyCheck(Node* _collider);
    // The confirmed buy.
    void StoreBuy();
    void StoreBuyRequest();
    void StoreBuyDone(const HttpResult& _result, const APIResponse& _reply);
    void PreviewsRemove();
    // "5s", "12m", "3h"; "-" for no time.
    static std::string UpdateText(long long _seconds);
    // The text code of an offer's name ("castles-marble", "medal-anchor", "emote_pack: 3").
    static std::string ItemNameCode(const APIStoreItem& _item);

    // The shop's error text ("" when none shows) and whether its spinner turns.
    std::string shop_error;
    bool shop_loading = false;

private:
    Node* Find(const std::string& _name) const;
    void Show(const std::string& _name, bool _shown) const;
    void ShopError(const std::string& _code);
    void CoinsShow();
    void SelectedShow();
    // The selected offer's pictures: a style's five levels, a medal, a pack's four emotes.
    void PreviewsShow();
    void ItemsStore();
    void LoginOpen();
    std::string SlotPicture(const std::string& _slot, const std::string& _value) const;
    Node* page_ = nullptr;
    // An emote pack's previews play again while it stays selected.
    double previews_next_ = -1;
};

}  // namespace twd
