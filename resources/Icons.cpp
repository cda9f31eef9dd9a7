/*
 * Maps the icon ids declared in Icons.h to SVG paths in the Qt resource system, and LoadIcon
 * builds a QIcon from that path.
 */
#include "resources/Icons.h"

namespace tavora::resources {

QString IconPath(int id) {
    switch (id) {
    case IDI_APPLICATION_ICON:
        return QStringLiteral(":/icons/tavora.svg");
    case IDI_BLANK:
        return QStringLiteral(":/icons/blank.svg");
    case IDI_ARROW_DOWN:
        return QStringLiteral(":/icons/arrow-down.svg");
    case IDI_ARROW_UP:
        return QStringLiteral(":/icons/arrow-up.svg");
    case IDI_INFORMATION:
        return QStringLiteral(":/icons/information.svg");
    case IDI_GREEN_PLUS:
        return QStringLiteral(":/icons/add.svg");
    case IDI_ADD_FOLDER:
        return QStringLiteral(":/icons/add-folder.svg");
    case IDI_TOOLS:
        return QStringLiteral(":/icons/tools.svg");
    // Any other number gives an empty string, which LoadIcon turns into a null icon instead of
    // building one from an empty path.
    default:
        return {};
    }
}

QIcon LoadIcon(int id) {
    const QString path = IconPath(id);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

} // namespace tavora::resources
