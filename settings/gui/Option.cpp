/*
 * Builds and runs the options dialog that edits an EncoderSettings record. The constructor lays
 * out the controls from OptionTemplate and ties each list to its label. OnInitDialog fills every
 * control from the record through ShowSettings, then widens the layout to fit the lists. Browse
 * changes only the edit box, Reset deletes the settings file and reloads the defaults, and OK
 * validates the folder and copies every control back into the record. RunOptionsDialog wires the
 * summary refresh and calls it once more after the dialog closes.
 */
#include "settings/gui/Option.h"

#include "controls/FolderDialog.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "settings/SettingsFile.h"
#include "settings/gui/FigureSpaceStyle.h"
#include "settings/gui/OptionItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace tavora {

using namespace tavora::controls;
using namespace tavora::platform;

namespace {

// Command ids of the OK and Cancel buttons; only OK is handled in OnCommand.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
// Only file-system folders, with an edit box, in the new style.
constexpr uint32_t kBrowseFlags =
    kBrowseOnlyFileSystemFolders | kBrowseEditBox | kBrowseNewDialogStyle;

DialogTemplate OptionTemplate() {
    DialogTemplate t(COption::kTemplateId, "Options", 316, 316, kDialogSystemMenu);
    t.Add(ControlKind::Label, kNoControlId, "Output Folder:", 7, 3, 50, 8);
    // Read-only rather than disabled: nobody can type in it, but a long path can
    // still be scrolled, selected and copied.
    t.Add(ControlKind::Edit, COption::kOutputFolderId, "", 19, 15, 262, 13, kStyleReadOnly);
    t.Add(ControlKind::PushButton, COption::kBrowseId, "...", 283, 15, 21, 13);
    t.Add(ControlKind::GroupBox, kNoControlId, "Encoder Settings", 7, 33, 302, 107);
    t.Add(ControlKind::Label, COption::kFrequencyLabelId, "Sampling Frequency:", 21, 51, 75, 12,
          kStyleCentreImage);
    t.Add(ControlKind::DropDownList, COption::kFrequencyListId, "", 109, 51, 190, 12);
    t.Add(ControlKind::Label, COption::kChannelLabelId, "Channel Mode:", 21, 74, 75, 12,
          kStyleCentreImage);
    t.Add(ControlKind::DropDownList, COption::kChannelListId, "", 109, 74, 190, 12);
    t.Add(ControlKind::Label, COption::kBitrateLabelId, "Bits per Second:", 21, 97, 75, 12,
          kStyleCentreImage);
    t.Add(ControlKind::DropDownList, COption::kBitrateListId, "", 109, 97, 190, 12);
    t.Add(ControlKind::Label, COption::kNoteId,
          "NOTE: The Bitrate is Estimated  for Stereo 44100 Hz.", 21, 120, 257, 12);
    // The conversion's own choices, in rows like the encoder's.
    t.Add(ControlKind::GroupBox, kNoControlId, "Conversion", 7, 146, 302, 141);
    t.Add(ControlKind::Label, COption::kSoundLabelId, "Sound:", 21, 164, 86, 12, kStyleCentreImage);
    t.Add(ControlKind::DropDownList, COption::kSoundListId, "", 109, 164, 190, 12);
    t.Add(ControlKind::Label, COption::kLanesLabelId, "Files at once:", 21, 187, 86, 12,
          kStyleCentreImage);
    t.Add(ControlKind::DropDownList, COption::kLanesListId, "", 109, 187, 190, 12);
    t.Add(ControlKind::Label, COption::kOnErrorLabelId, "When a file fails:", 21, 210, 86, 12,
          kStyleCentreImage);
    t.Add(ControlKind::DropDownList, COption::kOnErrorListId, "", 109, 210, 190, 12);
    t.Add(ControlKind::Label, COption::kExistingLabelId, "When the MP3 exists:", 21, 233, 86, 12,
          kStyleCentreImage);
    t.Add(ControlKind::DropDownList, COption::kExistingListId, "", 109, 233, 190, 12);
    t.Add(ControlKind::CheckBox, COption::kVerifyCheckId, "Check every MP3 by decoding it", 21, 255,
          278, 10);
    t.Add(ControlKind::CheckBox, COption::kKeepFoldersCheckId, "Keep the folders of added folders",
          21, 270, 278, 10);
    t.Add(ControlKind::PushButton, COption::kResetId, "Reset", 54, 297, 50, 14);
    t.Add(ControlKind::DefaultPushButton, kIdOk, "OK", 133, 297, 50, 14);
    t.Add(ControlKind::PushButton, kIdCancel, "Cancel", 212, 297, 50, 14);
    return t;
}

// The lists in the order they appear, with their labels.
constexpr std::pair<int, int> kLabelledLists[] = {
    {COption::kFrequencyLabelId, COption::kFrequencyListId},
    {COption::kChannelLabelId, COption::kChannelListId},
    {COption::kBitrateLabelId, COption::kBitrateListId},
    {COption::kSoundLabelId, COption::kSoundListId},
    {COption::kLanesLabelId, COption::kLanesListId},
    {COption::kOnErrorLabelId, COption::kOnErrorListId},
    {COption::kExistingLabelId, COption::kExistingListId},
};

// Clearing first lets ShowSettings run again after Reset without duplicating items.
void Fill(QComboBox* list, const std::vector<std::string>& texts, int selected, int fallback) {
    if (!list)
        return;
    list->clear();
    for (const auto& text : texts)
        list->addItem(QString::fromStdString(text));
    // A value outside the list (set by hand) shows as the default, so that OK
    // always stores a valid index.
    const bool valid = selected >= 0 && selected < static_cast<int>(texts.size());
    // For example, a bitrate index of 40 against 17 texts selects the fallback 11.
    list->setCurrentIndex(valid ? selected : fallback);
}

// currentIndex is -1 for an empty list or no selection, and a missing control is treated the same;
// either stores the fallback.
int16_t Selected(const QComboBox* list, int16_t fallback) {
    const int index = list ? list->currentIndex() : -1;
    return index < 0 ? fallback : static_cast<int16_t>(index);
}

} // namespace

