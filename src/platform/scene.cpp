/*
 * Keeps a tree of nodes with tweens and timed removals, plus tile layers, camera conversions, hit
 * queries and prefabs read from JSON. Parents own their children and children point back, so world
 * position, scale and alpha are worked out by walking upwards on each call. Nodes with something
 * to animate or remove carry a work mark; Scene::Update descends only through marked nodes and
 * clears the marks once a branch settles. Prefabs are loaded once, cached by name and instantiated
 * from there.
 */
#include "platform/scene.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/files.h"
#include "platform/log.h"

namespace twd {

// The trigger is recorded even when it has no transition, so Fired still sees it. The next state
// depends on the trigger alone, not on the current state.
void Animator::SetTrigger(const std::string& _name) {
    fired.push_back(_name);
    auto it = transitions.find(_name);
    if (it != transitions.end()) state = it->second;
}

bool Animator::GetBool(const std::string& _name) const {
    auto it = bools.find(_name);
    return it != bools.end() && it->second;
}

bool Animator::Fired(const std::string& _name) const {
    return std::find(fired.begin(), fired.end(), _name) != fired.end();
}

Node* Node::AddChild(std::unique_ptr<Node> _child) {
    _child->parent_ = this;
    // A subtree may arrive with work already waiting; without a mark on this node Update would
    // never descend to it.
    if (_child->work_) MarkWork();
    children_.push_back(std::move(_child));
    return children_.back().get();
}

Node* Node::AddChild(const std::string& _name) {
    return AddChild(std::make_unique<Node>(_name));
}

Node* Node::Find(const std::string& _name) const {
    for (auto& c : children_)
        if (c->name == _name) return c.get();
    return nullptr;
}

// Matches one direct child per slash-separated part and gives null at the first miss. Empty parts
// count: an empty path or a trailing slash looks for a child whose name is empty.
Node* Node::FindPath(const std::string& _path) const {
    const Node* cur = this;
    size_t start = 0;
    while (cur && start <= _path.size()) {
        size_t slash = _path.find('/', start);
        std::string part =
            _path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        cur = cur->Find(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Node*>(cur);
}

// Depth first: a match deep under the first child wins over a direct second child of the same
// name.
Node* Node::FindDeep(const std::string& _name) const {
    for (auto& c : children_) {
        if (c->name == _name) return c.get();
        if (Node* n = c->FindDeep(_name)) return n;
    }
    return nullptr;
}

// Hands ownership of a direct child to the caller, who must keep the result or the subtree is
// destroyed. Null when _child is not directly below this node.
std::unique_ptr<Node> Node::Detach(Node* _child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == _child) {
            // Moved out before the erase, which would otherwise destroy the node.
            std::unique_ptr<Node> out = std::move(*it);
            children_.erase(it);
            out->parent_ = nullptr;
            return out;
        }
    }
    return nullptr;
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->active) return false;
    return true;
}

Vec3 Node::WorldPosition() const {
    // Children follow their parent's position and scale; rotation only turns the art.
    Vec3 p = position;
    // Applies one parent at a time, innermost first: x = 2 under a parent at 10 with scale 3
    // becomes 10 + 2 * 3 = 16. z adds up unscaled.
    for (const Node* n = parent_; n; n = n->parent_) {
        p.x = n->position.x + p.x * n->scale.x;
        p.y = n->position.y + p.y * n->scale.y;
        p.z = n->position.z + p.z;
    }
    return p;
}

Vec2 Node::WorldScale() const {
    Vec2 s = scale;
    for (const Node* n = parent_; n; n = n->parent_) {
        s.x *= n->scale.x;
        s.y *= n->scale.y;
    }
    return s;
}

float Node::WorldAlpha() const {
    float a = colour.a / 255.0f;
    for (const Node* n = parent_; n; n = n->parent_) a *= n->colour.a / 255.0f;
    return a;
}

// Copies the subtree without running tweens or a pending removal. The copy has no parent until
// someone adds it, and it keeps the animator's state but not its list of fired triggers.
std::unique_ptr<Node> Node::Clone() const {
    auto n = std::make_unique<Node>(name);
    n->tag = tag;
    n->active = active;
    n->position = position;
    n->rotation = rotation;
    n->scale = scale;
    n->mirror_x = mirror_x;
    n->mirror_y = mirror_y;
    n->colour = colour;
    n->sprite = sprite;
    n->sprite_frame = sprite_frame;
    n->has_text = has_text;
    n->text = text;
    n->collider = collider;
    n->animator = animator;
    n->animator.fired.clear();
    n->values = values;
    for (auto& c : children_) n->AddChild(c->Clone());
    return n;
}

