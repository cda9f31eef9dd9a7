/*
 * Turns one path found on disk into a filled file-list row and decides whether it can be
 * converted. FoundFileFromPath stats the path, and AddFileEntry writes the fixed cells and raises
 * the file count and size through the FileRowSink. It then hands the row to ProbeFileEntry, which
 * runs the open check and, for Ogg entries only, the Vorbis probe. The result is a ProbeOutcome,
 * and the row gets either its audio cells or the unusable marking. The entry's unusable flag and
 * the totals are set only here.
 */
#include "filelist/FileEntryFiller.h"

#include "filelist/AudioTypeTable.h"
#include "filelist/VorbisProbe.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavora::filelist {

namespace {

// Binary megabytes: a 5242880-byte file gives a size of 5.00.
constexpr double kBytesPerMegabyte = 1048576.0;

// Whether the file can be opened for reading, as an outcome. A folder opens
// but cannot be converted. Nor can a pipe, which would hold up every later
// open until a writer came, or a device, whose data never ends: the open does
// not wait, and only a regular file passes.
ProbeOutcome OpenCheck(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {UnusableReason::CannotOpen, errno};
    struct stat st {};
    // A default outcome is usable, so only a failed fstat, a folder or a non-regular file changes
    // it. A folder is reported as CannotOpen with EISDIR so that its text reads like an open
    // failure.
    ProbeOutcome outcome;
    // The fstat runs on the descriptor just opened, so the type it reports belongs to the very
    // file that opened. The descriptor is closed on every branch below.
    if (::fstat(fd, &st) != 0)
        outcome = {UnusableReason::CannotOpen, errno};
    else if (S_ISDIR(st.st_mode))
        outcome = {UnusableReason::CannotOpen, EISDIR};
    else if (!S_ISREG(st.st_mode))
        outcome.reason = UnusableReason::NotAFile;
    ::close(fd);
    return outcome;
}

std::string FolderOf(const std::string& fullPath) {
    // The folder keeps its trailing slash: "/music/a.ogg" gives "/music/", and a bare name gives
    // an empty folder.
    const size_t slash = fullPath.rfind('/');
    return slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
}

} // namespace

FoundFile FoundFileFromPath(const std::string& path) {
    FoundFile file;
    file.fullPath = path;
    const size_t slash = path.rfind('/');
    file.name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // Only a regular file's st_size is taken. A folder or device keeps length 0 and later
        // fails the open check anyway.
        if (S_ISREG(st.st_mode))
            file.length = static_cast<uint64_t>(st.st_size);
        file.lastWrite = st.st_mtime;
        file.device = static_cast<uint64_t>(st.st_dev);
        file.inode = static_cast<uint64_t>(st.st_ino);
    }
    return file;
}

std::string FormatSizeCell(double megabytes) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", megabytes);
    return buffer;
}

std::string FormatModifiedCell(std::optional<std::time_t> t) {
    if (!t)
        return "";
    std::tm local{};
    if (!::localtime_r(&*t, &local))
        return "";
    char buffer[64];
    // strftime returns 0 when the text does not fit or is empty, and the cell is then left blank.
    if (std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local) == 0)
        return "";
    return buffer;
}

std::string FormatDurationCell(double seconds) {
    // The cast truncates: 3725.9 s becomes 3725, which shows as "01:02:05". Anything under one
    // second leaves the cell empty.
    const long long whole = static_cast<long long>(seconds);
    if (whole == 0)
        return "";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", whole / 3600, whole % 3600 / 60,
                  whole % 60);
    return buffer;
}

std::string FormatFrequencyCell(uint32_t rate) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d Hz", static_cast<int>(rate));
    return buffer;
}

std::string FormatChannelCell(uint32_t channels) {
    if (channels == 1)
        return "1 (Mono)";
    if (channels == 2)
        return "2 (Stereo)";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(channels));
    return buffer;
}

