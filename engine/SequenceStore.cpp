// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The store of the random sequence: a chain of heap blocks of 252 pads each.
#include "app/MainForm.h"

#include <random>

void tMainForm::ClearSequence() {
    SequenceBlock* block = SeqHead;
    SeqHead = nullptr;
    SeqTail = nullptr;
    SeqLength = 0;
    SeqFill = 0;
    while (block) {
        SequenceBlock* next = block->Next;
        delete block;
        block = next;
    }
}

SequenceBlock* tMainForm::NewSequenceBlock() {
    auto* block = new SequenceBlock;
    block->Next = nullptr;
    // uniform_int_distribution rejects rather than folds, so no pad is favoured.
    std::uniform_int_distribution<int> draw(0, PadCount - 1);
    for (std::uint8_t& entry : block->Entries)
        entry = static_cast<std::uint8_t>(draw(random_) + 1);
    return block;
}

void tMainForm::ExtendSequence() {
    ++SeqLength;
    ++SeqFill;
    if (SeqLength == 1) {
        SeqHead = NewSequenceBlock();
        SeqTail = SeqHead;
    } else if (SeqFill > SequenceBlockEntries) {
        SequenceBlock* block = NewSequenceBlock();
        SeqTail->Next = block;
        SeqTail = block;
        SeqFill = 1;
    }
}

PadIndex tMainForm::SequenceAt(int p) const {
    const SequenceBlock* block = SeqHead;
    while (block && p > SequenceBlockEntries) {
        block = block->Next;
        p -= SequenceBlockEntries;
    }
    if (!block || p < 1)
        return 0;
    return block->Entries[p - 1];
}
