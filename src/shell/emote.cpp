/*
 * Shows emotes as short-lived nodes, either stacked in the match with the sender's name or as
 * nameless previews under a given parent. Setup builds one and files it in shown_ or previews_,
 * Update slides the nodes and removes those whose time is up, and Destroy closes the gap left in
 * the stack. Stacked nodes are also listed in match.emotes, and the two lists must be kept in
 * step.
 */
#include "shell/emote.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/platform.h"
#include "shell/app.h"

namespace twd {

// Adds up glyph widths in font pixels, ignoring case and leaving out the gaps between letters:
// "Ivy" is 1 + 5 + 5 = 11. It counts bytes, so a character of several bytes adds a width for each.
int Emote::LabelWidth(const std::string& _text) {
    int width = 0;
    // The unsigned type matters: std::toupper is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    for (unsigned char c : _text) {
        const char u = static_cast<char>(std::toupper(c));
        if (u == '.' || u == 'I') {
            width += 1;
        } else if (u == '-' || u == '1' || u == 'E' || u == 'F' || u == 'L' || u == 'T' || u == 'Z') {
            width += 3;
        } else if (u == 'M' || u == 'N' || u == 'V' || u == 'W' || u == 'X' || u == 'Y') {
            width += 5;
        } else {
            width += 4;
        }
    }
    return width;
}

Emotes::Emotes(App& _app) : app_(_app) {}

Emotes::~Emotes() = default;

// A null _parent means a match emote; otherwise this is a preview. The returned pointer is owned
// by the lists here and is valid until the emote is destroyed. It is null when there is no holder
// or prefab.
Emote* Emotes::Setup(const std::string& _username, const std::string& _emote_name, double _timestamp,
                     Node* _parent, bool _sound) {
    Scene& scene = app_.platform.scene();
    Node* holder = _parent ? _parent : stack_;
    const Prefab* prefab = scene.GetPrefab("emote");
    // This comes before a full stack makes room, so a failed call doesn't cost an emote already on
    // screen.
    if (!holder || !prefab) return nullptr;
    // A full stack makes room: the oldest shown goes first.
    if (!_parent && shown_.size() >= kStackMax) Destroy(shown_.front().get());

    auto e = std::make_unique<Emote>();
    e->node = scene.Instantiate(*prefab, holder, {0, 0, 0});
    e->username_text = e->node->FindDeep("emote-username");
    e->username_label = e->node->FindDeep("emote-username-label");
    e->sr = e->node->FindDeep("emote-image");
    e->parent = _parent;
    e->timestamp = _timestamp;
    e->username = _username.empty() ? "unknown" : _username;
    e->emote_name = _emote_name;
    // An unknown name keeps the prefab's own image. ArtHas also says yes when the sheet's index
    // can't be read, and then the name is used unchecked.
    if (e->sr && app_.ArtHas("emotes", _emote_name)) e->sr->sprite.name = _emote_name;
    if (_sound && app_.sound.sfx) app_.sound.SoundPlay("emote");

    if (!_parent) {
        if (e->username_text) {
            e->username_text->has_text = true;
            e->username_text->text.code.clear();
            e->username_text->text.value = e->username;
        }
        // For "Ivy" the width is 11 * 0.047 + 3 * 0.094 + 0.188 = 0.987, the middle term being a
        // share for each letter. It is set before the name is placed, since the name goes half
        // that width along the box.
        if (e->username_label) {
            // The box grows with the name, in the pixel font's widths.
            e->username_label->scale.x = static_cast<float>(Emote::LabelWidth(e->username)) * 0.047f +
                                         static_cast<float>(e->username.size()) * 0.094f + 0.188f;
            if (e->username_text)
                e->username_text->position.x =
                    e->username_label->position.x + e->username_label->scale.x * 0.5f;
        }
    } else {
        e->node->position = {0, 0, -0.1f};
        e->node->animator.speed = 2.0f;
    }
    if (e->username_text) e->username_text->active = !_parent;
    if (e->username_label) e->username_label->active = !_parent;
    e->destroy_at = app_.platform.clock().real_time + (_parent ? kPreviewSeconds : kMatchSeconds);

    // The unique_ptr is moved into a list next, so the address is kept for the last steps and the
    // caller.
    Emote* out = e.get();
    if (_parent) {
        previews_.push_back(std::move(e));
    } else {
        shown_.push_back(std::move(e));
        app_.match.emotes.push_back(out->node);
    }
    UpdatePosition(*out, true);
    return out;
}

// A slot depends on how many shown emotes have an earlier timestamp, not on order of arrival. The
// earliest sits at y -2.0, the next at -3.6, then -5.2. With _start the node appears in its slot;
// otherwise it slides there in Update.
void Emotes::UpdatePosition(Emote& _emote, bool _start) {
    if (_emote.parent) {
        // A preview's target is where it already stands, so sliding leaves it alone.
        _emote.target_position = _emote.node->position;
        return;
    }
    int k = 0;
    for (const auto& other : shown_)
        if (other.get() != &_emote && other->timestamp < _emote.timestamp) ++k;
    _emote.target_position = {-1.6f, -((k + 1) * 1.6f + 0.4f), 0.0f};
    if (_start) _emote.node->position = _emote.target_position;
}

// _now must come from the platform's real_time clock, which Setup used for destroy_at.
void Emotes::Update(double _now) {
    auto slide = [](Emote& _e) {
        Vec3& p = _e.node->position;
        const Vec3 t = _e.target_position;
        const float dx = t.x - p.x, dy = t.y - p.y, dz = t.z - p.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // Stopping here also avoids dividing by a distance of almost zero below.
        if (d2 <= 1e-10f) return;
        if (d2 < kSlideStep * kSlideStep) {
            p = t;
            return;
        }
        const float s = kSlideStep / std::sqrt(d2);
        p = {p.x + dx * s, p.y + dy * s, p.z + dz * s};
    };
    for (auto& e : shown_) slide(*e);
    for (auto& e : previews_) slide(*e);
    // Expired emotes are gathered first because Destroy erases from the very lists being walked.
    std::vector<Emote*> due;
    for (auto& e : shown_)
        if (_now >= e->destroy_at) due.push_back(e.get());
    for (auto& e : previews_)
        if (_now >= e->destroy_at) due.push_back(e.get());
    for (Emote* e : due) Destroy(e);
}

void Emotes::Destroy(Emote* _emote) {
    auto take = [&](std::vector<std::unique_ptr<Emote>>& _list) {
        auto it =
            std::find_if(_list.begin(), _list.end(), [&](const auto& _e) { return _e.get() == _emote; });
        if (it == _list.end()) return false;
        // The node leaves the scene before the entry that points to it is erased.
        if ((*it)->node && (*it)->node->parent()) (*it)->node->parent()->Detach((*it)->node);
        _list.erase(it);
        return true;
    };
    // Erasing the entry frees _emote, so its node pointer is copied out beforehand. Afterwards it
    // serves just as a value to look for in match.emotes.
    Node* node = _emote->node;
    if (take(shown_)) {
        auto& m = app_.match.emotes;
        // Drops the node from the match's list too, which would otherwise keep a pointer to a node
        // no longer in the scene.
        m.erase(std::remove(m.begin(), m.end(), node), m.end());
        // The stack closes up.
        for (auto& e : shown_) UpdatePosition(*e, false);
    } else {
        // Previews were never added to match.emotes and hold no slot, so nothing else needs
        // updating.
        take(previews_);
    }
}

// The loop ends because each Destroy takes one entry off the list.
void Emotes::PreviewsClear() {
    while (!previews_.empty()) Destroy(previews_.back().get());
}

}  // namespace twd
