/*
 * Runs the armoury page, where the player buys items with coins and puts owned castles, medals and
 * a flag into loadout slots. Taps arrive in OnTap and lead either to the loadout side, where a
 * chosen picture becomes a stored slot value, or to the store side, where service replies fill the
 * shop slots. Both sides share the list of owned item codes: it decides what the library offers
 * and which shop slots are marked as owned. Build must run before the rest, since it finds the
 * page's nodes, loads that list and registers the purchase confirmation. Store calls finish in
 * callbacks, so these look at the current selection again before they use it.
 */
#include "shell/ui_armoury.h"

#include <algorithm>

#include "online/http_client.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/loadout.h"
#include "shell/ui_match_emotes.h"
#include "shell/ui_online_service.h"

namespace twd {

namespace {

// Preference key for the owned items as a comma-separated list. Build reads it and both ItemsStore
// and ItemsSave write it, so a different key would leave lists that are already stored unread.
constexpr const char* kItemsKey = "items";
// Counts the nodes "Preview 0" to "Preview 4". Castles use all five, a medal the middle one, and
// an emote pack the four around the middle.
constexpr int kPreviewSlots = 5;
constexpr Colour kPriceColour{240, 236, 220, 255};
constexpr Colour kSaleColour{255, 110, 84, 255};

// Splits a comma-separated list, dropping empty entries and repeats while keeping the order of
// first appearance: "a,,b,a" gives {"a", "b"}. An empty string makes one pass with an empty item
// and gives an empty list.
std::vector<std::string> SplitItems(const std::string& _csv) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= _csv.size()) {
        size_t comma = _csv.find(',', start);
        if (comma == std::string::npos) comma = _csv.size();
        std::string item = _csv.substr(start, comma - start);
        if (!item.empty() && std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
        start = comma + 1;
    }
    return out;
}

// Puts a literal value such as a price on a node. Clearing the text code leaves the node with no
// translation code beside the value.
void TextValue(Node* _node, const std::string& _value) {
    if (!_node) return;
    _node->has_text = true;
    _node->text.code.clear();
    _node->text.value = _value;
}

// compare() limits the range to the length of the text, so a text shorter than the prefix simply
// does not match.
bool StartsWith(const std::string& _text, const std::string& _prefix) {
    return _text.compare(0, _prefix.size(), _prefix) == 0;
}

}  // namespace

// ---- one store slot ----

void UIStoreItem::Setup(App& _app, const APIStoreItem& _item, bool _owned) {
    // The item is kept even when the slot has no node, so the data stays usable without a picture.
    item = _item;
    filled = true;
    if (!node) return;
    node->active = true;
    // A castle item is pictured by its "-castle" version and an emote pack by its first emote. A
    // type or pack that is not known falls back to the default medal.
    if (Node* picture = node->Find("Picture")) {
        if (_item.type == "castle")
            picture->sprite.name = _app.LoadoutSpriteGet("castle", _item.name + "-castle");
        else if (_item.type == "medal")
            picture->sprite.name = _app.LoadoutSpriteGet("medal", _item.name);
        else if (auto it = UIMatch::emote_data().find(_item.name);
                 _item.type == "emote" && it != UIMatch::emote_data().end())
            picture->sprite.name = it->second[0];
        else
            picture->sprite.name = LoadoutSlots::kDefaultMedal;
    }
    _app.ui.TextSet(node->Find("Name"), UIArmoury::ItemNameCode(_item));
    if (Node* price = node->Find("Price")) {
        TextValue(price, std::to_string(_item.price));
        price->colour = _item.promo == "sale" ? kSaleColour : kPriceColour;
    }
    OwnedSet(_owned);
}

// The owned mark and the price with its coin exclude each other. StoreBuyDone calls this again
// after a purchase, so the slot changes without a new store request.
void UIStoreItem::OwnedSet(bool _owned) {
    owned = _owned;
    if (!node) return;
    if (Node* mark = node->Find("Owned")) mark->active = _owned;
    if (Node* price = node->Find("Price")) price->active = !_owned;
    if (Node* coin = node->Find("Coin")) coin->active = !_owned;
}

