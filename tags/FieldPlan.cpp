#include "tags/FieldPlan.h"

#include <array>

namespace tavora::tags {

namespace {

using TagLib::String;
using TagLib::StringList;

// Fields whose ID3v2.4 frame (TDRL, TDTG, TMOO, TPRO, TSST) has no
// counterpart in version 3.
bool MissingFromVersion3(const String& key) {
    static const std::array<const char*, 5> kKeys = {"RELEASEDATE", "TAGGINGDATE", "MOOD",
                                                     "PRODUCEDNOTICE", "DISCSUBTITLE"};
    for (const char* k : kKeys)
        if (key == k)
            return true;
    return false;
}

bool IsSingle(const TagLib::PropertyMap& map, const char* key) {
    return map.contains(key) && map[key].size() == 1;
}

// Folds a total ("12") into a single number field ("3" becomes "3/12").
void JoinTotal(TagLib::PropertyMap& fields, std::map<std::string, std::string>& targetOf,
               const char* numberKey, std::initializer_list<const char*> totalKeys) {
    if (!IsSingle(fields, numberKey) || fields[numberKey].front().find("/") != -1)
        return;
    for (const char* totalKey : totalKeys) {
        if (!IsSingle(fields, totalKey))
            continue;
        fields[numberKey] = StringList(fields[numberKey].front() + "/" + fields[totalKey].front());
        fields.erase(totalKey);
        targetOf[totalKey] = numberKey;
        return;
    }
}

void Rename(TagLib::PropertyMap& fields, std::map<std::string, std::string>& targetOf,
            const char* from, const char* to) {
    if (!fields.contains(from) || fields.contains(to))
        return;
    fields.insert(to, fields[from]);
    fields.erase(from);
    targetOf[from] = to;
}

} // namespace

FieldPlan MakeFieldPlan(const TagLib::PropertyMap& source) {
    FieldPlan plan;
    TagLib::PropertyMap fields = source;
    for (const auto& [key, values] : source)
        plan.targetOf[key.to8Bit(true)] = key.to8Bit(true);

    JoinTotal(fields, plan.targetOf, "TRACKNUMBER", {"TRACKTOTAL", "TOTALTRACKS"});
    JoinTotal(fields, plan.targetOf, "DISCNUMBER", {"DISCTOTAL", "TOTALDISCS"});
    Rename(fields, plan.targetOf, "DESCRIPTION", "COMMENT");
    Rename(fields, plan.targetOf, "ALBUM ARTIST", "ALBUMARTIST");
    // Version 3 keeps a single genre of its own besides ID3v1 genre numbers,
    // so several genres share one text.
    if (fields.contains("GENRE") && fields["GENRE"].size() > 1)
        fields["GENRE"] = StringList(fields["GENRE"].toString(" / "));

    for (const auto& [key, values] : fields) {
        if (MissingFromVersion3(key))
            plan.ownNames.insert(key, values);
        else
            plan.standard.insert(key, values);
    }
    return plan;
}

} // namespace tavora::tags
