/*
 * Turns the source's fields into an ID3v2.3 plan in fixed stages. Every non-empty field goes into
 * a Draft. Aliases are then merged into their frame names and totals folded into "n/total", and
 * YEAR becomes DATE when DATE is absent. Next each ISO date is cut to one value without seconds,
 * and finally each key is joined into one text and filed under standard, ownNames or ownFrames.
 * Draft.sources tracks which source fields fed each key, so the plan can record, for every source
 * field, its target and how many values it carried.
 */
#include "tags/FieldPlan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace tavora::tags {

namespace {

using TagLib::String;
using TagLib::StringList;

String Utf8(const std::string& text) {
    return String(text, String::UTF8);
}

// Fields whose ID3v2.4 frame (TDRL, TDTG, TMOO, TPRO, TSST) has no
// counterpart in version 3.
bool MissingFromVersion3(const std::string& key) {
    static const std::array<const char*, 5> kKeys = {"RELEASEDATE", "TAGGINGDATE", "MOOD",
                                                     "PRODUCEDNOTICE", "DISCSUBTITLE"};
    return std::any_of(kKeys.begin(), kKeys.end(), [&](const char* k) { return key == k; });
}

// The separator goes only between values: {"a", "b"} with "; " gives "a; b", and no values give
// "".
std::string Join(const std::vector<std::string>& values, std::string_view separator) {
    std::string text;
    for (const std::string& v : values)
        text += (text.empty() ? "" : std::string(separator)) + v;
    return text;
}

// False when text is shorter than at + count, so callers may test positions past its end.
bool Digits(std::string_view text, size_t at, size_t count) {
    return text.size() >= at + count &&
           std::all_of(text.begin() + long(at), text.begin() + long(at + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The planning state: each planned key's values, and its source fields.
struct Draft {
    std::map<std::string, std::vector<std::string>> values;
    std::map<std::string, std::vector<std::string>> sources;

    // Appends, so values and sources keep the order in which fields were taken.
    void Take(const std::string& key, const std::string& source,
              const std::vector<std::string>& taken) {
        auto& into = values[key];
        into.insert(into.end(), taken.begin(), taken.end());
        sources[key].push_back(source);
    }
    // Adds alias's values to key, leaving out those key already has.
    void Merge(const std::string& key, const std::string& alias) {
        const auto from = values.find(alias);
        if (from == values.end())
            return;
        auto& into = values[key];
        for (const std::string& v : from->second)
            if (std::find(into.begin(), into.end(), v) == into.end())
                into.push_back(v);
        auto& names = sources[key];
        names.insert(names.end(), sources[alias].begin(), sources[alias].end());
        values.erase(alias);
        sources.erase(alias);
    }
    // Exactly one value; a missing key or several values give false.
    bool Single(const char* key) const {
        const auto at = values.find(key);
        return at != values.end() && at->second.size() == 1;
    }
};

// Folds a total ("12") into a single number field ("3" becomes "3/12").
void JoinTotal(Draft& d, const char* numberKey, std::initializer_list<const char*> totalKeys) {
    // Skipped when the number has several values or already holds '/'. The first total key with
    // exactly one value is used, and the rest stay as fields of their own: TRACKNUMBER "3" with
    // TRACKTOTAL "12" gives "3/12", TRACKTOTAL is removed and its source is credited to
    // TRACKNUMBER.
    if (!d.Single(numberKey) || d.values[numberKey].front().find('/') != std::string::npos)
        return;
    for (const char* totalKey : totalKeys) {
        if (!d.Single(totalKey))
            continue;
        d.values[numberKey].front() += "/" + d.values[totalKey].front();
        auto& names = d.sources[numberKey];
        names.insert(names.end(), d.sources[totalKey].begin(), d.sources[totalKey].end());
        d.values.erase(totalKey);
        d.sources.erase(totalKey);
        return;
    }
}

// An ISO 8601 date as ID3v2.3 holds it: "2024-05-06T10:20:30" becomes
// "2024-05-06T10:20" and seconds is set. Nothing for text of another form.
std::optional<std::string> Id3Date(std::string text, bool& seconds) {
    // A space at index 10 becomes 'T', so "2024-05-06 10:20" reads as "2024-05-06T10:20". Lengths
    // 4, 7, 10, 13, 16 and 19 pass; each size check comes before the next index is read, and
    // Digits fails on short text.
    seconds = false;
    if (text.size() > 10 && text[10] == ' ')
        text[10] = 'T';
    const bool ok =
        Digits(text, 0, 4) &&
        (text.size() == 4 ||
         (text[4] == '-' && Digits(text, 5, 2) &&
          (text.size() == 7 || (text[7] == '-' && Digits(text, 8, 2) &&
                                (text.size() == 10 ||
                                 (text[10] == 'T' && Digits(text, 11, 2) &&
                                  (text.size() == 13 ||
                                   (text[13] == ':' && Digits(text, 14, 2) &&
                                    (text.size() == 16 || (text[16] == ':' && Digits(text, 17, 2) &&
                                                           text.size() == 19))))))))));
    if (!ok)
        return std::nullopt;
    if (text.size() == 19) {
        seconds = true;
        text.resize(16);
    }
    return text;
}

bool IsIsoDate(const std::string& text) {
    bool seconds = false;
    return Id3Date(text, seconds).has_value();
}

} // namespace

bool IsDateField(const std::string& key) {
    return key == "DATE" || key == "ORIGINALDATE";
}

// A field with no values is never taken, so it gets no entry in targetOf or valuesCarried.
FieldPlan MakeFieldPlan(const SourceFields& fields, TagCopyReport& report) {
    Draft d;
    for (const SourceFields::Field& f : fields.All())
        if (!f.values.empty())
            d.Take(f.name, f.name, f.values);

    // Vorbis names that MusicBrainz Picard writes, under the names by which
    // TagLib picks their frames (TKEY, WOAR, TSSE, MVIN).
    d.Merge("INITIALKEY", "KEY");
    d.Merge("ARTISTWEBPAGE", "WEBSITE");
    d.Merge("ENCODING", "ENCODERSETTINGS");
    d.Merge("MOVEMENTNUMBER", "MOVEMENT");
    // Runs after MOVEMENT is merged, so a movement under either name can take the total; if both
    // names held different values, the number is no longer single and no total is joined.
    JoinTotal(d, "MOVEMENTNUMBER", {"MOVEMENTTOTAL"});
    JoinTotal(d, "TRACKNUMBER", {"TRACKTOTAL", "TOTALTRACKS"});
    JoinTotal(d, "DISCNUMBER", {"DISCTOTAL", "TOTALDISCS"});
    d.Merge("COMMENT", "DESCRIPTION");
    d.Merge("LYRICS", "UNSYNCEDLYRICS");
    d.Merge("LABEL", "ORGANIZATION");
    d.Merge("ALBUMARTIST", "ALBUM ARTIST");
    // A plain year is the date when the source has no other.
    if (!d.values.count("DATE") && d.Single("YEAR") && d.values["YEAR"].front().size() == 4 &&
        Digits(d.values["YEAR"].front(), 0, 4))
        d.Merge("DATE", "YEAR");

    // Only the first value decides. If it is not ISO 8601, every value stays and is joined like
    // any other field. Three ISO values keep the first and report "2 further values left out".
    for (const char* key : {"DATE", "ORIGINALDATE"}) {
        auto at = d.values.find(key);
        if (at == d.values.end())
            continue;
        bool seconds = false;
        const auto date = Id3Date(at->second.front(), seconds);
        if (!date)
            continue; // not ISO 8601: kept as it is under its own name below
        if (at->second.size() > 1)
            report.AddProblem("the field " + std::string(key),
                              std::to_string(at->second.size() - 1) +
                                  (at->second.size() == 2 ? " further value" : " further values") +
                                  " left out, as the ID3v2.3 tag holds one date");
        at->second = {*date};
        if (seconds)
            report.AddNote("Kept the field " + std::string(key) +
                           " without its seconds, which ID3v2.3 cannot hold.");
    }

    FieldPlan plan;
    // Keys come in std::map order, so frames are planned sorted by name.
    for (const auto& [key, values] : d.values) {
        const bool multiLine = key == "COMMENT" || key == "LYRICS";
        const String value = Utf8(Join(values, multiLine ? "\n" : "; "));
        std::string planned = key;
        if (key == "COMMENT")
            planned = kCommentFrame;
        else if (key == "LYRICS")
            planned = kLyricsFrame;
        else if (key == "LABEL")
            planned = kLabelFrame;
        else if (key == "GROUPING")
            planned = kGroupingFrame;

        // A renamed key always gets its own frame. A date that failed Id3Date, the work and the
        // version-4 frames become TXXX frames under their own names; everything else is left to
        // TagLib.
        if (planned != key)
            plan.ownFrames.insert(Utf8(planned), StringList(value));
        else if (MissingFromVersion3(key) || key == "WORK" ||
                 (IsDateField(key) && !IsIsoDate(values.front())))
            plan.ownNames.insert(Utf8(key), StringList(value));
        else
            plan.standard.insert(Utf8(key), StringList(value));

        const std::vector<std::string>& names = d.sources[key];
        for (const std::string& name : names) {
            plan.targetOf[name] = planned;
            const std::vector<std::string>* source = fields.Find(name);
            // Counts the source field's own values, even those Merge dropped as duplicates; 0 when
            // fields.Find finds nothing.
            plan.valuesCarried[name] = source ? int(source->size()) : 0;
        }
        // Further dates were left out above.
        if (IsDateField(key) && names.size() == 1 && values.size() == 1)
            plan.valuesCarried[names.front()] = 1;
    }
    return plan;
}

} // namespace tavora::tags
