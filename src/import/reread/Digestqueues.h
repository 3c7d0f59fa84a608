#pragma once
// Rows waiting by their 64-bit digests, each digest's rows in the order they came: what a
// re-read pairs a file's rows with its stored rows by. An open table of the digests over
// one array of rows, so that a lookup costs a probe or two of adjacent slots, not a chain
// of nodes each of its own allocation; a re-read looks up every row of the file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Reread {

template <typename Row>
class DigestQueues {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Behind the rows of its digest.
    void PushBack(std::uint64_t digest, const Row& row)
    {
        Grow();
        const std::uint32_t node = NewNode(row);
        Slot& slot = slots_[Find(digest)];
        if (slot.head == 0) {
            slot.digest = digest;
            slot.head = slot.tail = node;
            ++used_;
        } else {
            nodes_[slot.tail - 1].next = node;
            slot.tail = node;
        }
        ++size_;
    }

    // The first row of the digest, taken out; none when none waits.
    std::optional<Row> PopFront(std::uint64_t digest)
    {
        if (slots_.empty())
            return std::nullopt;
        const std::size_t at = Find(digest);
        Slot& slot = slots_[at];
        if (slot.head == 0)
            return std::nullopt;
        const std::uint32_t node = slot.head;
        std::optional<Row> row(std::move(nodes_[node - 1].row));
        slot.head = nodes_[node - 1].next;
        FreeNode(node);
        --size_;
        if (slot.head == 0)
            EraseSlot(at);
        return row;
    }

    // Every row of the digest, taken out in order.
    std::vector<Row> PopAll(std::uint64_t digest)
    {
        std::vector<Row> rows;
        while (std::optional<Row> row = PopFront(digest))
            rows.push_back(std::move(*row));
        return rows;
    }

    // Each row and its digest, every digest's rows in order.
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (const Slot& slot : slots_)
            for (std::uint32_t node = slot.head; node != 0; node = nodes_[node - 1].next)
                visit(slot.digest, nodes_[node - 1].row);
    }

    // The rows the predicate picks, taken out; the rest keep their order and their places.
    template <typename Pick>
    void EraseIf(Pick pick)
    {
        for (Slot& slot : slots_) {
            std::uint32_t last = 0;
            for (std::uint32_t node = slot.head; node != 0;) {
                const std::uint32_t next = nodes_[node - 1].next;
                if (pick(static_cast<const Row&>(nodes_[node - 1].row))) {
                    (last == 0 ? slot.head : nodes_[last - 1].next) = next;
                    FreeNode(node);
                    --size_;
                } else {
                    last = node;
                }
                node = next;
            }
            slot.tail = last;
        }
        // Slots left empty go: the rest placed again, the rows where they are.
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size(), Slot());
        used_ = 0;
        for (const Slot& slot : old)
            if (slot.head != 0) {
                slots_[Find(slot.digest)] = slot;
                ++used_;
            }
    }

    // Empty, the memory given back.
    void Release() { *this = DigestQueues(); }

private:
    struct Slot {
        std::uint64_t digest = 0;
        std::uint32_t head = 0;  // a node's place + 1; 0 when the slot is free
        std::uint32_t tail = 0;
    };
    struct Node {
        Row row;
        std::uint32_t next = 0;
    };

    std::size_t Home(std::uint64_t digest) const
    {
        // Digests are hashes already: their bits are spread; mixed once more, as a poor
        // digest would cluster.
        digest ^= digest >> 33;
        digest *= 0xff51afd7ed558ccdULL;
        digest ^= digest >> 33;
        return static_cast<std::size_t>(digest) & (slots_.size() - 1);
    }

    // The slot of the digest, or the free slot where it would go.
    std::size_t Find(std::uint64_t digest) const
    {
        std::size_t at = Home(digest);
        while (slots_[at].head != 0 && slots_[at].digest != digest)
            at = (at + 1) & (slots_.size() - 1);
        return at;
    }

    // Up to three slots in four used: a lookup of a digest not there passes a few slots more,
    // where a table kept half empty would double at every power of two.
    void Grow()
    {
        if (!slots_.empty() && (used_ + 1) * 4 <= slots_.size() * 3)
            return;
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot());
        for (const Slot& slot : old)
            if (slot.head != 0)
                slots_[Find(slot.digest)] = slot;
    }

    // Backward-shift deletion keeps every digest reachable from its home slot.
    void EraseSlot(std::size_t at)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t hole = at;
        for (std::size_t next = (hole + 1) & mask; slots_[next].head != 0; next = (next + 1) & mask) {
            const std::size_t home = Home(slots_[next].digest);
            // Moves back unless its home lies cyclically after the hole, up to it.
            const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
            if (!stays) {
                slots_[hole] = slots_[next];
                hole = next;
            }
        }
        slots_[hole] = Slot();
        --used_;
    }

    std::uint32_t NewNode(const Row& row)
    {
        if (free_ != 0) {
            const std::uint32_t node = free_;
            free_ = nodes_[node - 1].next;
            nodes_[node - 1] = Node{row, 0};
            return node;
        }
        nodes_.push_back(Node{row, 0});
        return static_cast<std::uint32_t>(nodes_.size());
    }

    void FreeNode(std::uint32_t node)
    {
        nodes_[node - 1].next = free_;
        free_ = node;
    }

    std::vector<Slot> slots_;
    std::vector<Node> nodes_;
    std::uint32_t free_ = 0;  // the first free node + 1
    std::size_t used_ = 0;    // slots in use
    std::size_t size_ = 0;    // rows
};

}  // namespace Reread