// settings_ refers to the caller's record, which must outlive the dialog.
COption::COption(QWidget* parent, EncoderSettings& settings)
    : CTemplateDlg(OptionTemplate(), parent), settings_(settings) {
    // Every control is named for the assistive tools by its label.
    auto* listStyle = new FigureSpaceStyle();
    // setStyle does not take ownership, so parenting the shared style to the dialog frees it with
    // the dialog.
    listStyle->setParent(this);
    for (const auto& [labelId, listId] : kLabelledLists) {
        auto* label = ItemAs<QLabel>(labelId);
        auto* list = Item(listId);
        if (label)
            label->setBuddy(list);
        if (list) {
            list->setStyle(listStyle);
            // The accessible name repeats the label text, colon included.
            if (label)
                list->setAccessibleName(label->text());
        }
    }
    // The edit and the browse button are not in kLabelledLists, so they get fixed names here.
    if (auto* edit = ItemAs<QLineEdit>(kOutputFolderId))
        edit->setAccessibleName(QStringLiteral("Output Folder:"));
    if (auto* browse = ItemAs<QPushButton>(kBrowseId)) {
        browse->setAccessibleName(QStringLiteral("Specify the Output Folder"));
        browse->setToolTip(QStringLiteral("Specify the Output Folder"));
    }
}

bool COption::OnInitDialog() {
    ShowSettings();
    // Widening measures the filled lists' size hints, so it must follow ShowSettings; with empty
    // lists it would find nothing to widen.
    WidenToContents();
    return true;
}

