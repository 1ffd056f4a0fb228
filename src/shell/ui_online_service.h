#pragma once
#include <string>
#include <vector>

#include "online/online_service.h"

namespace twd {

class App;
class Node;
class UI;
class UIInputText;

// The menus of the web service: the online page (match buttons, friends button with its
// counters, invites, sign-out, the signed-in user), the connecting page, and the sign-in,
// terms and user-name dialogues. It is the service's view: what the service shows and where
// it sends the player goes through here.
class UIOnlineService : public OnlineServiceView {
public:
    UIOnlineService(App& _app, UI& _ui);

    // Finds the pages' parts (once the pages are built).
    void Build();
    // A tap on one of its controls; false when it is not one.
    bool OnTap(Node* _hit);
    // Once per frame: counters, the connecting page's texts, invites, spinners.
    void Update();

    // The checks before the online page (UI.MenuCheck "online").
    void MenuCheckOnline();
    // A menu map has begun: a signed-in player's socket is brought up behind the menu.
    void MenuMapBegan();
    // The pages opened (UI.MenuSet).
    void OnlineOpened();
    void ConnectingOpened();

    bool DialogueOpen(const std::string& _page) const;
    // A dialogue is open over the pages (they take no taps).
    bool AnyDialogueOpen() const;
    // Escape or Back: closes the open dialogue; false when none is open.
    bool DialogueBack();

    // The last match the service asked to join (address, id, token, custom).
    struct Join {
        std::string address, token;
        int match_id = -1;
        bool custom = false;
    };
    std::vector<Join> joins;

    // OnlineServiceView.
    void OverlayConfirm(const std::string& _tag, const std::string& _text_code, const std::string& _yes_code,
                        const std::string& _no_code, bool _alert, int _icon_no) override;
    void MenuSet(const std::string& _menu, bool _back) override;
    void MenuCheck(const std::string& _menu) override;
    void UserSetup(const APIUser* _user) override;
    void LoadoutApply(const std::string& _slot, const std::string& _value) override;
    void StatusShown(const OnlineServiceData& _data) override;
    void Sound(const std::string& _name) override;
    void MatchJoin(const std::string& _address, int _match_id, const std::string& _token,
                   bool _custom) override;
    bool InternetCheck(bool _show_dialogue) override;
    void ScreenSleep(bool _allowed) override;
    void Vibrate() override;
    void LoginDialogue(bool _open) override;
    void LoginError(const std::string& _text_code) override;
    void TermsPrompt(const std::string& _details) override;
    void TermsClose() override;
    void UsernamePrompt(const std::string& _action) override;
    void UsernameClose() override;
    void UsernameError(const std::string& _text) override;
    void LogoutBusy(bool _busy) override;
    void NotificationAlert() override;
    bool OpenUrl(const std::string& _url) override;

private:
    OnlineService& service() const;
    void DialogueSet(const std::string& _page, bool _open);
    UIInputText* Field(const std::string& _page, const std::string& _name) const;
    void CheckboxSet(Node* _box, bool _on);
    bool Checked(const Node* _box) const;
    void ButtonsShow(const OnlineServiceData& _data);
    void InvitesShow();
    void Digit(Node* _n, int _digit);

    App& app_;
    UI& ui_;
    // The user-name dialogue's mode: "set", "search" or "".
    std::string username_action_;
    int invites_shown_ = -1;
    // The request count the friends page was last told of.
    int requests_told_ = -1;
    bool invite_list_open_ = false;
    bool status_read_ = false;
};

}  // namespace twd