// Starts from the node's current value, so replacing a tween halfway continues from where it
// stands without a jump.
void Node::TweenTo(TweenTarget _target, Vec3 _to, float _duration, bool _ease) {
    MarkWork();
    Tween t;
    t.target = _target;
    t.to = _to;
    t.duration = _duration;
    t.ease = _ease;
    switch (_target) {
        case TweenTarget::Position:
            t.from = position;
            break;
        case TweenTarget::Scale:
            t.from = {scale.x, scale.y, 0};
            break;
        case TweenTarget::Alpha:
            // Alpha travels in the x component as 0 … 1; StepTweens turns it back into a byte.
            t.from = {colour.a / 255.0f, 0, 0};
            break;
    }
    // A new tween of the same target replaces the running one.
    tweens.erase(
        std::remove_if(tweens.begin(), tweens.end(), [&](const Tween& o) { return o.target == _target; }),
        tweens.end());
    tweens.push_back(t);
    // Without a duration the target value applies at once instead of at the next Update. A step of
    // 0 adds no time to the node's other tweens.
    if (_duration <= 0) StepTweens(0);
}

void Node::StepTweens(float _dt) {
    for (auto& t : tweens) {
        // The animator's speed scales every tween of the node; at 0 they stand still and stay
        // pending.
        t.elapsed += _dt * animator.speed;
        // Capped at 1 so a long frame lands on the target instead of passing it.
        float f = t.duration > 0 ? std::min(1.0f, t.elapsed / t.duration) : 1.0f;
        // Smoothstep, slow at both ends: 0.25 becomes 0.0625 * 2.5 = 0.15625, while 0, 0.5 and 1
        // stay put.
        if (t.ease) f = f * f * (3 - 2 * f);
        Vec3 v{t.from.x + (t.to.x - t.from.x) * f, t.from.y + (t.to.y - t.from.y) * f,
               t.from.z + (t.to.z - t.from.z) * f};
        switch (t.target) {
            case TweenTarget::Position:
                position = v;
                break;
            case TweenTarget::Scale:
                scale = {v.x, v.y};
                break;
            case TweenTarget::Alpha:
                // Adding 0.5 rounds to the nearest byte, as the cast alone would cut off the
                // fraction.
                colour.a = static_cast<uint8_t>(std::clamp(v.x, 0.0f, 1.0f) * 255.0f + 0.5f);
                break;
        }
    }
    // Finished tweens go only after the loop has written their end value.
    tweens.erase(
        std::remove_if(tweens.begin(), tweens.end(), [](const Tween& t) { return t.elapsed >= t.duration; }),
        tweens.end());
}

// --- Tilemap ---