AddedRow AddFileEntry(FileRowSink& sink, FileTotals& totals, const FoundFile& file,
                      int& iconCache) {
    AddedRow added;
    const int row = sink.InsertRow();
    // A refused row leaves added.row at -1 and touches neither the entry nor the totals.
    if (row < 0)
        return added;
    FileEntry* entry = sink.Entry(row);
    if (!entry)
        return added;
    // Counted before the row is filled, so the count always equals the rows created.
    totals.fileCount += 1;
    added.row = row;
    entry->device = file.device;
    entry->inode = file.inode;
    entry->relativeFolder = file.relativeFolder;

    sink.SetCellText(row, COL_NAME, file.name);
    sink.SetBusyCaption("Reading  " + file.fullPath);
    sink.SetCellText(row, COL_PATH, FolderOf(file.fullPath));
    // The sink is asked for an icon only once; the index is then reused for every later file added
    // with the same iconCache.
    if (iconCache == -1)
        iconCache = sink.FileIconIndex(file.fullPath);
    sink.SetRowImage(row, iconCache);

    // A zero-length file gets size 0.0, and the probe later tests exactly this value to report
    // Empty.
    entry->size = static_cast<double>(file.length) / kBytesPerMegabyte;
    sink.SetCellText(row, COL_SIZE, FormatSizeCell(entry->size));
    totals.totalSize += entry->size;

    // Example: "Song.oga" gives "OGA", which maps to AUDIO_OGG_VORBIS. The Type cell keeps this
    // text unless the probe marks the row unusable.
    const std::string ext = UpperExtension(file.name);
    entry->type = static_cast<uint8_t>(AudioTypeFromExtension(ext));
    sink.SetCellText(row, COL_TYPE, ext);
    sink.SetCellText(row, COL_MODIFIED, FormatModifiedCell(file.lastWrite));

    added.outcome = ProbeFileEntry(sink, row, *entry, file.fullPath, totals);
    return added;
}

ProbeOutcome ProbeFileEntry(FileRowSink& sink, int row, FileEntry& entry,
                            const std::string& fullPath, FileTotals& totals) {
    // The three probe cells are blanked first, so an unusable row shows none of them.
    sink.SetCellText(row, COL_DURATION, "");
    sink.SetCellText(row, COL_FREQUENCY, "");
    sink.SetCellText(row, COL_CHANNEL, "");

    ProbeOutcome outcome = OpenCheck(fullPath);
    if (!outcome.Usable()) {
        // Not probed.
    } else if (entry.type == AUDIO_OGG_VORBIS) {
        switch (ProbeVorbis(fullPath, entry)) {
        case VorbisProbeResult::Ok:
            // A probe that succeeds but reports zero channels, rate or samples still counts as
            // unusable, with NoAudio.
            if (entry.channels == 0 || entry.sampleRate == 0 || entry.totalSamples == 0) {
                outcome.reason = UnusableReason::NoAudio;
            } else if (!SourceRateUsable(entry.sampleRate)) {
                // Its duration is as absurd as its rate, and stays out of the totals.
                outcome.reason = UnusableReason::RateRefused;
                outcome.rate = entry.sampleRate;
                // Zeroing the duration keeps a refused rate's length out of the total added below.
                entry.duration = 0.0;
            }
            totals.totalDuration += entry.duration;
            break;
        case VorbisProbeResult::CannotOpen:
            // errno is read as the failed open inside the probe left it.
            outcome = {UnusableReason::CannotOpen, errno};
            break;
        case VorbisProbeResult::NotVorbis:
            // An empty file that the library rejects is reported as Empty rather than as a bad
            // stream.
            outcome.reason = entry.size == 0.0 ? UnusableReason::Empty : UnusableReason::NotVorbis;
            break;
        }
        // The sink hears of every Vorbis probe, whatever its result, since a successful probe has
        // rewritten the entry's audio fields.
        sink.EntryUpdated(row);
    } else {
        // Other types are never probed, so they have no audio to convert.
        if (entry.size == 0.0)
            outcome.reason = UnusableReason::Empty;
        else
            outcome.reason = entry.type == AUDIO_UNKNOWN ? UnusableReason::UnknownType
                                                         : UnusableReason::NotOggType;
    }

    if (outcome.Usable()) {
        entry.unusable = 0;
        sink.SetCellText(row, COL_DURATION, FormatDurationCell(entry.duration));
        sink.SetCellText(row, COL_CHANNEL, FormatChannelCell(entry.channels));
        sink.SetCellText(row, COL_FREQUENCY, FormatFrequencyCell(entry.sampleRate));
        return outcome;
    }
    // The Type cell's extension is overwritten by the unknown text in the unusable colour.
    entry.unusable = 1;
    sink.SetCellText(row, COL_TYPE, kUnknownTypeText);
    sink.SetCellTextColour(row, COL_TYPE, kUnusableTypeColour);
    return outcome;
}

} // namespace tavora::filelist