// Leaves the old item data in place. The cleared `filled` flag is what keeps StoreSelect and
// StoreBuyDone from using it.
void UIStoreItem::Clear() {
    filled = false;
    owned = false;
    if (node) node->active = false;
}

// ---- the page ----

UIArmoury::UIArmoury(App& _app, UI& _ui) : app(_app), ui(_ui) {}

void UIArmoury::Build(Node* _page) {
    page_ = _page;
    // The built-in items first, then the stored ones.
    items_player.clear();
    // The defaults have to go in first: the Owned() test in the next loop then skips a stored code
    // that repeats one of them.
    for (const char* item : items_default) items_player.emplace_back(item);
    for (const std::string& item : SplitItems(app.platform.prefs().GetString(kItemsKey)))
        if (!Owned(item)) items_player.push_back(item);
    // Registered before the page check, so the tag has its answer even without a page.
    // StoreBuyCheck opens the overlay with this tag, "Confirm" leads to StoreBuy, and the other
    // button does nothing.
    ui.overlay_actions[kTag] = [this](bool _confirm) {
        if (_confirm) StoreBuy();
    };
    if (!page_) return;
    ui.TabsRegister("armoury", page_, {"shop", "me"});
    shop_slots.clear();
    // Looks for "StoreItem0" to "StoreItem9" and skips those the page lacks, so a position in
    // shop_slots need not equal the digit in the name. Later refreshes set up or clear these
    // entries in place, which keeps store_selected valid as an index.
    for (char c = '0'; c <= '9'; ++c)
        if (Node* slot = page_->FindDeep(std::string("StoreItem") + c)) {
            UIStoreItem item;
            item.node = slot;
            shop_slots.push_back(item);
        }
    for (UIStoreItem& s : shop_slots) s.Clear();
    Show("Shop Selected", false);
    LoadoutLoad();
    AssetDisplay(false, "", false);
    Show("Library", false);
    Show("Selection Frame", false);
}

// Searches the whole page and gives null without a page or a match, so callers that use the node
// directly have to test it.
Node* UIArmoury::Find(const std::string& _name) const {
    return page_ ? page_->FindDeep(_name) : nullptr;
}

void UIArmoury::Show(const std::string& _name, bool _shown) const {
    if (Node* n = Find(_name)) n->active = _shown;
}

// Pictures and coins are shown at once from what is known locally, and the store fills in when the
// service answers.
void UIArmoury::Open() {
    ui.MenuTabsSet("armoury", "shop");
    LoadoutLoad();
    CoinsShow();
    StoreFetch();
}

// Drops both the shop selection and the library state. With store_selected at -1, the callback of
// a balance check still under way returns without opening a confirmation.
void UIArmoury::Close() {
    PreviewsRemove();
    for (UIStoreItem& s : shop_slots) s.Clear();
    store_selected = -1;
    Show("Shop Selected", false);
    Show("Shop List", true);
    if (page_) page_->animator.SetTrigger("out");
    library_slot.clear();
    library_page = 0;
    library.clear();
    Show("Library", false);
    AssetDisplay(false, "", false);
    Show("Selection Frame", false);
}

// previews_next_ is at or above zero only while an emote pack is on show, so castles and medals
// are never replayed.
void UIArmoury::Update() {
    // A selected emote pack plays its four emotes again once they have gone.
    if (store_selected < 0 || previews_next_ < 0 || app.platform.clock().real_time < previews_next_) return;
    PreviewsShow();
}

