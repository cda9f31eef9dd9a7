#pragma once

#include <string>

namespace tavora::filelist {

// Where the dialogs that bring files in (Add's file dialog, Add Folder's
// picker) open: the folder used last, kept as bytes in the profile across
// runs; when there is none or it is gone, the music folder; else home.
std::string DialogStartFolder();
// Remembers folder for the next dialog, in this run and the next ones.
void RememberDialogFolder(const std::string& folder);
// The folder that holds path ("/" for a name at the top), by its bytes.
std::string ParentFolder(const std::string& path);

} // namespace tavora::filelist
