#include "tags/TagCopy.h"

#include "tags/CommentScan.h"
#include "tags/FieldPlan.h"
#include "tags/Mp3TagWriter.h"
#include "tags/PictureBlock.h"

#include <taglib/vorbisfile.h>

#include <algorithm>
#include <map>
#include <set>

namespace tavora::tags {

namespace {

constexpr const char* kPictureBlock = "METADATA_BLOCK_PICTURE";
constexpr const char* kCoverArt = "COVERART";
// Fields that describe a COVERART picture rather than the music.
constexpr const char* kCoverArtMime = "COVERARTMIME";
constexpr const char* kCoverArtDescription = "COVERARTDESCRIPTION";

// What the source's comment header holds, entry by entry.
struct SourceInventory {
    std::map<std::string, int> valueCounts; // non-empty text values per field name
    std::vector<Picture> pictures;
    bool hasCoverArt = false;
};

std::string PictureName(int number, const std::string& field) {
    return "picture " + std::to_string(number) + " (" + field + ")";
}

std::string FirstValue(const std::vector<CommentEntry>& entries, const char* name) {
    for (const CommentEntry& e : entries)
        if (e.hasName && e.name == name)
            return e.value;
    return {};
}

SourceInventory TakeInventory(const CommentScan& scan, TagCopyReport& report) {
    SourceInventory inventory;
    int pictureNumber = 0, entryNumber = 0;
    for (const CommentEntry& e : scan.entries) {
        ++entryNumber;
        if (!e.hasName) {
            report.problems.push_back(
                {"comment entry " + std::to_string(entryNumber) + " (\"" + e.name + "\")",
                 "no valid field name"});
        } else if (e.name == kPictureBlock) {
            const auto block = DecodeBase64(e.value);
            auto picture = block ? ParsePictureBlock(*block) : std::nullopt;
            const std::string name = PictureName(++pictureNumber, kPictureBlock);
            if (!picture)
                report.problems.push_back({name, "damaged picture data"});
            else if (picture->data.empty())
                report.problems.push_back({name, "no image data"});
            else {
                if (picture->mimeType.empty())
                    picture->mimeType = SniffImageMime(picture->data);
                inventory.pictures.push_back(std::move(*picture));
            }
        } else if (e.name == kCoverArt) {
            inventory.hasCoverArt = true;
            auto image = DecodeBase64(e.value);
            const std::string name = PictureName(++pictureNumber, kCoverArt);
            if (!image)
                report.problems.push_back({name, "not valid base64"});
            else if (image->empty())
                report.problems.push_back({name, "no image data"});
            else {
                // The older convention: the front cover, with optional companion fields.
                Picture picture;
                picture.type = 3;
                picture.mimeType = FirstValue(scan.entries, kCoverArtMime);
                if (picture.mimeType.empty())
                    picture.mimeType = SniffImageMime(*image);
                picture.description = FirstValue(scan.entries, kCoverArtDescription);
                picture.data = std::move(*image);
                inventory.pictures.push_back(std::move(picture));
            }
        } else if (e.value.empty()) {
            ++report.emptyFieldsSkipped;
        } else {
            ++inventory.valueCounts[e.name];
        }
    }
    if (inventory.hasCoverArt) {
        inventory.valueCounts.erase(kCoverArtMime);
        inventory.valueCounts.erase(kCoverArtDescription);
    }
    return inventory;
}

// Dates come back from ID3v2 with a space where the source may have had the
// ISO 8601 'T'; that is the same date.
TagLib::StringList Canonical(const std::string& key, TagLib::StringList values) {
    if (key.find("DATE") != std::string::npos)
        for (auto& v : values) {
            const int t = v.find("T");
            if (t != -1)
                v[t] = ' ';
        }
    return values;
}

// The planned fields that the written tag does not hold as planned.
std::set<std::string> LostFields(const FieldPlan& plan, const TagLib::PropertyMap& readBack) {
    std::set<std::string> lost;
    for (const TagLib::PropertyMap* planned : {&plan.standard, &plan.ownNames})
        for (const auto& [key, values] : *planned) {
            const std::string name = key.to8Bit(true);
            const auto found = readBack.find(key);
            if (found == readBack.end() ||
                Canonical(name, found->second) != Canonical(name, values))
                lost.insert(name);
        }
    return lost;
}

TagCopyReport CopyTagsUnguarded(const std::string& oggPath, const std::string& mp3Path) {
    TagCopyReport report;
    TagLib::Ogg::Vorbis::File ogg(oggPath.c_str(), false);
    if (!ogg.isValid() || !ogg.tag()) {
        report.problems.push_back({"the tags", "the source's comments cannot be read"});
        return report;
    }
    const TagLib::ByteVector packet = ogg.packet(1);
    const CommentScan scan = ScanCommentPacket({packet.data(), packet.size()});
    if (!scan.ok) {
        report.problems.push_back({"the tags", "the source's comment header is damaged"});
        return report;
    }
    SourceInventory inventory = TakeInventory(scan, report);

    TagLib::PropertyMap properties = ogg.tag()->properties();
    if (inventory.hasCoverArt) {
        properties.erase(kCoverArtMime);
        properties.erase(kCoverArtDescription);
    }
    const FieldPlan plan = MakeFieldPlan(properties);
    if (plan.standard.isEmpty() && plan.ownNames.isEmpty() && inventory.pictures.empty())
        return report; // nothing to carry

    TagContent content{plan.standard, plan.ownNames, std::move(inventory.pictures)};
    const WriteOutcome outcome = WriteId3v2(mp3Path, content);
    if (!outcome.error.empty()) {
        report.problems.push_back({"the tags", outcome.error});
        return report;
    }

    const std::set<std::string> lost = LostFields(plan, outcome.readBack);
    for (const auto& [name, count] : inventory.valueCounts) {
        const auto target = plan.targetOf.find(name);
        if (target == plan.targetOf.end() || lost.count(target->second))
            report.problems.push_back({"the field " + name, "the ID3v2.3 tag cannot hold it"});
        else
            report.fieldsCopied += count;
    }
    report.picturesCopied =
        static_cast<int>(std::min<size_t>(outcome.picturesWritten, content.pictures.size()));
    if (outcome.picturesWritten < content.pictures.size())
        report.problems.push_back(
            {"pictures", "only " + std::to_string(outcome.picturesWritten) + " of " +
                             std::to_string(content.pictures.size()) + " reached the tag"});
    return report;
}

} // namespace

TagCopyReport CopyTags(const std::string& oggPath, const std::string& mp3Path) {
    try {
        return CopyTagsUnguarded(oggPath, mp3Path);
    } catch (const std::exception& e) {
        TagCopyReport report;
        report.problems.push_back({"the tags", e.what()});
        return report;
    }
}

} // namespace tavora::tags