// Handles only nodes that carry the armoury's tag. Such a tap counts as taken even if no name
// below matches, so it is not passed on.
bool UIArmoury::OnTap(Node* _hit) {
    if (!page_ || _hit->tag != kTag) return false;
    const std::string& n = _hit->name;
    ui.Click();
    if (StartsWith(n, "loadout-")) {
        // Cuts the eight characters of "loadout-": "loadout-medal1" selects the slot "medal1".
        SlotSelect(n.substr(8));
    } else if (n == "button-left" || n == "button-right") {
        LibraryPage(library_slot, library_page + (n == "button-left" ? -1 : 1));
    } else if (n == "asset-browse") {
        LibraryPage(library_slot, 0);
    } else if (n == "asset-clear") {
        // An empty name clears the slot that is being edited, and the library opens so that
        // another choice can be made.
        AssetSet("", "");
        LibraryPage(library_slot, 0);
    } else if (StartsWith(n, "asset-item")) {
        // LibraryPage wrote the entry's name into the tile's sprite, so the sprite name is itself
        // the choice and no index has to be worked out.
        AssetSet(_hit->sprite.name, "");
        Show("Library", false);
        AssetDisplay(true, library_slot, false);
    } else if (n == "asset-set-all") {
        AssetSetAll();
    } else if (StartsWith(n, "StoreItem")) {
        StoreSelect(_hit);
    } else if (n == "button-shopitem") {
        StoreBuyCheck(_hit);
    } else if (n == "shop-back") {
        PreviewsRemove();
        store_selected = -1;
        Show("Shop Selected", false);
        Show("Shop List", true);
    }
    return true;
}

// ---- the loadout ----

std::string UIArmoury::SlotPicture(const std::string& _slot, const std::string& _value) const {
    // The loadout keeps only the style of a castle, so the slot name is added to get the picture:
    // "sand" becomes "sand-" plus the slot.
    if (LoadoutSlots::CastleSlot(_slot)) return app.LoadoutSpriteGet("castle", _value + "-" + _slot);
    return app.LoadoutSpriteGet(_slot == "medal1" ? "medal1" : "medal", _value);
}

// Opens a slot for editing. A slot that holds something shows its asset first, while an empty one
// goes straight to the library.
void UIArmoury::SlotSelect(const std::string& _slot) {
    library_slot = _slot;
    const int level = LoadoutSlots::CastleLevel(_slot);
    std::string type;
    if (_slot == "medal1")
        type = TextCode("flag");
    else if (level >= 0)
        type = "castle_" + std::to_string(level);
    else
        type = std::string(TextCode("medal")) + ": " + std::to_string(_slot.back() - '1');
    ui.TextSet(Find("Type Label"), type);
    if (Node* frame = Find("Selection Frame"); frame) {
        if (Node* slot = Find("loadout-" + _slot)) {
            // The frame takes the slot's place with a z lower by 0.1, so the two do not share one
            // depth.
            frame->position = {slot->position.x, slot->position.y, slot->position.z - 0.1f};
            frame->active = true;
            frame->animator.SetTrigger("active");
        }
    }
    if (!app.LoadoutGet(_slot).empty())
        AssetDisplay(true, _slot, false);
    else
        LibraryPage(_slot, 0);
}

// Shows what a slot holds, in place of the library. Called with false it only hides the view and
// leaves asset_shown as it was.
void UIArmoury::AssetDisplay(bool _show, const std::string& _slot, bool /*_locked*/) {
    Show("Asset View", _show);
    if (!_show) return;
    Show("Library", false);
    const std::string value = app.LoadoutGet(_slot);
    const bool castle = LoadoutSlots::CastleSlot(_slot);
    // Remembered for AssetSetAll, which takes the style from this picture name.
    asset_shown = SlotPicture(_slot, value);
    if (Node* picture = Find("Asset Picture")) picture->sprite.name = asset_shown;
    std::string name;
    if (_slot == "medal1")
        name = "flag-" + value;
    else if (castle)
        name = "castles-" + value;
    else
        name = "medal-" + value;
    ui.TextSet(Find("Asset Name"), name);
    Show("Asset Details", !castle && _slot != "medal1");
    if (!castle && _slot != "medal1") ui.TextSet(Find("Asset Details"), "medal-" + value + "-details");
    Show("asset-browse", true);
    Show("asset-clear", true);
    // Only a castle style can be spread over several slots, so medals and the flag do not get this
    // button.
    Show("asset-set-all", castle);
}

