// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The current user's settings store where there is no registry: the file in the config folder.
#include "settings/RegFileKey.h"

std::unique_ptr<RegistryKey> makeSystemRegistryKey() {
    return std::make_unique<RegFileKey>(RegFileKey::defaultPath(), RegFileKey::MaxFileBytes);
}