uint64_t Tilemap::Stamp::NextId() {
    static std::atomic<uint64_t> next{1};  // server rooms draw on several threads
    // Relaxed order is enough: the ids only have to differ, and they order no other memory.
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Finds the list's index, adding the name on first use. Cells store these indices, so entries must
// not be removed or reordered; ClearAll leaves the names in place for that reason.
int Tilemap::ListIndex(const std::string& _list) {
    for (size_t i = 0; i < lists_.size(); ++i)
        if (lists_[i] == _list) return static_cast<int>(i);
    lists_.push_back(_list);
    ++stamp_.changes;
    return static_cast<int>(lists_.size() - 1);
}

void Tilemap::ClearAll() {
    if (!cells_.empty()) ++stamp_.changes;
    cells_.clear();
}

// Gives a static empty string for an index out of range, so the returned reference is valid either
// way.
const std::string& Tilemap::ListName(int16_t _list) const {
    static const std::string kEmpty;
    if (_list < 0 || static_cast<size_t>(_list) >= lists_.size()) return kEmpty;
    return lists_[_list];
}

// Replaces list and piece but keeps the colour and transform of a cell that already exists. _piece
// is stored in 16 bits and must fit.
void Tilemap::Set(int _x, int _y, const std::string& _list, int _piece) {
    TileCell& c = cells_[Key(_x, _y)];
    c.list = static_cast<int16_t>(ListIndex(_list));
    c.piece = static_cast<int16_t>(_piece);
    ++stamp_.changes;
}

void Tilemap::SetColour(int _x, int _y, Colour _colour) {
    auto it = cells_.find(Key(_x, _y));
    // Without a tile there is nothing to tint and no cell is created, so call Set first.
    if (it == cells_.end()) return;
    it->second.colour = _colour;
    ++stamp_.changes;
}

void Tilemap::SetTransform(int _x, int _y, int _rotation, bool _mirror_x, bool _mirror_y) {
    auto it = cells_.find(Key(_x, _y));
    if (it == cells_.end()) return;
    // Wraps quarter turns into 0 … 3, negative ones included: -1 becomes 3 and 5 becomes 1.
    it->second.rotation = static_cast<uint8_t>(((_rotation % 4) + 4) % 4);
    it->second.mirror_x = _mirror_x;
    it->second.mirror_y = _mirror_y;
    ++stamp_.changes;
}

void Tilemap::Clear(int _x, int _y) {
    if (cells_.erase(Key(_x, _y)) > 0) ++stamp_.changes;
}

const TileCell* Tilemap::Get(int _x, int _y) const {
    auto it = cells_.find(Key(_x, _y));
    return it == cells_.end() ? nullptr : &it->second;
}

void Tilemap::ForEach(const std::function<void(int, int, const TileCell&)>& _fn) const {
    // The key holds x in its upper 32 bits and y in its lower; the signed casts bring negative
    // coordinates back. The callback must not erase the cell it is given, as the loop still stands
    // on it.
    for (auto& [k, c] : cells_) _fn(static_cast<int32_t>(k >> 32), static_cast<int32_t>(k & 0xFFFFFFFFu), c);
}

// --- Camera ---

Vec2 Camera::ScreenToWorld(Vec2 _screen, int _w, int _h) const {
    // The screen centre maps to the camera position and y flips. With 0.01 units per pixel, an 800
    // x 600 screen and the camera at the origin, pixel (500, 200) becomes (1, 1).
    float upp = UnitsPerPixel(_h);
    return {position.x + (_screen.x - _w * 0.5f) * upp, position.y - (_screen.y - _h * 0.5f) * upp};
}

Vec2 Camera::WorldToScreen(Vec2 _world, int _w, int _h) const {
    float upp = UnitsPerPixel(_h);
    if (upp <= 0) return {0, 0};
    return {(_world.x - position.x) / upp + _w * 0.5f, _h * 0.5f - (_world.y - position.y) / upp};
}

// --- Prefab ---

namespace {
// Anything but an array of at least three entries gives the default colour. A non-numeric entry
// throws, which Prefab::Parse catches.
Colour ParseColour(const nlohmann::json& _j) {
    Colour c;
    if (_j.is_array() && _j.size() >= 3) {
        c.r = _j[0].get<uint8_t>();
        c.g = _j[1].get<uint8_t>();
        c.b = _j[2].get<uint8_t>();
        if (_j.size() >= 4) c.a = _j[3].get<uint8_t>();
    }
    return c;
}

// Builds a node and, by recursion, its children. Missing keys take defaults, and an optional block
// of the wrong kind is skipped, but a plain field of the wrong type throws and fails the whole
// prefab.
std::unique_ptr<Node> ParseNode(const nlohmann::json& _j) {
    auto n = std::make_unique<Node>(_j.value("name", std::string()));
    n->tag = _j.value("tag", std::string());
    n->active = _j.value("active", true);
    if (auto it = _j.find("position"); it != _j.end() && it->is_array()) {
        // A short array fills up with zeros, while scale below is ignored unless it has both
        // numbers.
        n->position.x = it->size() > 0 ? (*it)[0].get<float>() : 0;
        n->position.y = it->size() > 1 ? (*it)[1].get<float>() : 0;
        n->position.z = it->size() > 2 ? (*it)[2].get<float>() : 0;
    }
    if (auto it = _j.find("scale"); it != _j.end() && it->is_array() && it->size() >= 2)
        n->scale = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    n->rotation = _j.value("rotation", 0.0f);
    n->mirror_x = _j.value("mirror_x", false);
    n->mirror_y = _j.value("mirror_y", false);
    if (auto it = _j.find("colour"); it != _j.end()) n->colour = ParseColour(*it);
    n->sprite.name = _j.value("sprite", std::string());
    if (auto it = _j.find("text"); it != _j.end() && it->is_object()) {
        n->has_text = true;
        n->text.code = it->value("code", std::string());
        n->text.value = it->value("value", std::string());
        n->text.font = it->value("font", std::string());
        n->text.size = it->value("size", 1.0f);
        n->text.line_spacing = it->value("line_spacing", 1.0f);
        n->text.align = it->value("align", 0);
    }
    if (auto it = _j.find("collider"); it != _j.end() && it->is_object()) {
        n->collider.enabled = it->value("enabled", true);
        n->collider.width = it->value("width", 1.0f);
        n->collider.height = it->value("height", 1.0f);
        n->collider.offset_x = it->value("offset_x", 0.0f);
        n->collider.offset_y = it->value("offset_y", 0.0f);
    }
    if (auto it = _j.find("animator"); it != _j.end() && it->is_object()) {
        n->animator.state = it->value("state", std::string());
        if (auto t = it->find("transitions"); t != it->end() && t->is_object())
            for (auto& [k, v] : t->items()) n->animator.transitions[k] = v.get<std::string>();
    }
    // Values are kept as strings: text goes in without quotes, anything else as its JSON form, so
    // true becomes "true".
    if (auto it = _j.find("values"); it != _j.end() && it->is_object())
        for (auto& [k, v] : it->items()) n->values[k] = v.is_string() ? v.get<std::string>() : v.dump();
    if (auto it = _j.find("children"); it != _j.end() && it->is_array())
        for (auto& c : *it) n->AddChild(ParseNode(c));
    return n;
}
}  // namespace

std::unique_ptr<Prefab> Prefab::Parse(const std::string& _json, std::string* _error) {
    try {
        auto j = nlohmann::json::parse(_json);
        if (!j.is_object()) throw std::runtime_error("a prefab must be a JSON object");
        auto p = std::make_unique<Prefab>();
        p->root = ParseNode(j);
        return p;
    } catch (const std::exception& e) {
        if (_error) *_error = e.what();
        return nullptr;
    }
}

std::unique_ptr<Prefab> Prefab::LoadFile(const std::string& _path, std::string* _error) {
    std::ifstream in(_path, std::ios::binary);
    if (!in) {
        if (_error) *_error = "cannot open " + _path;
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), _error);
}