// Lists the picture names a slot may take. Flags come straight from the art and need no ownership.
// Castles start from two styles open to everyone and add the owned ones, and the other medals
// start from the owned ones.
std::vector<std::string> UIArmoury::LibraryOf(const std::string& _slot) const {
    std::vector<std::string> out;
    if (_slot == "medal1") return app.ArtNames("flags");
    if (LoadoutSlots::CastleSlot(_slot)) {
        out = {"emerald-" + _slot, "sand-" + _slot};
        for (const std::string& item : items_player) {
            if (!StartsWith(item, "castle-")) continue;
            // Item codes carry their type, so "castle-sand" gives "sand" and then the picture for
            // this slot. A style without a picture for the slot is logged and left out, so no
            // blank tile is offered.
            const std::string name = item.substr(7) + "-" + _slot;
            if (!app.ArtHas("castles", name)) {
                app.Log("Castle sprite not found: " + name + " not found in app.assets_castle_name.");
                continue;
            }
            // An owned style may be one of the two that are already listed, and it must not appear
            // twice.
            if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
        }
        return out;
    }
    for (const std::string& item : items_player) {
        if (!StartsWith(item, "medal-")) continue;
        const std::string name = item.substr(6);
        if (!app.ArtHas("medals", name)) {
            app.Log("Medal not found: " + name + " not found in app.assets_medal_name.");
            continue;
        }
        out.push_back(name);
    }
    // The first three medals may spell: letters, digits and two signs.
    if (_slot == "medal2" || _slot == "medal3" || _slot == "medal4") {
        // These are added without an ownership or art check. AssetSet looks the name up in the art
        // when one is chosen.
        for (char c = 'a'; c <= 'z'; ++c) out.push_back(std::string("letter-") + c);
        for (char c = '0'; c <= '9'; ++c) out.push_back(std::string("number-") + c);
        out.push_back("symbol-hyphen");
        out.push_back("symbol-colon");
    }
    return out;
}

// Rebuilds the list on each call, so items gained since the last page are included. A page below
// zero becomes the first one, and an empty slot name does nothing.
void UIArmoury::LibraryPage(const std::string& _slot, int _page) {
    if (_slot.empty()) return;
    library_slot = _slot;
    library = LibraryOf(_slot);
    library_page = std::max(0, _page);
    AssetDisplay(false, _slot, false);
    Show("Library", true);
    const size_t first = static_cast<size_t>(library_page) * kLibraryPage;
    for (int i = 0; i < kLibraryPage; ++i) {
        Node* item = Find("asset-item" + std::to_string(i));
        if (!item) continue;
        const size_t at = first + static_cast<size_t>(i);
        // Tiles past the end of the list are hidden and lose their sprite name, so no name from an
        // earlier page stays behind.
        item->active = at < library.size();
        item->sprite.name = at < library.size() ? library[at] : std::string();
    }
    Show("button-left", library_page > 0);
    // The strict comparison hides the right button when the list ends exactly at the end of this
    // page.
    Show("button-right", library.size() > first + kLibraryPage);
}

// Puts a picture into a slot and stores the matching loadout value. An empty slot name means the
// slot open in the library. An empty name, or one the art does not have, shows the default picture
// and stores an empty value.
void UIArmoury::AssetSet(const std::string& _name, const std::string& _slot) {
    const std::string slot = _slot.empty() ? library_slot : _slot;
    if (slot.empty()) return;
    const bool castle = LoadoutSlots::CastleSlot(slot);
    const std::string sheet = castle ? "castles" : slot == "medal1" ? "flags" : "medals";
    std::string picture;
    if (!_name.empty()) {
        if (app.ArtHas(sheet, _name))
            picture = _name;
        else
            app.Log("Asset name: " + _name + ", slot-type: " + slot + ", not found.");
    }
    const std::string shown = !picture.empty() ? picture
                              : castle         ? std::string(LoadoutSlots::kClassic) + "-" + slot
                                               : std::string(LoadoutSlots::kDefaultMedal);
    if (Node* node = Find("loadout-" + slot))
        if (Node* p = node->Find("Picture")) p->sprite.name = shown;
    std::string value;
    // Defaults are stored as an empty value. A castle keeps only the part before the first hyphen,
    // so "sand-" plus the slot is stored as "sand" and a style name must not contain a hyphen
    // itself. Medals and flags keep the whole name, such as "letter-a".
    if (!picture.empty() && picture != LoadoutSlots::kDefaultMedal && !StartsWith(picture, "classic-"))
        value = castle ? picture.substr(0, picture.find('-')) : picture;
    app.LoadoutSet(slot, value);
}

