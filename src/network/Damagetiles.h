#pragma once
// The map picture in square tiles, marked where items changed, so that a redraw paints
// only those.
#include <array>
#include <vector>

#include "network/Networkmap.h"

namespace Network {

class DamageTiles {
public:
    static constexpr int Size = 32;
    DamageTiles(int width, int height);

    // Marks the tiles an item's pixels can fall in; labelWidth gives a label's extent.
    void Mark(const Item& item, int crossArm, int labelWidth, int labelHeight);
    // Whether an item's pixels can fall in a marked tile.
    bool Touches(const Item& item, int crossArm, int labelWidth, int labelHeight) const;
    int Marked() const { return marked_; }
    int Count() const { return static_cast<int>(tiles_.size()); }
    // The marked tiles as rectangles (x, y, width, height), runs along each row merged.
    std::vector<std::array<int, 4>> Rects() const;

private:
    template <typename Visit>
    bool Walk(const Item& item, int crossArm, int labelWidth, int labelHeight, Visit visit) const;
    int columns_ = 0;
    int rows_ = 0;
    int marked_ = 0;
    std::vector<char> tiles_;
};

}  // namespace Network
