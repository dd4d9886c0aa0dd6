// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The current user's settings store on Windows: the key in the registry itself.
#include "settings/WinRegistryKey.h"

std::unique_ptr<RegistryKey> makeSystemRegistryKey() {
    return std::make_unique<WinRegistryKey>();
}