// Takes the style of the castle on show and sets it for each castle slot. A slot for which that
// style has no picture goes back to classic through AssetSet. The view is drawn again at the end
// because its own slot was set too.
void UIArmoury::AssetSetAll() {
    const std::string style = asset_shown.substr(0, asset_shown.find('-'));
    for (const char* slot : LoadoutSlots::castle_slots) AssetSet(style + "-" + slot, slot);
    if (!library_slot.empty()) AssetDisplay(true, library_slot, false);
}

// Only refreshes the pictures from the stored loadout and writes nothing back.
void UIArmoury::LoadoutLoad() {
    for (const char* slot : LoadoutSlots::all)
        if (Node* node = Find(std::string("loadout-") + slot))
            if (Node* p = node->Find("Picture")) p->sprite.name = SlotPicture(slot, app.LoadoutGet(slot));
}

// Takes over a slot value that comes from the service. A value equal to the stored one stops here,
// so nothing is written or redrawn without need.
void UIArmoury::LoadoutApply(const std::string& _slot, const std::string& _value) {
    // An empty value from the service never clears a choice made here.
    if (_value.empty() || _value == app.LoadoutGet(_slot)) return;
    // The service keeps a castle level's style ("sand"); the slot takes that style's picture.
    std::string name = _value;
    if (LoadoutSlots::CastleSlot(_slot) && !_value.empty() && _value.find('-') == std::string::npos)
        name = _value + "-" + _slot;
    AssetSet(name, _slot);
    // The asset view is redrawn only if it is open on this very slot, so a change to another slot
    // does not replace what the player is looking at.
    if (_slot == library_slot && Find("Asset View") && Find("Asset View")->active)
        AssetDisplay(true, _slot, false);
}

// ---- owned items ----

bool UIArmoury::Owned(const std::string& _code) const {
    return std::find(items_player.begin(), items_player.end(), _code) != items_player.end();
}

// Stores the list without the built-in items, because Build adds those by itself each time.
void UIArmoury::ItemsStore() {
    std::string csv;
    for (const std::string& item : items_player) {
        if (std::find(items_default.begin(), items_default.end(), item) != items_default.end()) continue;
        csv += (csv.empty() ? "" : ",") + item;
    }
    app.platform.prefs().SetString(kItemsKey, csv);
    app.platform.prefs().Save();
}

// The service's list replaces the local one, but an empty list is ignored and so cannot take items
// away. The list is stored before the built-in items are put back, so the preference holds just
// what the service sent, without repeats.
void UIArmoury::ItemsSave(const APIUserItems& _items) {
    if (_items.items_csv.empty()) return;
    items_player = SplitItems(_items.items_csv);
    std::string csv;
    for (const std::string& item : items_player) csv += (csv.empty() ? "" : ",") + item;
    app.platform.prefs().SetString(kItemsKey, csv);
    app.platform.prefs().Save();
    for (const char* item : items_default)
        if (!Owned(item)) items_player.emplace_back(item);
}

// ---- the store ----

std::string UIArmoury::UpdateText(long long _seconds) {
    if (_seconds <= 0) return "-";
    if (_seconds <= 60) return std::to_string(_seconds) + "s";
    if (_seconds <= 3600) return std::to_string(_seconds / 60) + "m";
    return std::to_string(_seconds / 3600) + "h";
}

