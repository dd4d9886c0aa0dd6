// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A list of named items (keys, or a key's values) in their order, with an index that finds an
// item by its name without regard to case, as the registry finds them.
#pragma once

#include "settings/RegText.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

// Item has a member `name`. The list holds each name once as far as its callers add only what
// find() does not find; a file's repeated names are merged before they are added.
template <typename Item> class NamedList {
public:
    NamedList() = default;
    NamedList(std::initializer_list<Item> items) : items_(items) { reindex(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const Item& operator[](std::size_t at) const { return items_[at]; }
    Item& operator[](std::size_t at) { return items_[at]; }
    const Item& front() const { return items_.front(); }

    // Where the item of that name stands; size() when there is none.
    std::size_t position(std::string_view name) const {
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
            reindex();
        }
        return items_[at];
    }
    bool remove(std::string_view name) {
        const std::size_t at = position(name);
        if (at == items_.size()) {
            return false;
        }
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
        reindex();
        return true;
    }

    friend bool operator==(const NamedList& a, const NamedList& b) { return a.items_ == b.items_; }

private:
    // Up to this many items a search reads them all; a longer list has the table.
    static constexpr std::size_t Scanned = 16;

    std::size_t mask() const { return slots_.size() - 1; }
    void index(std::size_t at) {
        std::size_t slot = regNameHash(items_[at].name) & mask();
        while (slots_[slot] != 0) {
            slot = (slot + 1) & mask();
        }
        slots_[slot] = static_cast<std::uint32_t>(at + 1);
    }
    // At most half the slots in use, so that a search meets a free one soon.
    void reindex() {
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
    // Open addressing: each slot holds an item's position + 1, or 0 when free.
    std::vector<std::uint32_t> slots_;
};
