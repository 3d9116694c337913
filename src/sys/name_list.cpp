/*
 * Builds a separated list in one string; a null name adds no text but can still add its separator.
 */
#include "sys/name_list.h"

#include <utility>

namespace fnd {

void NameList::Add(const char* name) {
    if (!text_.empty()) text_ += separator_;
    if (name) text_ += name;
}

void NameList::AddFollowed(const char* name) {
    if (name) text_ += name;
    text_ += separator_;
}

std::string NameList::Take() {
    std::string list = std::move(text_);
    // A moved-from string has no specified content, so it is emptied for the next list.
    text_.clear();
    return list;
}

}  // namespace fnd