// Gives the text code for an item's name. Any type other than castle or medal is named as an emote
// pack, with the pack's name after a colon.
std::string UIArmoury::ItemNameCode(const APIStoreItem& _item) {
    if (_item.type == "castle") return "castles-" + _item.name;
    if (_item.type == "medal") return "medal-" + _item.name;
    return std::string(TextCode("emote_pack")) + ": " + _item.name;
}

// Ends the loading state in either case. StoreShow passes an empty code on success to hide both
// the spinner and an earlier error.
void UIArmoury::ShopError(const std::string& _code) {
    shop_error = _code;
    shop_loading = false;
    Show("Shop Spinner", false);
    Show("Shop Error", !_code.empty());
    if (!_code.empty()) ui.TextSet(Find("Shop Error"), _code);
}

void UIArmoury::CoinsShow() {
    TextValue(Find("Coin Count"), std::to_string(app.service->CoinsGet()));
}

void UIArmoury::StoreFetch() {
    shop_error.clear();
    shop_loading = true;
    Show("Update Box", true);
    Show("Shop Spinner", true);
    Show("Shop Error", false);
    // The slots are emptied before the request, so old offers can be neither seen nor selected
    // while the new ones load.
    for (UIStoreItem& s : shop_slots) s.Clear();
    if (!app.InternetCheck(false)) {
        ShopError(TextCode("error_internet"));
        return;
    }
    // Only a signed-in player has a list to fetch. If the request fails, the stored items stay in
    // use.
    if (app.service->logged_in())
        app.service->ItemsGet([this](const HttpResult& _r, const APIUserItems& _items) {
            if (OnlineService::Ok(_r)) ItemsSave(_items);
        });
    // The store opens with online play: the service up, in this version, its store open.
    app.service->StatusCheck(false, false, [this](bool _ok) {
        if (!_ok) {
            ShopError(TextCode("error_service_issue"));
        } else if (app.service->data.menu_store != "1") {
            ShopError(TextCode("error_maintenance"));
        } else {
            StoreRequest();
        }
    });
}

void UIArmoury::StoreRequest() {
    shop_loading = true;
    app.service->StoreGet(
        [this](const HttpResult& _r, const APIResponseStore& _store) { StoreShow(_r, _store); });
}

void UIArmoury::StoreShow(const HttpResult& _result, const APIResponseStore& _store) {
    if (_result.status == 0) {
        ShopError(TextCode("error_service_issue"));
        return;
    }
    if (!OnlineService::Ok(_result)) {
        ShopError(std::string(TextCode("error_response")) + ": (" + std::to_string(_result.status) + ")");
        return;
    }
    // An empty object can come with a good status, but it holds no store, so it is shown as an
    // error and not as an empty shop.
    if (_result.body == "{}") {
        ShopError(TextCode("error_response"));
        return;
    }
    ShopError("");
    ui.TextSet(Find("Update Text"), std::string(TextCode("store_update")) + ": " + UpdateText(_store.update));
    // The number of slots on the page sets the limit: items beyond it are not shown, and slots
    // without an item are cleared.
    for (size_t i = 0; i < shop_slots.size(); ++i) {
        if (i < _store.items.size())
            shop_slots[i].Setup(app, _store.items[i], Owned(_store.items[i].type_code()));
        else
            shop_slots[i].Clear();
    }
    CoinsShow();
}

void UIArmoury::PreviewsRemove() {
    ui.emote_menu->emotes.PreviewsClear();
    // Stops the replay in Update. PreviewsShow sets a new time afterwards if the selection is an
    // emote pack.
    previews_next_ = -1;
    for (int i = 0; i < kPreviewSlots; ++i)
        if (Node* p = Find("Preview " + std::to_string(i))) {
            p->sprite.name.clear();
            p->active = false;
        }
}

