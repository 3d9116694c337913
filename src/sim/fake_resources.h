// The simulated module's string table. Tests fill it from the component's own resource script
// (LoadStringTable), so a text lives only there.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/resources.h"

namespace fnd::fake {

class FakeResources : public platform::Resources {
public:
    std::map<std::uint32_t, std::string> strings;

    // Adds the entries of every STRINGTABLE block of a resource script: "id, text" with the
    // script's escapes (\n, \t, \\, \" and "") and adjacent quoted parts joined. False when the
    // file cannot be read or a block is malformed.
    bool LoadStringTable(const std::string& scriptPath);

    int LoadStringA(std::uint32_t id, char* buffer, int size) override;
};

}  // namespace fnd::fake
