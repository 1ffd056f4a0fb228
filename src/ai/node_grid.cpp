/*
 * Lays the inner tiles of a map out as a search grid and supplies the reusable scratch marks for
 * searching it. Nodes, tiles and coordinates share one flat index, so a slot number means the same
 * cell in each table; border slots hold null. Marks are borrowed with MarksTake, readied by Begin
 * and handed back through MarksGive.
 */
#include "ai/node_grid.h"

#include "world/map.h"

namespace twd::ai {

Node::Node(const Coord& _coord, NodeGrid* _grid) : tile(_coord.tile), x(_coord.x), y(_coord.y), grid_(_grid) {
    // With height 10, (3, 4) becomes 34; the NodeGrid constructor reverses it as 34 / 10 = 3 and
    // 34 % 10 = 4.
    index = x * _grid->height + y;
}

std::vector<Node*> Node::neighbours() const {
    std::vector<Node*> out;
    out.reserve(4);
    const int w = grid_->width, h = grid_->height;
    auto add = [&](int _x, int _y) {
        if (_x >= 1 && _x < w - 1 && _y >= 1 && _y < h - 1) out.push_back(grid_->GetNode(_x, _y));
    };
    add(x - 1, y);
    add(x, y - 1);
    add(x, y + 1);
    add(x + 1, y);
    return out;
}

uint32_t SearchMarks::Begin(size_t _size) {
    if (mark.size() != _size) {
        mark.assign(_size, 0);
        cell.assign(_size, Cell::kPlain);
        g.assign(_size, 0);
        generation = 0;
    }
    // Generations live in the upper 30 bits; on wrap-around the marks are cleared once.
    if (++generation >= (1u << 30)) {
        // Marks from before the wrap could otherwise equal a reused generation. Counting restarts
        // at 1 because 0 is what cleared marks hold.
        std::fill(mark.begin(), mark.end(), 0);
        generation = 1;
    }
    open.Reset(_size);
    excluded.clear();
    return generation;
}

NodeGrid::NodeGrid(Team* _team, const Map& _map)
    : width(_map.width), height(_map.height), team(_team), map_(&_map), tiles_seen_(_map.tiles.size()) {
    if (width <= 0 || height <= 0) return;
    nodes_.assign(static_cast<size_t>(width) * height, nullptr);
    // A width of 1 would give -1, which turns into a huge size in the reserve below.
    const int inner_w = std::max(0, width - 2), inner_h = std::max(0, height - 2);
    storage_.reserve(static_cast<size_t>(inner_w) * inner_h);
    for (int x = 1; x <= width - 2; ++x)
        for (int y = 1; y <= height - 2; ++y) storage_.emplace_back(Coord(x, y, &_map), this);
    tiles_.assign(nodes_.size(), nullptr);
    xs_.resize(nodes_.size());
    ys_.resize(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) {
        xs_[i] = static_cast<int16_t>(static_cast<int>(i) / height);
        ys_[i] = static_cast<int16_t>(static_cast<int>(i) % height);
    }
    for (Node& n : storage_) {
        // Taken only once storage_ is full, since growing it could move the nodes and leave these
        // pointers dangling.
        nodes_[static_cast<size_t>(n.index)] = &n;
        tiles_[static_cast<size_t>(n.index)] = n.tile;
    }
}

const uint8_t* NodeGrid::facts() const {
    // Tiles are only ever added, so the same count means the same tiles.
    if (!map_ || map_->width != width || map_->height != height || map_->tiles.size() != tiles_seen_)
        return nullptr;
    return map_->TileFacts();
}

bool NodeGrid::FactsMatch() const {
    const uint8_t* f = facts();
    // Null facts skip the loop, so the result is then true with nothing compared.
    for (size_t i = 0; f && i < tiles_.size(); ++i)
        if (f[i] != map_->TileFactsOf(tiles_[i])) return false;
    return true;
}

std::unique_ptr<SearchMarks> NodeGrid::MarksTake() {
    ++marks_out_;
    if (pool_.empty()) return std::make_unique<SearchMarks>();
    auto m = std::move(pool_.back());
    pool_.pop_back();
    return m;
}

void NodeGrid::MarksGive(std::unique_ptr<SearchMarks> _marks) {
    if (!_marks) return;
    --marks_out_;
    pool_.push_back(std::move(_marks));
}

}  // namespace twd::ai
