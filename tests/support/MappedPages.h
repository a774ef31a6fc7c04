#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

// The permissions ("r-xp" and the like) of this process's mapping that holds
// `address`, read from /proc/self/maps; empty when no mapping holds it.
inline std::string PermissionsOfMappingAt(const void* address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::string permissions;
        fields >> std::hex >> start >> dash >> end >> permissions;
        if (wanted >= start && wanted < end)
            return permissions;
    }
    return {};
}
