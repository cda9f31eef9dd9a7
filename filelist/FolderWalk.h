#pragma once

#include <functional>
#include <string>

namespace tavora::filelist {

// One audio file found by a folder walk.
struct WalkedFile {
    std::string path; // the folder's path as given, then the names below it, byte for byte
    // The added folder's own name followed by the subfolders down to the file,
    // joined by "/", without a trailing one: where its MP3 goes below the
    // output folder when the folders are kept.
    std::string relativeFolder;
};

struct WalkSummary {
    int files = 0;             // audio files handed over
    int unreadableFolders = 0; // folders that could not be listed
    bool stopped = false;      // the callback asked to stop
};

// Whether a name is that of an Ogg audio file: ".ogg" or ".oga", in any case.
bool IsOggAudioName(const std::string& name);

// The last component of a folder path, without trailing slashes; empty for "/".
std::string FolderOwnName(const std::string& folder);

// Walks folder and every folder below it, handing each Ogg audio file to
// onFile, names sorted byte-wise within each folder. Hidden names (starting
// with ".") are skipped, a symbolic link to a folder is followed, but no
// folder is walked twice (same device and inode), so a link loop ends. A
// folder that cannot be listed is counted and the walk goes on. onFile
// returns false to stop the walk.
WalkSummary WalkFolder(const std::string& folder,
                       const std::function<bool(const WalkedFile&)>& onFile);

} // namespace tavora::filelist
