/*
 * Gathers a comment header's pictures within a byte limit for each picture and one for the whole
 * tag, and reports each refused picture by its running number. TakeBlock and TakeCoverArt both go
 * through Decode, which refuses oversized values before any decoding, and then Keep, which applies
 * the limits. Once the total is spent, full_ is set and every later picture is refused. COVERART
 * companions arrive as separate lists and are matched to their images by position in Finish.
 * Finish must therefore come last: it fills in MIME types and descriptions, makes every
 * description unique, and hands the pictures over.
 */
#include "tags/PictureIntake.h"

#include "tags/TextEncoding.h"

#include <unordered_map>
#include <unordered_set>

namespace tavora::tags {

namespace {

constexpr const char* kPictureBlock = "METADATA_BLOCK_PICTURE";
constexpr const char* kCoverArt = "COVERART";
// Room for a block's type, MIME type and description besides the image.
constexpr size_t kBlockOverhead = size_t(1) << 20;

std::string PictureName(int number, const char* field) {
    return "picture " + std::to_string(number) + " (" + field + ")";
}

// Whether a base64 text decodes to more than limit bytes, found without
// decoding it.
bool DecodesToMore(std::string_view base64, size_t limit) {
    // This is an upper bound on the decoded size that needs no scan: three bytes per four
    // characters, plus 2 for a partial group. Only texts longer than that are scanned character by
    // character.
    if (base64.size() / 4 * 3 + 2 <= limit)
        return false; // small enough whatever it holds
    size_t digits = 0;
    for (char c : base64)
        digits += !(c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '=');
    // Each digit carries 6 bits, so n digits give n*3/4 whole bytes, e.g. 6 digits give 4 bytes.
    return digits * 3 / 4 > limit;
}

// "16 MiB", "16 KiB", or bytes.
std::string SizeText(size_t bytes) {
    // The MiB case is tested first, so 16 MiB reads "16 MiB" and not "16384 KiB"; 0 bytes reads "0
    // MiB".
    if (bytes % (size_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

bool PictureIntake::Decode(std::string_view base64, size_t limit, const std::string& name,
                           const char* notBase64, std::string& out) {
    // After one picture has overrun the total, later ones are refused here before any decoding
    // work is done.
    if (full_) {
        report_.AddProblem(name, "the pictures of one tag would pass " + SizeText(limits_.total));
        return false;
    }
    if (DecodesToMore(base64, limit)) {
        // Counted, not decoded: a huge value costs no memory.
        report_.AddProblem(name, "larger than " + SizeText(limits_.picture));
        return false;
    }
    auto decoded = DecodeBase64(base64);
    if (!decoded) {
        report_.AddProblem(name, notBase64);
        return false;
    }
    out = std::move(*decoded);
    return true;
}

bool PictureIntake::Keep(Picture picture, const std::string& name) {
    if (picture.data.empty()) {
        report_.AddProblem(name, "no image data");
        return false;
    }
    if (picture.data.size() > limits_.picture) {
        report_.AddProblem(name, "larger than " + SizeText(limits_.picture));
        return false;
    }
    // The total is checked last, so an empty or oversized picture neither spends the budget nor
    // sets full_. A picture that would overrun sets full_ even if a smaller later one would still
    // fit.
    if (keptBytes_ + picture.data.size() > limits_.total) {
        full_ = true;
        report_.AddProblem(name, "the pictures of one tag would pass " + SizeText(limits_.total));
        return false;
    }
    // A description that is not UTF-8 is converted as Latin-1 instead of being dropped, and a note
    // says so.
    if (!IsUtf8(picture.description)) {
        picture.description = Latin1ToUtf8(picture.description);
        report_.AddNote("Read the description of " + name + " as Latin-1: it is not UTF-8.");
    }
    keptBytes_ += picture.data.size();
    pictures_.push_back(std::move(picture));
    return true;
}

void PictureIntake::TakeBlock(std::string_view base64) {
    // The number counts every picture entry, taken or not, so "picture 3" in the report is the
    // third picture entry of the header.
    const std::string name = PictureName(++number_, kPictureBlock);
    std::string block;
    if (!Decode(base64, limits_.picture + kBlockOverhead, name, "damaged picture data", block))
        return;
    auto picture = ParsePictureBlock(block);
    // The decoded block is released at once, because the picture holds its own copy of the image
    // bytes and both would otherwise stay in memory.
    block = {};
    if (!picture) {
        report_.AddProblem(name, "damaged picture data");
        return;
    }
    // Only an empty MIME type is replaced by a guess; a declared one is kept as given.
    if (picture->mimeType.empty())
        picture->mimeType = SniffImageMime(picture->data);
    Keep(std::move(*picture), name);
}

void PictureIntake::TakeCoverArt(std::string_view base64) {
    const std::string name = PictureName(++number_, kCoverArt);
    // A slot is pushed for every COVERART, taken or not, so the n-th slot stays paired with the
    // n-th COVERARTMIME and COVERARTDESCRIPTION in Finish.
    coverSlots_.push_back(std::string::npos);
    Picture picture; // the older convention: a front cover
    picture.type = 3;
    if (!Decode(base64, limits_.picture, name, "not valid base64", picture.data))
        return;
    if (Keep(std::move(picture), name))
        coverSlots_.back() = pictures_.size() - 1;
}

std::vector<Picture> PictureIntake::Finish() {
    // The slot of a refused COVERART is skipped, but its companions still sit at index i, which
    // keeps every later pair aligned.
    for (size_t i = 0; i < coverSlots_.size(); ++i) {
        if (coverSlots_[i] == std::string::npos)
            continue;
        Picture& picture = pictures_[coverSlots_[i]];
        if (i < coverMimes_.size() && !coverMimes_[i].empty())
            picture.mimeType = coverMimes_[i];
        else
            picture.mimeType = SniffImageMime(picture.data);
        // A COVERART with no companion description keeps an empty description.
        if (i < coverDescriptions_.size()) {
            picture.description = coverDescriptions_[i];
            if (!IsUtf8(picture.description)) {
                picture.description = Latin1ToUtf8(picture.description);
                report_.AddNote("Read COVERARTDESCRIPTION " + std::to_string(i + 1) +
                                " as Latin-1: it is not UTF-8.");
            }
        }
    }
    // A repeated description gets the next free number: "Front (2)", or "(2)"
    // for an empty one. The next number to try is kept per description, so
    // thousands of equal descriptions cost no more than thousands of others.
    std::unordered_set<std::string> used;
    std::unordered_map<std::string, int> nextNumber;
    for (Picture& picture : pictures_) {
        // The first picture with a given description keeps it unchanged.
        if (used.insert(picture.description).second)
            continue;
        int& n = nextNumber.try_emplace(picture.description, 2).first->second;
        std::string unique;
        // This loops because a candidate may already be taken, for instance by a picture whose own
        // description was "Front (2)". n keeps counting from where it stopped the next time that
        // description repeats.
        do {
            unique = (picture.description.empty() ? "" : picture.description + " ") + "(" +
                     std::to_string(n++) + ")";
        } while (used.count(unique));
        used.insert(unique);
        picture.description = std::move(unique);
    }
    return std::move(pictures_);
}

} // namespace tavora::tags
