/*
 * Copies the Vorbis comments of an Ogg file into an ID3v2.3 tag on an MP3, collecting problems and
 * notes in a TagCopyReport. CopyTagsUnguarded reads the comment packet and scans it into entries.
 * It then sorts the entries into SourceFields and a PictureIntake, adjusts ReplayGain, plans the
 * frames, and writes them with WriteId3v2. The written tag is read back and compared with the
 * plan, so the counts and problems follow what TagLib finds in the new tag. CopyTags wraps all of
 * this so that a std::exception becomes one problem instead of escaping.
 */
#include "tags/TagCopy.h"

#include "tags/CommentScan.h"
#include "tags/FieldPlan.h"
#include "tags/Mp3TagWriter.h"
#include "tags/PictureIntake.h"
#include "tags/ReplayGain.h"
#include "tags/SourceFields.h"
#include "tags/TextEncoding.h"

#include <taglib/oggfile.h>
#include <taglib/tfilestream.h>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace tavora::tags {

namespace {

constexpr const char* kPictureBlock = "METADATA_BLOCK_PICTURE";
constexpr const char* kCoverArt = "COVERART";
// Fields that describe a COVERART picture rather than the music.
constexpr const char* kCoverArtMime = "COVERARTMIME";
constexpr const char* kCoverArtDescription = "COVERARTDESCRIPTION";

// An Ogg file read packet by packet, and nothing more: TagLib's Vorbis file
// would parse every comment and picture on opening, which the tag step does
// itself with bounds of its own.
class OggPackets : public TagLib::Ogg::File {
public:
    explicit OggPackets(TagLib::IOStream* stream) : TagLib::Ogg::File(stream) {}
    TagLib::Tag* tag() const override { return nullptr; }
    TagLib::AudioProperties* audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

// Sorts the source's entries: pictures to the intake, text to the fields.
void TakeEntries(const CommentScan& scan, SourceFields& fields, PictureIntake& pictures,
                 TagCopyReport& report) {
    // Checked first, so that COVERARTMIME and COVERARTDESCRIPTION count as picture companions only
    // when some COVERART exists; otherwise they are copied as ordinary text fields.
    const bool hasCoverArt =
        std::any_of(scan.entries.begin(), scan.entries.end(),
                    [](const CommentEntry& e) { return e.hasName && e.name == kCoverArt; });
    // Gives one note per field name, however many of that field's values are Latin-1.
    std::unordered_set<std::string> readAsLatin1;
    int entryNumber = 0;
    for (const CommentEntry& e : scan.entries) {
        ++entryNumber;
        // An entry without a valid name is reported by its position, counting every entry.
        if (!e.hasName) {
            report.AddProblem("comment entry " + std::to_string(entryNumber) + " (\"" + e.name +
                                  "\")",
                              "no valid field name");
        } else if (e.name == kPictureBlock) {
            pictures.TakeBlock(e.value);
        } else if (e.name == kCoverArt) {
            pictures.TakeCoverArt(e.value);
        } else if (hasCoverArt && e.name == kCoverArtMime) {
            pictures.TakeCoverArtMime(std::string(e.value));
        } else if (hasCoverArt && e.name == kCoverArtDescription) {
            pictures.TakeCoverArtDescription(std::string(e.value));
        } else if (e.value.empty()) {
            ++report.emptyFieldsSkipped;
        } else if (IsUtf8(e.value)) {
            fields.Add(e.name, std::string(e.value));
        } else {
            // What old taggers wrote; every byte is a Latin-1 character.
            if (readAsLatin1.insert(e.name).second)
                report.AddNote("Read the field " + e.name + " as Latin-1: it is not UTF-8.");
            fields.Add(e.name, Latin1ToUtf8(e.value));
        }
    }
}

// Dates come back from ID3v2 with a space where the source may have had the
// ISO 8601 'T'; that is the same date.
TagLib::String Canonical(const std::string& key, TagLib::String value) {
    if (IsDateField(key)) {
        // Only the first 'T' is replaced.
        const int t = value.find("T");
        if (t != -1)
            value[t] = ' ';
    }
    return value;
}

struct ReadBackCheck {
    std::set<std::string> lost;                   // planned fields the tag does not hold
    std::map<std::string, std::string> shortened; // dates it holds a shorter form of
};

ReadBackCheck CheckReadBack(const FieldPlan& plan, const TagLib::PropertyMap& readBack) {
    ReadBackCheck check;
    for (const TagLib::PropertyMap* planned : {&plan.standard, &plan.ownNames, &plan.ownFrames})
        for (const auto& [key, values] : *planned) {
            const std::string name = key.to8Bit(true);
            // TXXX values are read back under the prefixed key, so a planned name X is looked up
            // as "TXXX:X".
            const auto found =
                readBack.find(planned == &plan.ownNames ? kOwnNamePrefix + key : key);
            // A missing key, or a key with any number of values other than one, counts as lost;
            // only the first planned value is compared.
            if (found == readBack.end() || found->second.size() != 1) {
                check.lost.insert(name);
                continue;
            }
            const TagLib::String want = Canonical(name, values.front());
            const TagLib::String got = Canonical(name, found->second.front());
            if (got == want)
                continue;
            // A date of which the tag holds only a leading part counts as shortened instead of
            // lost.
            if (IsDateField(name) && !got.isEmpty() && want.startsWith(got))
                check.shortened[name] = got.to8Bit(true);
            else
                check.lost.insert(name);
        }
    return check;
}

TagCopyReport CopyTagsUnguarded(const std::string& oggPath, const std::string& mp3Path,
                                LevelChange level) {
    TagCopyReport report;
    SourceFields fields;
    PictureIntake intake(report);
    {
        // Only read: the source is the user's, and may be on a medium that cannot be written.
        TagLib::FileStream stream(oggPath.c_str(), true);
        TagLib::ByteVector packet;
        {
            OggPackets ogg(&stream);
            const TagLib::ByteVector identification =
                stream.isOpen() ? ogg.packet(0) : TagLib::ByteVector();
            // The first packet must be a Vorbis identification header; the comments are read from
            // the second packet.
            if (!identification.startsWith(TagLib::ByteVector("\x01vorbis", 7))) {
                report.AddProblem("the tags", "the source's comments cannot be read");
                return report;
            }
            packet = ogg.packet(1);
        } // its pages go; the packet is held once, and only while it is sorted
        const CommentScan scan = ScanCommentPacket({packet.data(), packet.size()});
        if (!scan.ok) {
            report.AddProblem("the tags", "the source's comment header is damaged");
            return report;
        }
        TakeEntries(scan, fields, intake, report);
    }
    // ReplayGain is adjusted before planning, so the plan sees only rewritten values or none.
    AdjustReplayGain(fields, level, report);
    const FieldPlan plan = MakeFieldPlan(fields, report);
    // Finish runs only here, after every entry was taken, so each COVERART is matched with all of
    // its companions.
    TagContent content{plan.standard, plan.ownNames, plan.ownFrames, intake.Finish()};
    // With nothing to carry, WriteId3v2 is never called and the MP3 is not rewritten.
    if (content.standard.isEmpty() && content.ownNames.isEmpty() && content.ownFrames.isEmpty() &&
        content.pictures.empty())
        return report; // nothing to carry
    // Counted before the content is moved into WriteId3v2.
    const size_t pictureCount = content.pictures.size();

    const WriteOutcome outcome = WriteId3v2(mp3Path, std::move(content));
    if (!outcome.error.empty()) {
        report.AddProblem("the tags", outcome.error);
        return report;
    }
    // From here on the MP3 has been replaced, even if syncing its folder failed; syncError carries
    // that failure.
    report.mp3Replaced = true;
    report.syncError = outcome.syncError;

    const ReadBackCheck check = CheckReadBack(plan, outcome.readBack);
    std::set<std::string> noted;
    // Problems and counts go by source field, mapped through targetOf to the key it was planned
    // under. Each field that shares a lost target gets its own problem, but a shortened target
    // gets only one note.
    for (const SourceFields::Field& field : fields.All()) {
        const auto target = plan.targetOf.find(field.name);
        if (target == plan.targetOf.end())
            continue; // left out, and said so, before the plan
        if (check.lost.count(target->second)) {
            report.AddProblem("the field " + field.name, "the ID3v2.3 tag cannot hold it");
            continue;
        }
        report.fieldsCopied += plan.valuesCarried.at(field.name);
        const auto shortened = check.shortened.find(target->second);
        if (shortened != check.shortened.end() && noted.insert(target->second).second)
            report.AddNote("Kept the field " + field.name + " as \"" + shortened->second +
                           "\", all of it that ID3v2.3 can hold.");
    }
    // Capped at the number of pictures sent, so the count never exceeds what the plan held.
    report.picturesCopied =
        static_cast<int>(std::min<size_t>(outcome.picturesWritten, pictureCount));
    if (outcome.picturesWritten < pictureCount)
        report.AddProblem("pictures", "only " + std::to_string(outcome.picturesWritten) + " of " +
                                          std::to_string(pictureCount) + " reached the tag");
    return report;
}

} // namespace

void TagCopyReport::AddProblem(std::string subject, std::string reason) {
    // Only the first kNamedPerFile problems are kept with their text; later ones are only counted.
    if (problems.size() < kNamedPerFile)
        problems.push_back({std::move(subject), std::move(reason)});
    else
        ++moreProblems;
}

void TagCopyReport::AddNote(std::string text) {
    if (notes.size() < kNamedPerFile)
        notes.push_back(std::move(text));
    else
        ++moreNotes;
}

TagCopyReport CopyTags(const std::string& oggPath, const std::string& mp3Path, LevelChange level) {
    // A std::exception from anywhere inside becomes one problem in a fresh report, and whatever
    // the partial report held is dropped.
    try {
        return CopyTagsUnguarded(oggPath, mp3Path, level);
    } catch (const std::exception& e) {
        TagCopyReport report;
        report.AddProblem("the tags", e.what());
        return report;
    }
}

} // namespace tavora::tags
