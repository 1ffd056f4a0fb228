#pragma once
#include <string>
#include <vector>

namespace twd {

struct GameData;

// The local player's research panel as the rules keep it: which techs are open to buy,
// which are bought, and the entry the panel has selected. The interface draws icons and
// padlocks from it.
class Research {
public:
    // Every tech of the table, in its order, all locked.
    void Build(const GameData& _data);
    bool Available(const std::string& _name) const;
    bool Researched(const std::string& _name) const;
    void MakeAvailable(const std::string& _name);
    // Researching `_name` opens what the tree puts after it.
    void Update(const std::string& _name, const std::vector<std::string>& _complete);
    // All locked again, nothing bought, nothing selected.
    void Reset();

    struct Entry {
        std::string name;
        bool available = false;
        bool researched = false;
    };
    const std::vector<Entry>& entries() const { return entries_; }
    std::string selected;

private:
    Entry& Get(const std::string& _name);
    const Entry* Find(const std::string& _name) const;
    std::vector<Entry> entries_;
};

}  // namespace twd
