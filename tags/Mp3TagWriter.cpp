#include "tags/Mp3TagWriter.h"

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
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavora::tags {

namespace {

std::string SystemError(const char* what) {
    return std::string(what) + " (" + std::strerror(errno) + ")";
}

// A file descriptor closed on scope exit.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    void Adopt(int fd) {
        Reset();
        fd_ = fd;
    }
    bool Reset() {
        const bool ok = fd_ < 0 || ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

// The temporary copy; removed unless it has been renamed into place.
class TempCopy {
public:
    explicit TempCopy(const std::string& target) {
        const size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        path_ = folder + "/." + name + ".tags-XXXXXX";
        fd_.Adopt(::mkstemp(path_.data()));
        if (fd_.Get() < 0)
            path_.clear();
    }
    ~TempCopy() {
        fd_.Reset();
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TempCopy(const TempCopy&) = delete;
    TempCopy& operator=(const TempCopy&) = delete;

    bool Created() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    int Fd() const { return fd_.Get(); }
    bool CloseFd() { return fd_.Reset(); }
    void Release() { path_.clear(); }

private:
    std::string path_;
    tags::Fd fd_;
};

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

void AddContent(TagLib::ID3v2::Tag& tag, const TagContent& content) {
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
    for (const auto& [key, values] : content.ownNames)
        // Latin-1 unless a value needs more; TagLib then picks UTF-16, as version 3 has no UTF-8.
        tag.addFrame(new UserTextIdentificationFrame(key, values, TagLib::String::Latin1));
    for (const Picture& picture : content.pictures) {
        auto frame = std::make_unique<AttachedPictureFrame>();
        frame->setMimeType(Utf8(picture.mimeType));
        frame->setType(static_cast<AttachedPictureFrame::Type>(picture.type));
        frame->setDescription(Utf8(picture.description));
        frame->setPicture(
            TagLib::ByteVector(picture.data.data(), static_cast<unsigned>(picture.data.size())));
        tag.addFrame(frame.release()); // the tag owns its frames
    }
}

} // namespace

WriteOutcome WriteId3v2(const std::string& mp3Path, const TagContent& content) {
    WriteOutcome outcome;
    Fd original(::open(mp3Path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (original.Get() < 0 || ::fstat(original.Get(), &info) != 0) {
        outcome.error = SystemError("cannot read the MP3 file");
        return outcome;
    }
    TempCopy copy(mp3Path);
    if (!copy.Created()) {
        outcome.error = SystemError("cannot create a file beside the MP3 file");
        return outcome;
    }
    if (!CopyContents(original.Get(), copy.Fd()) ||
        ::fchmod(copy.Fd(), info.st_mode & 07777) != 0 || !copy.CloseFd()) {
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
    return outcome;
}

} // namespace tavora::tags
