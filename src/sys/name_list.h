// One-line lists of names for the sys class ("Alpha; Beta; Gamma"). Each list is built for
// one call and handed over as a string of its caller's own, so no answer ever shares storage
// with another.
#pragma once

#include <string>

namespace fnd {

class NameList {
public:
    explicit NameList(const char* separator = "; ") : separator_(separator ? separator : "") {}

    // Appends `name`, with the separator before it unless the list is empty.
    void Add(const char* name);
    // Appends `name` followed by the separator (lists where every name, the last one too, is
    // followed by it).
    void AddFollowed(const char* name);

    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }
    // Hands the list over and starts an empty one.
    std::string Take();

private:
    std::string separator_;
    std::string text_;
};

}  // namespace fnd
