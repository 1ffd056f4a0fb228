#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/colour.h"

namespace twd {

struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};
struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

// A sprite by name; the backend resolves names to a sheet and a frame.
struct SpriteRef {
    std::string name;
    bool empty() const { return name.empty(); }
};

struct TextRef {
    std::string code;   // text code, resolved by the shell's translation table
    std::string value;  // the text as shown
    std::string font;
    float size = 1.0f;
    float line_spacing = 1.0f;
    int align = 0;  // -1 left, 0 centre, 1 right
};

struct BoxCollider {
    bool enabled = false;
    float width = 1.0f, height = 1.0f;
    float offset_x = 0.0f, offset_y = 0.0f;
};

enum class TweenTarget { Position, Scale, Alpha };

struct Tween {
    TweenTarget target = TweenTarget::Position;
    Vec3 from, to;  // alpha uses x
    float duration = 0.0f;
    float elapsed = 0.0f;
    bool ease = true;
};

// Named triggers, bools and a current state. Transitions are data: a trigger
// moves to the state listed for it (from any state).
class Animator {
public:
    std::string state;
    std::map<std::string, std::string> transitions;  // trigger -> state
    std::map<std::string, bool> bools;
    std::vector<std::string> fired;  // every trigger set, in order (tests read it)
    float speed = 1.0f;
    bool enabled = true;

    void SetTrigger(const std::string& _name);
    void SetBool(const std::string& _name, bool _value) { bools[_name] = _value; }
    bool GetBool(const std::string& _name) const;
    void Play(const std::string& _state) { state = _state; }
    bool Fired(const std::string& _name) const;
};

class Node {
public:
    std::string name;
    std::string tag;
    bool active = true;
    Vec3 position;          // local; smaller z is nearer the viewer
    float rotation = 0.0f;  // degrees, counter-clockwise
    Vec2 scale{1.0f, 1.0f};
    bool mirror_x = false, mirror_y = false;
    Colour colour;
    SpriteRef sprite;
    int sprite_frame = 0;  // frame within an animated sprite
    bool has_text = false;
    TextRef text;
    BoxCollider collider;
    Animator animator;
    std::vector<Tween> tweens;
    // Free-form values a prefab may carry (e.g. a marker's kind).
    std::map<std::string, std::string> values;

    Node() = default;
    explicit Node(std::string _name) : name(std::move(_name)) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Node* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }

    Node* AddChild(std::unique_ptr<Node> _child);
    Node* AddChild(const std::string& _name);
    // Direct child by name, or null.
    Node* Find(const std::string& _name) const;
    // Any descendant by a "/"-separated path of names ("Graphic/boat-mast").
    Node* FindPath(const std::string& _path) const;
    // Depth-first search of descendants by name.
    Node* FindDeep(const std::string& _name) const;
    std::unique_ptr<Node> Detach(Node* _child);
    void ClearChildren() { children_.clear(); }

    // Active here and in every ancestor.
    bool ActiveInHierarchy() const;
    Vec3 WorldPosition() const;
    Vec2 WorldScale() const;
    float WorldAlpha() const;

    std::unique_ptr<Node> Clone() const;

    void TweenTo(TweenTarget _target, Vec3 _to, float _duration, bool _ease = true);
    void StepTweens(float _dt);

    // Set by Scene::Destroy; the node is removed when the delay runs out.
    float destroy_in = -1.0f;
    // Marks this node and its ancestors as having a tween or a pending removal somewhere
    // below, so the scene's update walks only the branches that have work.
    void MarkWork() {
        for (Node* n = this; n && !n->work_; n = n->parent_) n->work_ = true;
    }
    bool has_work() const { return work_; }
    // The scene's update found nothing left to do in this branch.
    void ClearWork() { work_ = false; }

private:
    Node* parent_ = nullptr;
    // This node or one below it may have work; a node's ancestors are marked whenever it is.
    bool work_ = false;
    std::vector<std::unique_ptr<Node>> children_;
};

// One cell of a tile-map layer.
struct TileCell {
    int16_t list = -1;  // piece list index within the layer, -1 = empty
    int16_t piece = -1;
    Colour colour;
    uint8_t rotation = 0;  // quarter turns counter-clockwise
    bool mirror_x = false, mirror_y = false;
    bool empty() const { return list < 0; }
};

// A named layer of cells; each cell shows a piece of a named piece list.
class Tilemap {
public:
    std::string name;
    float z = 0.0f;  // draw order among layers and nodes
    bool visible = true;
    Colour colour;  // tints the whole layer (alpha fades it)

    explicit Tilemap(std::string _name = "") : name(std::move(_name)) {}

