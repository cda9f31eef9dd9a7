#pragma once

#include "controls/DialogTemplateDlg.h"
#include "settings/EncoderSettings.h"

#include <functional>

namespace tavora {

// The options dialog: output folder, sampling frequency, channel mode and bit rate,
// then how a conversion goes (sound, files at once, failures, existing MP3s, checks, folders).
// It edits the settings record in memory; the record reaches Config.ini when the
// main window closes. OK stores the choices, Cancel stores nothing, and Reset
// deletes Config.ini and returns every setting to its default at once.
class COption : public controls::CTemplateDlg {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 172;
    // Control ids of the template.
    static constexpr int kOutputFolderId = 1012;
    static constexpr int kBrowseId = 1047;
    static constexpr int kFrequencyLabelId = 1084;
    static constexpr int kChannelLabelId = 1085;
    static constexpr int kBitrateLabelId = 1086;
    static constexpr int kFrequencyListId = 1088;
    static constexpr int kChannelListId = 1089;
    static constexpr int kBitrateListId = 1090;
    static constexpr int kNoteId = 1091;
    static constexpr int kResetId = 3;
    // The "Conversion" group.
    static constexpr int kSoundLabelId = 1100;
    static constexpr int kSoundListId = 1101;
    static constexpr int kLanesLabelId = 1102;
    static constexpr int kLanesListId = 1103;
    static constexpr int kOnErrorLabelId = 1104;
    static constexpr int kOnErrorListId = 1105;
    static constexpr int kExistingLabelId = 1106;
    static constexpr int kExistingListId = 1107;
    static constexpr int kVerifyCheckId = 1108;
    static constexpr int kKeepFoldersCheckId = 1109;

    explicit COption(QWidget* parent = nullptr, EncoderSettings& settings = g_settings());

    // How the dialog rewrites the main window's settings summary; Reset calls it
    // while the dialog stays open.
    void SetSummaryRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    // Shows the record: the folder, the refilled lists and their selections.
    void ShowSettings();
    void WidenToContents();
    void OnBrowse();
    void OnOK();
    void OnReset();

    EncoderSettings& settings_;
    std::function<void()> refresh_;
};

// The Options command: runs the dialog modally over parent, then calls
// showSettingsSummary whatever the dialog returned (Reset may have changed the
// record even when the dialog is cancelled). Returns the dialog's result, 1 or 2.
int RunOptionsDialog(QWidget* parent, const std::function<void()>& showSettingsSummary,
                     EncoderSettings& settings = g_settings());

} // namespace tavora