// --- Scene ---

Scene::Scene() : root_(std::make_unique<Node>("Root")) {}

Tilemap& Scene::Layer(const std::string& _name) {
    auto it = layers_.find(_name);
    if (it == layers_.end()) it = layers_.emplace(_name, Tilemap(_name)).first;
    return it->second;
}

Tilemap* Scene::FindLayer(const std::string& _name) {
    auto it = layers_.find(_name);
    return it == layers_.end() ? nullptr : &it->second;
}

Node* Scene::Instantiate(const Prefab& _prefab, Node* _parent, Vec3 _position) {
    auto n = _prefab.Instantiate();
    // Replaces the position stored in the prefab's root; the two are not added.
    n->position = _position;
    return (_parent ? _parent : root_.get())->AddChild(std::move(n));
}

// Frees nothing itself: the node stays in the tree until an Update takes it out, so pointers to it
// last until then. With no delay it is switched off at once. The scene's root is never removed, as
// UpdateNode checks only children.
void Scene::Destroy(Node* _node, float _delay) {
    if (!_node) return;
    // Zero or more means a removal is pending, so a negative delay is raised to 0.
    _node->destroy_in = std::max(0.0f, _delay);
    _node->MarkWork();
    _node->active = _delay > 0 ? _node->active : false;
}