    void Set(int _x, int _y, const std::string& _list, int _piece);
    void SetColour(int _x, int _y, Colour _colour);
    void SetTransform(int _x, int _y, int _rotation, bool _mirror_x, bool _mirror_y);
    void Clear(int _x, int _y);
    void ClearAll();
    const TileCell* Get(int _x, int _y) const;
    bool Has(int _x, int _y) const { return Get(_x, _y) != nullptr; }
    // Name of the piece list a cell uses ("" when empty).
    const std::string& ListName(int16_t _list) const;
    int ListIndex(const std::string& _list);
    size_t size() const { return cells_.size(); }
    void ForEach(const std::function<void(int, int, const TileCell&)>& _fn) const;
    // Together the layer's cells and piece lists as they are now: `id` is this layer's alone
    // in the process, `changes` moves on with every change of a cell or a list. A drawing
    // that remembers both knows, without reading the cells, whether it still shows them.
    uint64_t id() const { return stamp_.id; }
    uint64_t changes() const { return stamp_.changes; }

private:
    // A copy is a layer of its own (it changes apart from the original from now on), and what
    // a move leaves behind is another layer too; the cells and lists copy and move as usual.
    struct Stamp {
        static uint64_t NextId();
        uint64_t id = NextId();
        uint64_t changes = 0;
        Stamp() = default;
        Stamp(const Stamp&) {}
        Stamp& operator=(const Stamp&) {
            id = NextId();
            changes = 0;
            return *this;
        }
        Stamp(Stamp&& _other) noexcept : id(_other.id), changes(_other.changes) {
            _other.id = NextId();
            _other.changes = 0;
        }
        Stamp& operator=(Stamp&& _other) noexcept {
            id = _other.id;
            changes = _other.changes;
            _other.id = NextId();
            _other.changes = 0;
            return *this;
        }
    };
    static uint64_t Key(int _x, int _y) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(_x)) << 32) | static_cast<uint32_t>(_y);
    }
    std::unordered_map<uint64_t, TileCell> cells_;
    std::vector<std::string> lists_;
    Stamp stamp_;
};

// Orthographic camera: `half_height` world units from the centre to the top edge.
class Camera {
public:
    Vec2 position;
    float half_height = 5.0f;
    Colour background{0, 0, 0, 255};

    Vec2 ScreenToWorld(Vec2 _screen, int _screen_w, int _screen_h) const;
    Vec2 WorldToScreen(Vec2 _world, int _screen_w, int _screen_h) const;
    // World units per screen pixel.
    float UnitsPerPixel(int _screen_h) const { return _screen_h > 0 ? 2.0f * half_height / _screen_h : 0.0f; }
};

// A node tree read from assets/scenes/*.json: layout is data, code finds children by name.
class Prefab {
public:
    std::unique_ptr<Node> root;

    // Parses a prefab document; returns null (and sets _error) when it cannot.
    static std::unique_ptr<Prefab> Parse(const std::string& _json, std::string* _error = nullptr);
    static std::unique_ptr<Prefab> LoadFile(const std::string& _path, std::string* _error = nullptr);
    std::unique_ptr<Node> Instantiate() const { return root ? root->Clone() : std::make_unique<Node>(); }
};

// The in-memory scene every backend draws from.
class Scene {
public:
    Scene();
    Node& root() { return *root_; }
    Camera camera;

    // Layers by name, created on first use.
    Tilemap& Layer(const std::string& _name);
    Tilemap* FindLayer(const std::string& _name);
    const std::map<std::string, Tilemap>& layers() const { return layers_; }

    // Creates a copy of the prefab under `_parent` (root when null) at a local position.
    Node* Instantiate(const Prefab& _prefab, Node* _parent, Vec3 _position);
    // Removes the node after `_delay` seconds (0: at the end of this frame's update).
    void Destroy(Node* _node, float _delay = 0.0f);
    // Advances tweens and delayed destruction.
    void Update(float _dt);

    // Topmost (smallest world z) active, enabled collider containing the world point; the
    // interface's colliders are not in the world.
    Node* PointQuery(Vec2 _world) const;
    // The same among the interface's colliders, at a point in interface units.
    Node* PointQueryScreen(Vec2 _interface) const;

    // The interface is drawn over the world in its own units: (0, 0) at the screen's centre,
    // y up, kScreenUnits across the screen's height.
    static constexpr float kScreenUnits = 15.0f;
    static Vec2 ScreenToInterface(Vec2 _screen, int _screen_w, int _screen_h);
    static Vec2 InterfaceToScreen(Vec2 _interface, int _screen_w, int _screen_h);

    // Prefabs by file stem, loaded once from the scenes folder.
    const Prefab* GetPrefab(const std::string& _name);
    void SetScenesFolder(std::string _folder) { scenes_folder_ = std::move(_folder); }

private:
    std::unique_ptr<Node> root_;
    std::map<std::string, Tilemap> layers_;
    std::map<std::string, std::unique_ptr<Prefab>> prefabs_;
    std::string scenes_folder_;
};

}  // namespace twd
