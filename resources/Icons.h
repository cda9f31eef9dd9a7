#pragma once

#include <QIcon>
#include <QString>

namespace tavora::resources {

// The program's own icons, drawn for it as SVG and compiled into the
// tavora_resources library. Numbers are the resource ids the windows use.
enum IconId : int {
    IDI_APPLICATION_ICON = 128, // the program: a note going into an arrow
    IDI_BLANK = 132,            // header image 0: nothing
    IDI_ARROW_DOWN = 133,       // header image 2: descending
    IDI_ARROW_UP = 134,         // header image 1: ascending
    IDI_INFORMATION = 159,      // About
    IDI_GREEN_PLUS = 160,       // Add
    IDI_ADD_FOLDER = 161,       // Add Folder: a folder with a note and a green plus
    IDI_TOOLS = 169,            // Options
};

// ":/icons/<name>.svg" for an id above; empty for an unknown id.
QString IconPath(int id);
// The icon of an id; a null icon for an unknown id.
QIcon LoadIcon(int id);

} // namespace tavora::resources
