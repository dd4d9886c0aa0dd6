// The registry key that holds the settings, behind an interface of our own.
#pragma once

#include <memory>

class RegistryKey {
public:
    virtual ~RegistryKey() = default;
};

std::unique_ptr<RegistryKey> makeSystemRegistryKey();
