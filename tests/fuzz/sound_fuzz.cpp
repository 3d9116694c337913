// The MCI play command over arbitrary paths and short forms (the input up to its first NUL is
// the path, the rest the short form; no NUL: no short form). Whatever they hold, a command is
// either refused with an error code or starts with "play " and fits in 255 characters, and what
// follows the verb is one word: no blank, or a blank only inside one pair of enclosing quotes
// and no other quote. A plain path that fits goes unchanged.
// fuzz-sources: src/sound/sound.cpp src/frame/probe_kit.cpp src/frame/registry.cpp
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string path = input.substr(0, nul);
    const std::string shortForm = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    const fnd::sound::PlayCommand command =
        fnd::sound::ComposePlayCommand(path, nul == std::string::npos ? nullptr : &shortForm);

    if (command.refusal != 0) {
        if (!command.text.empty()) std::abort();
        return 0;
    }
    const std::string& text = command.text;
    if (text.size() > fnd::sound::kMciTextSize || text.compare(0, 5, "play ") != 0) std::abort();
    if (text.find('\0') != std::string::npos) std::abort();
    const std::string word = text.substr(5);
    const std::size_t quotes = std::count(word.begin(), word.end(), '"');
    if (quotes == 0) {
        if (fnd::sound::HasBlank(word)) std::abort();
    } else if (quotes != 2 || word.front() != '"' || word.back() != '"' || word.size() < 2) {
        std::abort();
    }
    if (path.find('"') == std::string::npos && !fnd::sound::HasBlank(path) && path.size() <= 250 && word != path)
        std::abort();
    return 0;
}
