// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A list of named items (keys, or a key's values) in their order, with an index that finds an
// item by its name without regard to case, as the registry finds them. The index is built at the
// first search, so that a file's many keys and values are read without one.
#pragma once

#include "settings/RegText.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

// Item has a member `name`. The list holds each name once as far as its callers add only what
// find() does not find, or merge the repeats of what they added as it came.
template <typename Item> class NamedList {
public:
    NamedList() = default;
    NamedList(std::initializer_list<Item> items) : items_(items) {}

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const Item& operator[](std::size_t at) const { return items_[at]; }
    Item& operator[](std::size_t at) { return items_[at]; }
    const Item& front() const { return items_.front(); }

    // Where the item of that name stands; size() when there is none.
    std::size_t position(std::string_view name) const {
        if (slots_.empty() && items_.size() >= Scanned) {
            reindex();
        }
        if (slots_.empty()) {
            for (std::size_t at = 0; at < items_.size(); ++at) {
                if (sameRegName(items_[at].name, name)) {
                    return at;
                }
            }
            return items_.size();
        }
        for (std::size_t slot = regNameHash(name) & mask();; slot = (slot + 1) & mask()) {
            if (slots_[slot] == 0) {
                return items_.size();
            }
            if (sameRegName(items_[slots_[slot] - 1].name, name)) {
                return slots_[slot] - 1;
            }
        }
    }
    const Item* find(std::string_view name) const {
        const std::size_t at = position(name);
        return at < items_.size() ? &items_[at] : nullptr;
    }
    Item* find(std::string_view name) {
        const std::size_t at = position(name);
        return at < items_.size() ? &items_[at] : nullptr;
    }

    // Adds the item at the end, or before the item at `at`.
    Item& add(Item item) { return insert(items_.size(), std::move(item)); }
    Item& insert(std::size_t at, Item item) {
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        if (at + 1 == items_.size() && 2 * items_.size() <= slots_.size()) {
            index(at);
        } else {
            slots_.clear();
        }
        return items_[at];
    }
    bool remove(std::string_view name) {
        const std::size_t at = position(name);
        if (at == items_.size()) {
            return false;
        }
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
        slots_.clear();
        return true;
    }

    // Merges the items whose names are the same: merge(first, later) for each later one, in
    // their order, into the first of its name, which keeps its place; the later ones go.
    template <typename Merge> void mergeRepeats(Merge merge) {
        // Equal names have equal hashes: only the items of a run of one hash are compared.
        std::vector<std::pair<std::size_t, std::size_t>> order; // hash, position
        order.reserve(items_.size());
        for (std::size_t at = 0; at < items_.size(); ++at) {
            order.emplace_back(regNameHash(items_[at].name), at);
        }
        std::sort(order.begin(), order.end());
        std::vector<bool> gone(items_.size(), false);
        bool merged = false;
        for (std::size_t run = 0, end = 0; run < order.size(); run = end) {
            while (end < order.size() && order[end].first == order[run].first) {
                ++end;
            }
            for (std::size_t i = run; i < end; ++i) {
                for (std::size_t j = i + 1; j < end && !gone[order[i].second]; ++j) {
                    Item& first = items_[order[i].second];
                    Item& later = items_[order[j].second];
                    if (!gone[order[j].second] && sameRegName(first.name, later.name)) {
                        merge(first, later);
                        gone[order[j].second] = merged = true;
                    }
                }
            }
        }
        if (merged) {
            std::size_t kept = 0;
            for (std::size_t at = 0; at < items_.size(); ++at) {
                if (!gone[at] && kept++ != at) {
                    items_[kept - 1] = std::move(items_[at]);
                }
            }
            items_.resize(kept);
            slots_.clear();
        }
    }

    friend bool operator==(const NamedList& a, const NamedList& b) { return a.items_ == b.items_; }

private:
    // Up to this many items a search reads them all; a longer list has the table.
    static constexpr std::size_t Scanned = 16;

    std::size_t mask() const { return slots_.size() - 1; }
    void index(std::size_t at) const {
        std::size_t slot = regNameHash(items_[at].name) & mask();
        while (slots_[slot] != 0) {
            slot = (slot + 1) & mask();
        }
        slots_[slot] = static_cast<std::uint32_t>(at + 1);
    }
    // At most half the slots in use, so that a search meets a free one soon.
    void reindex() const {
        slots_.clear();
        if (items_.size() < Scanned) {
            return;
        }
        std::size_t size = 64;
        while (size < 4 * items_.size()) {
            size *= 2;
        }
        slots_.assign(size, 0);
        for (std::size_t at = 0; at < items_.size(); ++at) {
            index(at);
        }
    }

    std::vector<Item> items_;
    // Open addressing: each slot holds an item's position + 1, or 0 when free; empty until a
    // search needs it.
    mutable std::vector<std::uint32_t> slots_;
};