void UIArmoury::SelectedShow() {
    if (store_selected < 0 || store_selected >= static_cast<int>(shop_slots.size())) return;
    const UIStoreItem& s = shop_slots[static_cast<size_t>(store_selected)];
    Show("Shop List", false);
    Show("Shop Selected", true);
    ui.TextSet(Find("Selected Name"), ItemNameCode(s.item));
    TextValue(Find("Selected Price"), std::to_string(s.item.price));
    Show("Selected Price", !s.owned);
    Show("Selected Coin", !s.owned);
    // The same button serves both cases. For an owned item it reads "browse", and StoreBuyCheck
    // then opens the player's own tab.
    if (Node* label = Find("button-shopitem"))
        ui.TextSet(label->Find("Label"), s.owned ? TextCode("browse") : TextCode("button_buy"));
    Show("button-shopitem", true);
    Show("Buy Spinner", false);
    PreviewsShow();
}

void UIArmoury::PreviewsShow() {
    if (store_selected < 0 || store_selected >= static_cast<int>(shop_slots.size())) return;
    const UIStoreItem& s = shop_slots[static_cast<size_t>(store_selected)];
    // Has to come before anything new is shown, because it clears the emotes, the five pictures
    // and the replay time of the previous selection.
    PreviewsRemove();
    if (s.item.type == "castle") {
        for (int i = 0; i < kPreviewSlots; ++i)
            if (Node* p = Find("Preview " + std::to_string(i))) {
                // The preview number is also the index into castle_slots, so that list must have
                // at least kPreviewSlots entries.
                p->active = true;
                p->sprite.name = app.LoadoutSpriteGet(
                    "castle", s.item.name + "-" + LoadoutSlots::castle_slots[static_cast<size_t>(i)]);
            }
    } else if (s.item.type == "medal") {
        if (Node* p = Find("Preview 2")) {
            p->active = true;
            p->sprite.name = app.LoadoutSpriteGet("medal", s.item.name);
        }
    } else if (auto it = UIMatch::emote_data().find(s.item.name); it != UIMatch::emote_data().end()) {
        for (int i = 0; i < 4; ++i) {
            // Skips the middle holder: emotes 0, 1, 2 and 3 go to previews 0, 1, 3 and 4.
            Node* holder = Find("Preview " + std::to_string(i < 2 ? i : i + 1));
            if (!holder) continue;
            holder->active = true;
            Emote* e = ui.emote_menu->emotes.Setup("", it->second[static_cast<size_t>(i)], i, holder, i == 0);
            // The holders are sized for castle pictures.
            if (e) e->node->scale = {0.7f, 0.7f};
        }
        previews_next_ = app.platform.clock().real_time + Emotes::kPreviewSeconds;
    }
}

void UIArmoury::StoreSelect(Node* _collider) {
    // Compares nodes and not names, and ignores slots that hold no item at the moment.
    for (size_t i = 0; i < shop_slots.size(); ++i)
        if (shop_slots[i].node == _collider && shop_slots[i].filled) {
            store_selected = static_cast<int>(i);
            SelectedShow();
        }
}

void UIArmoury::LoginOpen() {
    ui.online_service->LoginDialogue(true);
}

void UIArmoury::StoreBuyCheck(Node* /*_collider*/) {
    if (store_selected < 0) return;
    const UIStoreItem& s = shop_slots[static_cast<size_t>(store_selected)];
    if (s.owned) {
        ui.MenuTabsSet("armoury", "me");
        return;
    }
    // The balance is asked for again first, so the check below uses the current one.
    app.service->SessionCheck(false, [this](bool) {
        // The selection may have been dropped by "shop-back" or Close before the reply came, so it
        // is tested again and the item is looked up anew.
        if (store_selected < 0) return;
        const UIStoreItem& item = shop_slots[static_cast<size_t>(store_selected)];
        CoinsShow();
        // Sign-in comes before the balance, so a signed-out player gets the login dialogue and not
        // the error sound.
        if (!app.service->logged_in()) {
            LoginOpen();
            return;
        }
        if (!app.service->CoinsCheck(static_cast<int>(item.item.price))) {
            ui.ErrorSound();
            return;
        }
        const std::string name = app.texts.Translation(ItemNameCode(item.item));
        ui.OverlayConfirm(
            kTag,
            std::string(TextCode("confirm_buy")) + ": " + name + " (" + std::to_string(item.item.price) + ")",
            TextCode("button_buy"), TextCode("button_cancel"), false, -1);
    });
}

