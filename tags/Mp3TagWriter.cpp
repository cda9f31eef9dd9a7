#include "tags/Mp3TagWriter.h"

#include "tags/FieldPlan.h"
#include "tags/TempCopy.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavora::tags {

namespace {

std::string SystemError(const char* what) {
    return std::string(what) + " (" + std::strerror(errno) + ")";
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CopyContents(int from, int to) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!WriteAll(to, buffer.data(), static_cast<size_t>(n)))
            return false;
    }
}

// Bytes taken by an ID3v2 tag at the start of fd's file (0 when there is none).
uint64_t Id3v2Size(int fd) {
    unsigned char header[10];
    if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, "ID3", 3) != 0)
        return 0;
    const uint64_t body = (uint64_t(header[6] & 0x7F) << 21) | (uint64_t(header[7] & 0x7F) << 14) |
                          (uint64_t(header[8] & 0x7F) << 7) | uint64_t(header[9] & 0x7F);
    const bool footer = (header[5] & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

// Whether b, after its ID3v2 tag, holds exactly what a holds after its own:
// the audio, the information frame first among it, is untouched.
bool SameAfterTags(int a, int b) {
    struct stat sa {
    }, sb{};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0)
        return false;
    const uint64_t ta = Id3v2Size(a), tb = Id3v2Size(b);
    if (uint64_t(sa.st_size) < ta || uint64_t(sb.st_size) < tb ||
        uint64_t(sa.st_size) - ta != uint64_t(sb.st_size) - tb)
        return false;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    for (uint64_t done = 0, total = uint64_t(sa.st_size) - ta; done < total;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(ba.size(), total - done));
        if (::pread(a, ba.data(), n, static_cast<off_t>(ta + done)) != static_cast<ssize_t>(n) ||
            ::pread(b, bb.data(), n, static_cast<off_t>(tb + done)) != static_cast<ssize_t>(n) ||
            std::memcmp(ba.data(), bb.data(), n) != 0)
            return false;
        done += n;
    }
    return true;
}

TagLib::String Utf8(const std::string& text) {
    return TagLib::String(text, TagLib::String::UTF8);
}

void AddContent(TagLib::ID3v2::Tag& tag, TagContent& content) {
    using namespace TagLib::ID3v2;
    tag.setProperties(content.standard);
    // TagLib asks for UTF-8, which version 3 turns into UTF-16 for every text.
    // Latin-1 where the text fits reads on the oldest players; TagLib still
    // picks UTF-16 for a text that needs it.
    for (Frame* frame : tag.frameList()) {
        if (auto* text = dynamic_cast<TextIdentificationFrame*>(frame))
            text->setTextEncoding(TagLib::String::Latin1);
        else if (auto* comment = dynamic_cast<CommentsFrame*>(frame))
            comment->setTextEncoding(TagLib::String::Latin1);
        else if (auto* lyrics = dynamic_cast<UnsynchronizedLyricsFrame*>(frame))
            lyrics->setTextEncoding(TagLib::String::Latin1);
    }
    auto languageFrame = [&](auto frame, const TagLib::String& text) {
        frame->setLanguage("eng");
        frame->setDescription(TagLib::String());
        frame->setText(text);
        tag.addFrame(frame.release()); // the tag owns its frames
    };
    for (const auto& [key, values] : content.ownFrames) {
        const TagLib::String text = values.toString("");
        if (key == kCommentFrame)
            languageFrame(std::make_unique<CommentsFrame>(TagLib::String::Latin1), text);
        else if (key == kLyricsFrame)
            languageFrame(std::make_unique<UnsynchronizedLyricsFrame>(TagLib::String::Latin1),
                          text);
        else if (key == kLabelFrame || key == kGroupingFrame) {
            auto frame = std::make_unique<TextIdentificationFrame>(
                key == kLabelFrame ? "TPUB" : "TIT1", TagLib::String::Latin1);
            frame->setText(text);
            tag.addFrame(frame.release());
        }
    }
    for (const auto& [key, values] : content.ownNames)
        // Latin-1 unless a value needs more; TagLib then picks UTF-16, as version 3 has no UTF-8.
        tag.addFrame(new UserTextIdentificationFrame(key, values, TagLib::String::Latin1));
    // TagLib names the MusicBrainz and AcoustID fields in capitals; Picard,
    // which most readers follow, spells them so (TagLib reads either back).
    static const std::map<TagLib::String, TagLib::String> kPicardSpelling = [] {
        std::map<TagLib::String, TagLib::String> spelling;
        for (const char* name :
             {"MusicBrainz Album Id", "MusicBrainz Artist Id", "MusicBrainz Album Artist Id",
              "MusicBrainz Album Release Country", "MusicBrainz Album Status",
              "MusicBrainz Album Type", "MusicBrainz Release Group Id",
              "MusicBrainz Release Track Id", "MusicBrainz Work Id", "Acoustid Id",
              "Acoustid Fingerprint", "MusicIP PUID"})
            spelling.emplace(TagLib::String(name).upper(), name);
        return spelling;
    }();
    for (Frame* frame : tag.frameList("TXXX"))
        if (auto* text = dynamic_cast<UserTextIdentificationFrame*>(frame)) {
            const auto picard = kPicardSpelling.find(text->description().upper());
            if (picard != kPicardSpelling.end())
                text->setDescription(picard->second);
        }
    for (Picture& picture : content.pictures) {
        auto frame = std::make_unique<AttachedPictureFrame>();
        frame->setMimeType(Utf8(picture.mimeType));
        frame->setType(static_cast<AttachedPictureFrame::Type>(picture.type));
        frame->setDescription(Utf8(picture.description));
        frame->setPicture(
            TagLib::ByteVector(picture.data.data(), static_cast<unsigned>(picture.data.size())));
        std::string().swap(picture.data); // the frame holds its own copy
        tag.addFrame(frame.release());    // the tag owns its frames
    }
}

