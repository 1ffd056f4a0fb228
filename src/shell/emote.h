#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace twd {

class App;

// One shown emote: its picture and, in a match, its sender's name in a box.
struct Emote {
    std::string username;
    std::string emote_name;
    // The object made from the prefab "emote", and its parts.
    Node* node = nullptr;
    Node* username_text = nullptr;
    Node* username_label = nullptr;
    Node* sr = nullptr;
    // Sorts the stack: older emotes sit higher.
    double timestamp = 0;
    // The store preview's holder; null for an emote in the match's stack.
    Node* parent = nullptr;
    Vec3 target_position;
    // Real time at which it goes.
    double destroy_at = 0;

    // The name box's width in the pixel font's units, from the upper-cased text.
    static int LabelWidth(const std::string& _text);
};

// The emotes on screen: the match's stack at the left under the resources panel (at most
// four, oldest at the top) and the store's previews. Each slides to its place and goes
// after a few seconds.
class Emotes {
public:
    static constexpr size_t kStackMax = 4;
    static constexpr float kSlideStep = 0.05f;
    static constexpr double kMatchSeconds = 5.0;
    static constexpr double kPreviewSeconds = 2.5;

    explicit Emotes(App& _app);
    ~Emotes();
    Emotes(const Emotes&) = delete;
    Emotes& operator=(const Emotes&) = delete;

    // The holder the match's stack hangs from (the HUD's "Emote Stack").
    void StackSet(Node* _stack) { stack_ = _stack; }
    Node* stack() const { return stack_; }

    // Shows an emote: in the match's stack without a parent, as a store preview under
    // `_parent`. `_sound` says whether its sound may play (a preview's only while its store
    // item is selected). Null when there is nowhere to show it.
    Emote* Setup(const std::string& _username, const std::string& _emote_name, double _timestamp,
                 Node* _parent = nullptr, bool _sound = true);
    void UpdatePosition(Emote& _emote, bool _start);
    // Each frame: slide towards the targets; remove the ones whose time is up.
    void Update(double _now);
    void Destroy(Emote* _emote);
    void PreviewsClear();

    // Oldest first (the order they were shown in).
    const std::vector<std::unique_ptr<Emote>>& shown() const { return shown_; }
    const std::vector<std::unique_ptr<Emote>>& previews() const { return previews_; }

private:
    App& app_;
    Node* stack_ = nullptr;
    std::vector<std::unique_ptr<Emote>> shown_;
    std::vector<std::unique_ptr<Emote>> previews_;
};

}  // namespace twd
