/*
 * CTemplateDlg builds its widgets from a DialogTemplate at construction and connects each
 * addressed button's click to OnCommand with that button's id. It runs OnInitDialog at most once,
 * through either Create or DoModal. OK (1) and Cancel (2) end the dialog with their id as the
 * result. accept and reject also route through OnCommand, so overrides see Enter and Escape too.
 * Timers are keyed by the caller's id and mapped to Qt timer ids.
 */
#include "controls/DialogTemplateDlg.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>

namespace tavora::controls {
namespace {
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
} // namespace

CTemplateDlg::CTemplateDlg(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), templateId_(dialogTemplate.Id()), dialogStyle_(dialogTemplate.Style()),
      units_(DialogUnits::ForDialogFont()) {
    dialogTemplate.Build(this, units_);
    for (const auto& item : dialogTemplate.Controls()) {
        if (item.id == kNoControlId)
            continue;
        // The id is copied into the lambda because item is a reference to a loop element.
        if (auto* button = ControlAs<QAbstractButton>(this, item.id)) {
            const int id = item.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        }
    }
}

CTemplateDlg::~CTemplateDlg() = default;

bool CTemplateDlg::InitDialog() {
    if (!initialised_) {
        initialised_ = true;
        // The result is cached, so a later Create or DoModal returns it without calling
        // OnInitDialog again.
        initResult_ = OnInitDialog();
    }
    return initResult_;
}

bool CTemplateDlg::Create() {
    const bool ok = InitDialog();
    if (dialogStyle_ & kDialogVisible)
        show();
    return ok;
}

int CTemplateDlg::DoModal() {
    // Modality only takes effect when a window is shown, and the initialisation may
    // already show it (restoring a placement does): make it modal before then.
    const bool wasModal = testAttribute(Qt::WA_ShowModal);
    setAttribute(Qt::WA_ShowModal, true);
    InitDialog();
    const int result = exec();
    // Restores the earlier modality, so a later show through Create is not left modal.
    setAttribute(Qt::WA_ShowModal, wasModal);
    return result;
}

void CTemplateDlg::EndDialog(int result) {
    done(result);
}

void CTemplateDlg::CenterWindow(const QWidget* owner) {
    if (!owner)
        owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (owner && owner->isVisible() && !owner->isMinimized())
        area = owner->geometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isNull())
        return;
    // Client areas are centred: a hidden window's frame is not known yet.
    QRect client = geometry();
    client.moveCenter(area.center());
    setGeometry(client);
}

void CTemplateDlg::SetTimer(int id, int elapseMs) {
    // Killing first means one id never holds two running Qt timers.
    KillTimer(id);
    // Precise: a dialog timer must not fire before its time.
    const int qtId = startTimer(elapseMs, Qt::PreciseTimer);
    // startTimer returns 0 on failure; the id is then left with no timer.
    if (qtId != 0)
        timers_[id] = qtId;
}

void CTemplateDlg::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    killTimer(it->second);
    timers_.erase(it);
}

void CTemplateDlg::accept() {
    OnCommand(kIdOk);
}

void CTemplateDlg::reject() {
    OnCommand(kIdCancel);
}

void CTemplateDlg::OnCommand(int id) {
    if (id == kIdOk || id == kIdCancel)
        EndDialog(id);
}

void CTemplateDlg::timerEvent(QTimerEvent* event) {
    for (const auto& [id, qtId] : timers_) {
        if (qtId == event->timerId()) {
            OnTimer(id);
            return;
        }
    }
    // Timers not started through SetTimer fall through to QDialog.
    QDialog::timerEvent(event);
}

} // namespace tavora::controls