// ID3v2.3 keeps the involved people and the musicians together in IPLS;
// TagLib reads it back as one TIPL frame, and gives none of it as properties
// when it holds a role it does not know (an instrument). So the pairs are
// read here: a known role by its field, any other as "PERFORMER:" the role.
void ReadInvolvedPeople(const TagLib::ID3v2::Tag& tag, TagLib::PropertyMap& readBack) {
    static const std::map<std::string, std::string> kRoles = {
        {"ARRANGER", "ARRANGER"}, {"ENGINEER", "ENGINEER"}, {"PRODUCER", "PRODUCER"},
        {"DJ-MIX", "DJMIXER"},    {"MIX", "MIXER"},
    };
    TagLib::PropertyMap people;
    for (const char* id : {"TIPL", "TMCL"})
        for (auto* frame : tag.frameList(id)) {
            const auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame);
            if (!text)
                continue;
            const TagLib::StringList fields = text->fieldList();
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                const std::string role = it->upper().to8Bit(true);
                if (++it == fields.end())
                    break;
                const auto known = kRoles.find(role);
                const std::string key = known != kRoles.end() ? known->second : "PERFORMER:" + role;
                people[TagLib::String(key, TagLib::String::UTF8)].append(*it);
            }
        }
    for (const auto& [key, values] : people)
        readBack.replace(key, values);
}

TagLib::ID3v2::UnsynchronizedLyricsFrame* FindLyrics(const TagLib::ID3v2::Tag& tag) {
    for (auto* frame : tag.frameList("USLT"))
        if (auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame))
            if (lyrics->description().isEmpty())
                return lyrics;
    return nullptr;
}

} // namespace

WriteOutcome WriteId3v2(const std::string& mp3Path, TagContent content) {
    WriteOutcome outcome;
    Fd original(::open(mp3Path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (original.Get() < 0 || ::fstat(original.Get(), &info) != 0) {
        outcome.error = SystemError("cannot read the MP3 file");
        return outcome;
    }
    const std::string folder = FolderOf(mp3Path);
    RemoveStaleTempCopies(folder);
    TempCopy copy(folder);
    if (!copy.Created()) {
        outcome.error = SystemError("cannot create a file beside the MP3 file");
        return outcome;
    }
    if (!CopyContents(original.Get(), copy.Fd()) ||
        ::fchmod(copy.Fd(), info.st_mode & 07777) != 0) {
        outcome.error = SystemError("cannot copy the MP3 file");
        return outcome;
    }

    {
        TagLib::MPEG::File file(copy.Path().c_str(), false);
        TagLib::ID3v2::Tag* tag = file.isValid() ? file.ID3v2Tag(true) : nullptr;
        if (!tag) {
            outcome.error = "TagLib cannot open the MP3 file";
            return outcome;
        }
        AddContent(*tag, content);
        if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
                       TagLib::File::DoNotDuplicate)) {
            outcome.error = "TagLib could not save the tag";
            return outcome;
        }
    }

    // TagLib does not report a failed close, so check what reached the file.
    Fd written(::open(copy.Path().c_str(), O_RDWR | O_CLOEXEC));
    if (written.Get() < 0 || !SameAfterTags(original.Get(), written.Get())) {
        outcome.error = "the tagged copy does not hold the MP3 data unchanged";
        return outcome;
    }
    {
        TagLib::MPEG::File file(copy.Path().c_str(), false);
        TagLib::ID3v2::Tag* tag = file.isValid() ? file.ID3v2Tag(false) : nullptr;
        if (!tag) {
            outcome.error = "the written tag cannot be read back";
            return outcome;
        }
        outcome.readBack = tag->properties();
        // The frames made here, by their own keys.
        if (auto* comment = TagLib::ID3v2::CommentsFrame::findByDescription(tag, TagLib::String()))
            outcome.readBack.replace(kCommentFrame, comment->text());
        if (auto* lyrics = FindLyrics(*tag))
            outcome.readBack.replace(kLyricsFrame, lyrics->text());
        for (const auto& [key, id] : {std::pair{kLabelFrame, "TPUB"}, {kGroupingFrame, "TIT1"}})
            if (!tag->frameList(id).isEmpty())
                outcome.readBack.replace(key, tag->frameList(id).front()->toString());
        ReadInvolvedPeople(*tag, outcome.readBack);
        // TXXX frames by their own descriptions: TagLib gives some of them
        // the names of standard fields (WORK, which it also gives TIT1).
        for (auto* frame : tag->frameList("TXXX"))
            if (auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame)) {
                TagLib::StringList values = text->fieldList();
                if (!values.isEmpty())
                    values.erase(values.begin()); // the description
                outcome.readBack.replace(kOwnNamePrefix + text->description(), values);
            }
        outcome.picturesWritten = tag->frameList("APIC").size();
    }
    if (::fsync(written.Get()) != 0 || !written.Reset()) {
        outcome.error = SystemError("cannot write the tagged MP3 file");
        return outcome;
    }
    if (::rename(copy.Path().c_str(), mp3Path.c_str()) != 0) {
        outcome.error = SystemError("cannot replace the MP3 file");
        return outcome;
    }
    copy.Release();
    // The new name is on disk only once the folder is.
    if (!SyncFolder(folder))
        outcome.syncError = SystemError("cannot write the folder of the MP3 file");
    return outcome;
}

} // namespace tavora::tags
