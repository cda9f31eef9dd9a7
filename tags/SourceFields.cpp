/*
 * Keeps named fields in the order each name first appeared, with a hash index from name to
 * position so that each Add and Find takes constant time.
 */
#include "tags/SourceFields.h"

namespace tavora::tags {

void SourceFields::Add(const std::string& name, std::string value) {
    // try_emplace stores the next position only for a new name; a repeated name reuses its entry,
    // so its values gather in order.
    const auto [at, added] = index_.try_emplace(name, fields_.size());
    if (added)
        fields_.push_back({name, {}});
    fields_[at->second].values.push_back(std::move(value));
}

const std::vector<std::string>* SourceFields::Find(const std::string& name) const {
    const auto at = index_.find(name);
    return at == index_.end() ? nullptr : &fields_[at->second].values;
}

std::vector<std::string>* SourceFields::Find(const std::string& name) {
    const auto at = index_.find(name);
    return at == index_.end() ? nullptr : &fields_[at->second].values;
}

void SourceFields::Remove(const std::string& name) {
    const auto at = index_.find(name);
    if (at == index_.end())
        return;
    // The entry stays in fields_ so the other indices stay correct. A later Add of the same name
    // creates a new entry at the end.
    fields_[at->second].values.clear();
    index_.erase(at);
}

} // namespace tavora::tags
