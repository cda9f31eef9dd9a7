/*
 * Reads an MP3's ID3v2 tag back through libmpg123 and answers lookups over it. ReadId3v2 opens and
 * scans the file, then copies the text, TXXX, comment and picture lists out of the library's
 * structures into an Id3Readback before freeing the handle. Frame, Extra, Comment and FrameOf
 * search only those copies. RawLatin1Frame walks the raw tag bytes itself, for frames the library
 * does not report.
 */
#include "tests/tags/Id3Readback.h"

#include "tests/support/OggFixture.h"

#include <mpg123.h>

namespace tavora::testing {

namespace {

// The string without its closing zero bytes; inner ones separate values.
// libmpg123 turns the byte-order mark of each further UTF-16 value into
// U+FEFF, which is no part of the value.
std::string Str(const mpg123_string& s) {
    // A null buffer gives an empty string; otherwise all fill bytes are copied, so inner zero
    // separators survive and only the trailing zeros are dropped below.
    std::string text = s.p ? std::string(s.p, s.fill) : std::string();
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    // Every occurrence of the sequence is erased, not just a leading one, because each further
    // value of a multi-value frame carries its own.
    for (size_t bom; (bom = text.find("\xEF\xBB\xBF")) != std::string::npos;)
        text.erase(bom, 3);
    return text;
}

// id and lang are fixed-width arrays, copied as exactly 4 and 3 bytes rather than up to a zero
// byte.
std::vector<Id3Readback::Text> Texts(const mpg123_text* list, size_t count) {
    std::vector<Id3Readback::Text> texts;
    for (size_t i = 0; i < count; ++i)
        texts.push_back({std::string(list[i].id, 4), Str(list[i].description), Str(list[i].text),
                         std::string(list[i].lang, 3)});
    return texts;
}

// The first matching entry wins, so among duplicates only the earliest is ever returned.
std::string Find(const std::vector<Id3Readback::Text>& texts, const std::string& key,
                 bool byDescription) {
    for (const auto& t : texts)
        if ((byDescription ? t.description : t.id) == key)
            return t.text;
    return "<absent>";
}

} // namespace

std::string Id3Readback::Frame(const std::string& id) const {
    return Find(texts, id, false);
}
std::string Id3Readback::Extra(const std::string& description) const {
    return Find(extras, description, true);
}
std::string Id3Readback::Comment(const std::string& description) const {
    return Find(comments, description, true);
}

const Id3Readback::Text* Id3Readback::FrameOf(const std::string& id) const {
    // texts is searched before comments, so an id found in both returns the texts entry.
    for (const auto* list : {&texts, &comments})
        for (const Text& t : *list)
            if (t.id == id)
                return &t;
    return nullptr;
}

Id3Readback ReadId3v2(const std::string& path) {
    Id3Readback r;
    mpg123_init();
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) {
        r.error = "mpg123_new failed";
        return r;
    }
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_PICTURE | MPG123_QUIET, 0);
    mpg123_id3v1* v1 = nullptr;
    mpg123_id3v2* v2 = nullptr;
    // mpg123_scan reads through the whole stream so the tag is parsed before meta_check; the ||
    // stops at the first failure, whose message becomes error.
    if (mpg123_open(mh, path.c_str()) != MPG123_OK || mpg123_scan(mh) != MPG123_OK) {
        r.error = mpg123_strerror(mh);
    } else if (!(mpg123_meta_check(mh) & MPG123_ID3) || mpg123_id3(mh, &v1, &v2) != MPG123_OK ||
               !v2) {
        // Covers a file without ID3 data, a failing mpg123_id3 call, and a file with only an ID3v1
        // tag.
        r.error = "no ID3v2 tag";
    } else {
        r.ok = true;
        r.version = v2->version;
        // Copied now because v2 points into data owned by the handle, which is deleted before
        // returning.
        r.texts = Texts(v2->text, v2->texts);
        r.extras = Texts(v2->extra, v2->extras);
        r.comments = Texts(v2->comment_list, v2->comments);
        for (size_t i = 0; i < v2->pictures; ++i) {
            const mpg123_picture& p = v2->picture[i];
            r.pictures.push_back({p.type, Str(p.mime_type), Str(p.description),
                                  std::string(reinterpret_cast<const char*>(p.data), p.size)});
        }
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    return r;
}

std::string RawLatin1Frame(const std::string& path, const std::string& id) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    if (bytes.size() < 10 || std::string(bytes.begin(), bytes.begin() + 3) != "ID3" ||
        bytes[3] != 3)
        return "<absent>";
    // The tag size is synchsafe, 7 bits per byte: bytes 00 00 02 01 give 2<<7 | 1 = 257, so frames
    // end at 10 + 257 = 267, clamped to the file length.
    const size_t end =
        std::min(bytes.size(), 10 + (size_t(bytes[6]) << 21 | size_t(bytes[7]) << 14 |
                                     size_t(bytes[8]) << 7 | size_t(bytes[9])));
    // Stops at a zero byte where a frame id should start, or when no room is left for a 10-byte
    // frame header.
    for (size_t at = 10; at + 10 <= end && bytes[at] != 0;) {
        // Unlike the tag size, an ID3v2.3 frame size is a plain 32-bit big-endian number.
        const size_t size = size_t(bytes[at + 4]) << 24 | size_t(bytes[at + 5]) << 16 |
                            size_t(bytes[at + 6]) << 8 | size_t(bytes[at + 7]);
        if (at + 10 + size > end)
            break;
        if (std::string(bytes.begin() + long(at), bytes.begin() + long(at + 4)) == id) {
            if (size == 0 || bytes[at + 10] != 0)
                return "<not Latin-1>";
            // Skips the 10-byte header and the encoding byte; a 1-byte body yields an empty
            // string.
            std::string text(bytes.begin() + long(at + 11), bytes.begin() + long(at + 10 + size));
            while (!text.empty() && text.back() == '\0')
                text.pop_back();
            return text;
        }
        at += 10 + size;
    }
    return "<absent>";
}

} // namespace tavora::testing