void COption::WidenToContents() {
    // The template's lists were sized for an 8-point Tahoma; with the desktop's own
    // font their longest items may not fit. Widen the lists, their frame, the
    // folder row and the dialog by the same amount, and keep the buttons centred.
    int wider = 0;
    // The extra width is the most any list lacks: its size hint plus the width of "000" as a
    // margin for figure spaces, minus its current width. With a hint of 200, "000" at 18 and a
    // width of 190, the layout grows by 28 pixels.
    for (const auto& [labelId, id] : kLabelledLists) {
        // Until first shown, a list's size hint is the width of its longest item.
        // Leading blanks show as figure spaces, a little wider than measured here.
        if (auto* list = ItemAs<QComboBox>(id))
            wider =
                std::max(wider, list->sizeHint().width() +
                                    list->fontMetrics().horizontalAdvance(QStringLiteral("000")) -
                                    list->width());
    }
    // When every list already fits, nothing is resized or moved.
    if (wider <= 0)
        return;
    const auto grow = [wider](QWidget* w) {
        if (w)
            w->resize(w->width() + wider, w->height());
    };
    const auto shift = [](QWidget* w, int dx) {
        if (w)
            w->move(w->x() + dx, w->y());
    };
    // All lists grow by the same amount, so they keep a common right edge.
    for (const auto& [labelId, id] : kLabelledLists)
        grow(Item(id));
    for (int id : {kOutputFolderId, kVerifyCheckId, kKeepFoldersCheckId})
        grow(Item(id));
    // Only the dialog's direct group boxes grow, which are the two frames of the template.
    for (auto* group : findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
        grow(group);
    // The browse button sits to the right of the grown edit, so it moves by the full amount; the
    // bottom buttons move by half to stay centred.
    shift(Item(kBrowseId), wider);
    for (int id : {kResetId, kIdOk, kIdCancel})
        shift(Item(id), wider / 2);
    setFixedSize(width() + wider, height());
}

void COption::ShowSettings() {
    // Browse is enabled again on every call, including the one after Reset.
    if (auto* browse = Item(kBrowseId))
        browse->setEnabled(true);
    if (auto* edit = ItemAs<QLineEdit>(kOutputFolderId)) {
        // The tooltip repeats the folder, so a path longer than the box can still be read.
        const QString folder = QString::fromStdString(settings_.outputFolder);
        edit->setText(folder);
        edit->setToolTip(folder);
    }
    if (auto* note = Item(kNoteId))
        note->show();
    if (auto* label = ItemAs<QLabel>(kChannelLabelId))
        label->setText(QStringLiteral("Channel Mode:"));
    if (auto* label = ItemAs<QLabel>(kBitrateLabelId))
        label->setText(QStringLiteral("Bits per Second:"));
    // Each list shows the stored number as its selected index. OnOK stores the selected index back
    // as it is, so the item order of each text list must match the meaning of the setting's
    // numbers.
    Fill(ItemAs<QComboBox>(kFrequencyListId), FrequencyItemTexts(), settings_.frequencyIndex,
         kDefaultFrequencyIndex);
    Fill(ItemAs<QComboBox>(kChannelListId), ChannelItemTexts(), settings_.channelMode,
         kDefaultChannelMode);
    Fill(ItemAs<QComboBox>(kBitrateListId), BitrateItemTexts(), settings_.bitrateIndex,
         kDefaultBitrateIndex);
    Fill(ItemAs<QComboBox>(kSoundListId), SoundItemTexts(), settings_.sound, kSoundVoiceBand);
    Fill(ItemAs<QComboBox>(kLanesListId), LaneItemTexts(), settings_.lanes, kLanesAutomatic);
    Fill(ItemAs<QComboBox>(kOnErrorListId), OnErrorItemTexts(), settings_.onError, kOnErrorStop);
    Fill(ItemAs<QComboBox>(kExistingListId), ExistingItemTexts(), settings_.existing,
         kExistingNumber);
    // Any nonzero flag shows as checked.
    if (auto* check = ItemAs<QCheckBox>(kVerifyCheckId))
        check->setChecked(settings_.verify != 0);
    if (auto* check = ItemAs<QCheckBox>(kKeepFoldersCheckId))
        check->setChecked(settings_.keepFolders != 0);
}

void COption::OnCommand(int id) {
    switch (id) {
    case kBrowseId:
        OnBrowse();
        break;
    case kResetId:
        OnReset();
        break;
    case kIdOk:
        OnOK();
        break;
    // Ids not handled here, Cancel among them, go to the base dialog.
    default:
        CTemplateDlg::OnCommand(id);
        break;
    }
}

void COption::OnBrowse() {
    // Starts from the stored folder, not from what an earlier browse put in the edit.
    CFolderDialog picker("Specify the Output Folder", settings_.outputFolder, this, kBrowseFlags);
    // Cancelling the picker leaves the edit as it was.
    if (picker.DoModal() != CFolderDialog::kResultOk)
        return;
    // Only the edit changes here; settings_ takes the new folder when OK is pressed, so Cancel
    // discards it.
    if (auto* edit = ItemAs<QLineEdit>(kOutputFolderId)) {
        const QString folder = QString::fromStdString(picker.SelectedPath());
        edit->setText(folder);
        edit->setToolTip(folder);
    }
}

void COption::OnOK() {
    const auto* edit = ItemAs<QLineEdit>(kOutputFolderId);
    std::string folder = edit ? edit->text().toStdString() : std::string();
    // An empty edit refuses OK and keeps the dialog open.
    if (folder.empty()) {
        ShowMessage(static_cast<QWidget*>(this), "Invalidate Output Folder!", MsgButtons::Ok,
                    MsgIcon::Error);
        return;
    }
    // Config.ini keeps one value per line: such a folder could never be stored.
    if (folder.find_first_of("\r\n") != std::string::npos) {
        ShowMessage(static_cast<QWidget*>(this),
                    "The output folder name contains a line break, which the settings file "
                    "cannot store.\n\nPlease choose another folder.",
                    MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // The folder is known to be non-empty here, so back() is valid; the stored folder always ends
    // in '/', like the values of DefaultOutputFolder.
    if (folder.back() != '/')
        folder += '/';
    settings_.outputFolder = std::move(folder);
    // The output format is set to MP3 on every OK.
    settings_.outputFormat = AUDIO_MP3;
    // Each list's selected index becomes the setting's number; a missing or unselected list stores
    // that setting's default.
    settings_.frequencyIndex =
        Selected(ItemAs<QComboBox>(kFrequencyListId), kDefaultFrequencyIndex);
    settings_.channelMode = Selected(ItemAs<QComboBox>(kChannelListId), kDefaultChannelMode);
    settings_.bitrateIndex = Selected(ItemAs<QComboBox>(kBitrateListId), kDefaultBitrateIndex);
    settings_.sound = Selected(ItemAs<QComboBox>(kSoundListId), kSoundVoiceBand);
    settings_.lanes = Selected(ItemAs<QComboBox>(kLanesListId), kLanesAutomatic);
    settings_.onError = Selected(ItemAs<QComboBox>(kOnErrorListId), kOnErrorStop);
    settings_.existing = Selected(ItemAs<QComboBox>(kExistingListId), kExistingNumber);
    // A missing check box keeps the given default rather than clearing the flag.
    const auto checked = [this](int id, int16_t fallback) -> int16_t {
        const auto* check = ItemAs<QCheckBox>(id);
        return check ? (check->isChecked() ? 1 : 0) : fallback;
    };
    settings_.verify = checked(kVerifyCheckId, 1);
    settings_.keepFolders = checked(kKeepFoldersCheckId, 0);
    // EndDialog with kIdOk makes DoModal return kIdOk.
    EndDialog(kIdOk);
}

void COption::OnReset() {
    if (ShowMessage(static_cast<QWidget*>(this), "Reset ALL Options, Are You Sure?",
                    MsgButtons::YesNo, MsgIcon::Exclamation) != MsgResult::Yes)
        return;
    // A missing file is what Reset wants anyway.
    DeleteFileAt(SettingsFilePath());
    // With the file gone, LoadSettings gives every key its default and the default output folder,
    // and writes them into the caller's record at once, whether or not OK follows.
    LoadSettings(settings_);
    ShowSettings();
    // refresh_ lets the caller update its summary while the dialog is still open.
    if (refresh_)
        refresh_();
}

int RunOptionsDialog(QWidget* parent, const std::function<void()>& showSettingsSummary,
                     EncoderSettings& settings) {
    COption dialog(parent, settings);
    dialog.SetSummaryRefresh(showSettingsSummary);
    const int result = dialog.DoModal();
    // The summary is refreshed after the dialog closes whatever the result, since Reset may have
    // changed the record even when the dialog is cancelled.
    if (showSettingsSummary)
        showSettingsSummary();
    // result is the value DoModal returned, kIdOk after OK.
    return result;
}

} // namespace tavora