namespace {
// Returns whether anything in the subtree still waits: a running tween or a pending removal.
bool UpdateNode(Node& _n, float _dt) {
    if (!_n.tweens.empty()) _n.StepTweens(_dt);
    bool pending = !_n.tweens.empty();
    auto& kids = const_cast<std::vector<std::unique_ptr<Node>>&>(_n.children());
    for (size_t i = 0; i < kids.size();) {
        Node* c = kids[i].get();
        if (!c->has_work()) {
            ++i;
            continue;
        }
        if (c->destroy_in >= 0) {
            // A delay of 0.5 with steps of 0.2 leaves 0.3, then 0.1, and the third step removes
            // the node.
            c->destroy_in -= _dt;
            if (c->destroy_in <= 0) {
                // Destroys the whole subtree. i stays as it is because the next sibling moves into
                // this slot.
                kids.erase(kids.begin() + static_cast<long>(i));
                continue;
            }
        }
        // UpdateNode stands first so that it runs in any case. A pending removal keeps the mark
        // even when the subtree is idle; otherwise the countdown would stop.
        const bool below = UpdateNode(*c, _dt) || c->destroy_in >= 0;
        if (!below) c->ClearWork();
        pending = below || pending;
        ++i;
    }
    return pending;
}

// `_screen` asks for the interface (subtrees whose value "space" is "screen"), otherwise
// the world; a "none" subtree is out of the picture and cannot be hit either.
void Query(const Node& _n, Vec2 _p, bool _screen, bool _in_screen, Node*& _best, float& _best_z) {
    if (!_n.active) return;
    auto it = _n.values.find("space");
    if (it != _n.values.end()) {
        if (it->second == "none") return;
        if (it->second == "screen") _in_screen = true;
    }
    // World nodes are still walked in an interface query, since a "screen" subtree may lie below
    // them.
    if (_in_screen && !_screen) return;
    if (_n.collider.enabled && _in_screen == _screen) {
        Vec3 w = _n.WorldPosition();
        Vec2 s = _n.WorldScale();
        // A negative scale flips the art, but the half sizes must stay positive for the
        // comparison.
        float hw = std::fabs(_n.collider.width * s.x) * 0.5f, hh = std::fabs(_n.collider.height * s.y) * 0.5f;
        float cx = w.x + _n.collider.offset_x * s.x, cy = w.y + _n.collider.offset_y * s.y;
        // The smallest z wins, and on equal z the node visited later, so later siblings and
        // children beat earlier ones. Edges count as hits.
        if (_p.x >= cx - hw && _p.x <= cx + hw && _p.y >= cy - hh && _p.y <= cy + hh &&
            (!_best || w.z <= _best_z)) {
            _best = const_cast<Node*>(&_n);
            _best_z = w.z;
        }
    }
    // Children are tested even when the point misses this node, as its collider does not bound
    // theirs.
    for (auto& c : _n.children()) Query(*c, _p, _screen, _in_screen, _best, _best_z);
}
}  // namespace

void Scene::Update(float _dt) {
    // Most frames nothing animates or waits for removal: nothing below the root is marked.
    if (!root_->has_work()) return;
    if (!UpdateNode(*root_, _dt)) root_->ClearWork();
}

Node* Scene::PointQuery(Vec2 _world) const {
    Node* best = nullptr;
    // The start value has no effect: Query takes the first hit while best is null.
    float best_z = 0;
    Query(*root_, _world, false, false, best, best_z);
    return best;
}

Node* Scene::PointQueryScreen(Vec2 _interface) const {
    Node* best = nullptr;
    float best_z = 0;
    Query(*root_, _interface, true, false, best, best_z);
    return best;
}

Vec2 Scene::ScreenToInterface(Vec2 _screen, int _screen_w, int _screen_h) {
    // Pixels per interface unit follow from the height alone, so a wider screen shows more units
    // sideways. The fallback of 1 avoids dividing by zero when there is no height.
    float ppu = _screen_h > 0 ? _screen_h / kScreenUnits : 1.0f;
    return {(_screen.x - _screen_w * 0.5f) / ppu, (_screen_h * 0.5f - _screen.y) / ppu};
}

Vec2 Scene::InterfaceToScreen(Vec2 _interface, int _screen_w, int _screen_h) {
    float ppu = _screen_h > 0 ? _screen_h / kScreenUnits : 1.0f;
    return {_interface.x * ppu + _screen_w * 0.5f, _screen_h * 0.5f - _interface.y * ppu};
}

const Prefab* Scene::GetPrefab(const std::string& _name) {
    auto it = prefabs_.find(_name);
    if (it != prefabs_.end()) return it->second.get();
    std::string folder = scenes_folder_.empty() ? Files::AssetPath("scenes") : scenes_folder_;
    std::string err;
    auto p = Prefab::LoadFile(folder + "/" + _name + ".json", &err);
    // A failed load is cached as an empty node under the same name, so callers never get null and
    // the file is neither retried nor logged again.
    if (!p) {
        Log::Dev("prefab " + _name + " could not be read: " + err);
        p = std::make_unique<Prefab>();
        p->root = std::make_unique<Node>(_name);
    }
    return (prefabs_[_name] = std::move(p)).get();
}

}  // namespace twd
