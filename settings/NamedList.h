// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A list of named items (keys, or a key's values) in their order, with a hash index that finds an
// item by its name without regard to case, as the registry finds them.
#pragma once

#include "settings/RegText.h"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

// Item has a member `name`. Each name is held once as far as callers add only what find() does
// not find.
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

    const Item* find(std::string_view name) const {
        const std::size_t at = position(name);
        return at < items_.size() ? &items_[at] : nullptr;
    }
    Item* find(std::string_view name) { return const_cast<Item*>(std::as_const(*this).find(name)); }

    // Adds the item at the end, or before the item at `at`.
    Item& add(Item item) { return insert(items_.size(), std::move(item)); }
    Item& insert(std::size_t at, Item item) {
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        // Added at the end, it joins the index while that stays at most half full.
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

    friend bool operator==(const NamedList& a, const NamedList& b) { return a.items_ == b.items_; }

private:
    // Where the item of that name stands; size() when there is none.
    std::size_t position(std::string_view name) const {
        if (slots_.empty()) {
            // A quarter full at most, so that a search meets a free slot soon.
            slots_.assign(std::bit_ceil(4 * items_.size() + 16), 0);
            for (std::size_t at = 0; at < items_.size(); ++at) {
                index(at);
            }
        }
        for (std::size_t slot = regNameHash(name) & mask();; slot = (slot + 1) & mask()) {
            if (slots_[slot] == 0 || sameRegName(items_[slots_[slot] - 1].name, name)) {
                return slots_[slot] == 0 ? items_.size() : slots_[slot] - 1;
            }
        }
    }
    std::size_t mask() const { return slots_.size() - 1; }
    void index(std::size_t at) const {
        std::size_t slot = regNameHash(items_[at].name) & mask();
        while (slots_[slot] != 0) {
            slot = (slot + 1) & mask();
        }
        slots_[slot] = static_cast<std::uint32_t>(at + 1);
    }

    std::vector<Item> items_;
    // Open addressing: each slot holds an item's position + 1, or 0 when free; built again at the
    // first search after a change it does not follow.
    mutable std::vector<std::uint32_t> slots_;
};
