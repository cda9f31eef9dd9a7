/*
 * Builds a modeless window of selectable name, folder, type, size and date rows for one path, plus
 * the probed audio details when the list's entry is given. Each value label is named after its
 * caption, so Value can find it again by label. ShowFileProperties creates the dialog, shows it
 * and brings it to the front, and WA_DeleteOnClose frees it once closed.
 */
#include "filelist/gui/FilePropertiesDlg.h"

#include "filelist/AudioTypeTable.h"
#include "filelist/FileEntryFiller.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavora::filelist {
namespace {

QString DateText(const QDateTime& time) {
    // An invalid time, such as a birth time the file system does not record, gives an empty
    // string, and add then leaves that row out.
    return time.isValid() ? QLocale().toString(time, QLocale::LongFormat) : QString();
}

QString SizeText(qint64 bytes) {
    const QLocale locale;
    // The locale's short size comes first and the exact count follows, so 1536 bytes reads
    // something like "1.5 KiB (1,536 bytes)" in an English locale.
    return QString("%1 (%2 bytes)").arg(locale.formattedDataSize(bytes), locale.toString(bytes));
}

} // namespace

CFilePropertiesDlg::CFilePropertiesDlg(QWidget* owner, const std::string& path,
                                       const FileEntry* entry)
    : QDialog(owner) {
    setObjectName(kObjectName);
    // The dialog deletes itself when closed, so a caller must not use the returned pointer after
    // the window has gone.
    setAttribute(Qt::WA_DeleteOnClose);
    const QFileInfo info(QString::fromStdString(path));
    setWindowTitle(QString("%1 Properties").arg(info.fileName()));

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    // An empty value adds no row at all, so Value then returns empty for that label. The caption
    // becomes the value's buddy, and the value label takes the caption text as its object name for
    // the lookup.
    const auto add = [&](const QString& label, const QString& value) {
        if (value.isEmpty())
            return;
        auto* text = new QLabel(value);
        text->setObjectName(label);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setWordWrap(true);
        auto* caption = new QLabel(label + ":");
        caption->setBuddy(text);
        form->addRow(caption, text);
    };

    const QString extension = QString::fromStdString(UpperExtension(info.fileName().toStdString()));
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    add("Name", info.fileName());
    add("Folder", QDir::toNativeSeparators(info.absolutePath()));
    // This row is never empty: even with no MIME comment it still shows the parenthesised
    // extension from UpperExtension.
    add("Type", QString("%1 (%2)").arg(mime.comment(), extension));
    // Size and dates are read only for a file that still exists; a vanished file gets a single
    // Status row instead.
    if (info.exists()) {
        add("Size", SizeText(info.size()));
        add("Created", DateText(info.birthTime()));
        add("Modified", DateText(info.lastModified()));
        add("Accessed", DateText(info.lastRead()));
    } else {
        add("Status", "The file is no longer there.");
    }
    // A null entry adds no audio rows. An entry that is not Usable adds one Audio row in place of
    // the three probe values.
    if (entry) {
        if (entry->Usable()) {
            add("Duration", QString::fromStdString(FormatDurationCell(entry->duration)));
            add("Frequency", QString::fromStdString(FormatFrequencyCell(entry->sampleRate)));
            add("Channels", QString::fromStdString(FormatChannelCell(entry->channels)));
        } else {
            add("Audio", "Cannot be converted: not a readable Ogg Vorbis file.");
        }
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // As wide as sixty characters and as tall as the wrapped values need.
    const int width = fontMetrics().averageCharWidth() * 60;
    setMinimumWidth(width);
    // totalHeightForWidth gives the height the word-wrapped labels need at that width.
    resize(width, layout->totalHeightForWidth(width));
}

QString CFilePropertiesDlg::Value(const QString& label) const {
    const auto* text = findChild<QLabel*>(label);
    // findChild searches all descendants for a QLabel with that object name; a label whose row was
    // skipped is not found.
    return text ? text->text() : QString();
}

CFilePropertiesDlg* ShowFileProperties(QWidget* owner, const std::string& path,
                                       const FileEntry* entry) {
    auto* dialog = new CFilePropertiesDlg(owner, path, entry);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace tavora::filelist
