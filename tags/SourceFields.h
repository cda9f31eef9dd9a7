#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace tavora::tags {

// The text fields of a source, each name once with all its values in their
// order (UTF-8). Lookups and additions take constant time, so a header of
// many thousands of entries is gathered in linear time.
class SourceFields {
public:
    struct Field {
        std::string name; // upper case
        std::vector<std::string> values;
    };

    void Add(const std::string& name, std::string value);
    // The field's values; nullptr when the source has none.
    const std::vector<std::string>* Find(const std::string& name) const;
    std::vector<std::string>* Find(const std::string& name);
    void Remove(const std::string& name);
    // The fields in the order of their first entry; a removed one is left without values.
    const std::vector<Field>& All() const { return fields_; }

private:
    std::vector<Field> fields_;
    std::unordered_map<std::string, size_t> index_;
};

} // namespace tavora::tags