// Runs once the player has confirmed. The buy button is hidden until an answer comes, so a second
// tap cannot start the same purchase again.
void UIArmoury::StoreBuy() {
    Show("Buy Spinner", true);
    Show("button-shopitem", false);
    // Restores the button and explains the failure. The status callback takes its own copy,
    // because it may run after this function has returned.
    auto fail = [this](const std::string& _code, int _icon) {
        Show("Buy Spinner", false);
        Show("button-shopitem", true);
        ui.OverlayConfirm("", _code, TextCode("ok"), TextCode("ok"), true, _icon);
    };
    if (!app.InternetCheck(false)) {
        fail(TextCode("error_internet"), 0);
        return;
    }
    app.service->StatusCheck(false, false, [this, fail](bool _ok) {
        if (!_ok)
            fail(TextCode("error_service_issue"), 1);
        else if (app.service->data.menu_store != "1")
            fail(TextCode("error_maintenance"), 1);
        else
            StoreBuyRequest();
    });
}

void UIArmoury::StoreBuyRequest() {
    if (store_selected < 0) return;
    app.service->StoreBuy(
        shop_slots[static_cast<size_t>(store_selected)].item.id,
        [this](const HttpResult& _r, const APIResponse& _reply) { StoreBuyDone(_r, _reply); });
}

// Checks the reply in layers: no answer at all, an HTTP error, then a refusal by the store inside
// a good reply. Only after all three is the item added to the owned ones.
void UIArmoury::StoreBuyDone(const HttpResult& _result, const APIResponse& _reply) {
    Show("Buy Spinner", false);
    Show("button-shopitem", true);
    if (_result.status == 0) {
        ui.OverlayConfirm("", TextCode("error_service_issue"), TextCode("ok"), TextCode("ok"), true, 1);
        return;
    }
    if (!OnlineService::Ok(_result)) {
        ui.OverlayConfirm(
            "", std::string(TextCode("error_response")) + ": (" + std::to_string(_result.status) + ")",
            TextCode("ok"), TextCode("ok"), true, 3);
        return;
    }
    if (!_reply.success) {
        // The list of reasons may be empty, so it is tested before its first entry is read.
        if (_reply.errors.empty())
            ui.OverlayConfirm("", std::string(TextCode("error_response")) + ": (empty)", TextCode("ok"),
                              TextCode("ok"), true, 3);
        else
            ui.OverlayConfirm("",
                              std::string(TextCode("error_store_buy")) + ": (" + _reply.errors[0].error + ")",
                              TextCode("ok"), TextCode("ok"), true, 3);
        return;
    }
    ui.OverlayConfirm("", TextCode("buy_success"), TextCode("button_ok"), TextCode("button_cancel"), true, 6);
    // The reply carries the new balance; the session check refreshes the rest.
    if (_reply.has_user) app.service->CoinsSet(static_cast<int>(_reply.user.coins));
    CoinsShow();
    app.service->SessionCheck(false, [this](bool _ok) {
        if (!_ok) return;
        CoinsShow();
        app.sound.SoundPlay("coins");
    });
    // Without a selection there is no item to mark, so the local list and the slots stay as they
    // are.
    if (store_selected < 0) return;
    const APIStoreItem bought = shop_slots[static_cast<size_t>(store_selected)].item;
    if (!Owned(bought.type_code())) items_player.push_back(bought.type_code());
    ItemsStore();
    // Goes through all the slots, so the mark also reaches a second slot that offers the same
    // item.
    for (UIStoreItem& s : shop_slots)
        if (s.filled && s.item.id == bought.id) s.OwnedSet(true);
    // Turns the buy button into "browse" in place. The slot is now owned, so the next tap opens
    // the "me" tab.
    if (Node* button = Find("button-shopitem")) ui.TextSet(button->Find("Label"), TextCode("browse"));
    Show("Selected Price", false);
    Show("Selected Coin", false);
}

}  // namespace twd
