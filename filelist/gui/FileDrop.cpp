/*
 * Makes the file list's viewport accept text/uri-list drags through an event filter. Enter and
 * move events accept or refuse by MIME type and show or hide the overlay frame. A drop parses the
 * list against this host's name, then queues either the remote-drop box or the add callback, so
 * both run after the drop event has returned.
 */
#include "filelist/gui/FileDrop.h"

#include "controls/ReportCtrl.h"
#include "filelist/UriList.h"
#include "platform/MessageBox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <unistd.h>

namespace tavora::filelist {
namespace {

constexpr const char* kUriListType = "text/uri-list";

// The frame over the list while a drop can land: the highlight colour of the
// palette, light or dark, with a faint wash over the rows.
class DropIndicator : public QWidget {
public:
    // The frame lets mouse events through to the rows beneath and paints no background of its own,
    // so only the wash and border cover the list. It starts hidden.
    explicit DropIndicator(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("DropIndicator"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor wash = palette().color(QPalette::Highlight);
        wash.setAlpha(40);
        painter.fillRect(rect(), wash);
        QPen pen(palette().color(QPalette::Highlight), 3);
        painter.setPen(pen);
        // The rectangle is inset so the 3-pixel border stays inside the widget.
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
};

std::string LocalHostName() {
    char name[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even when cut
    // short. On failure an empty name is returned.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

bool CanDrop(const QMimeData* mime) {
    return mime && mime->hasFormat(QString::fromLatin1(kUriListType));
}

} // namespace

FileDropTarget::FileDropTarget(controls::CReportCtrl& list, QWidget* boxOwner, AddPaths add)
    : QObject(&list), boxOwner_(boxOwner), add_(std::move(add)), viewport_(list.viewport()) {
    viewport_->setAcceptDrops(true);
    list.setAcceptDrops(true);
    indicator_ = new DropIndicator(viewport_);
    viewport_->installEventFilter(this);
}

FileDropTarget::~FileDropTarget() = default;

bool FileDropTarget::IndicatorShown() const {
    return indicator_ && indicator_->isVisible();
}

void FileDropTarget::ShowIndicator(bool shown) {
    if (!indicator_)
        return;
    if (shown) {
        indicator_->setGeometry(viewport_->rect());
        indicator_->raise();
        indicator_->show();
    } else {
        indicator_->hide();
    }
}

// Every drag and drop event on the viewport is consumed here by returning true, so the list's own
// drag handling never sees it. Other events and other objects pass through.
bool FileDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != viewport_)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // This check runs on every move as well as on enter, so a refused drag always clears the
        // frame.
        if (!CanDrop(drag->mimeData())) {
            drag->ignore();
            ShowIndicator(false);
            return true;
        }
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        ShowIndicator(true);
        return true;
    }
    case QEvent::DragLeave:
        ShowIndicator(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        ShowIndicator(false);
        if (!CanDrop(drop->mimeData())) {
            drop->ignore();
            return true;
        }
        const QByteArray text = drop->mimeData()->data(QString::fromLatin1(kUriListType));
        // Any remote entry refuses the whole drop, so the local paths of a mixed drop are not
        // added either.
        DroppedPaths dropped = ParseUriList(text.toStdString(), LocalHostName());
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The file manager waits for the drop to end: the box and the load
        // come after it.
        QPointer<QWidget> owner = boxOwner_;
        if (dropped.remote > 0) {
            // With this as the context object, Qt drops the queued call if the target is destroyed
            // first. The QPointer owner becomes null rather than dangling.
            QMetaObject::invokeMethod(
                this,
                [owner] {
                    platform::ShowMessage(owner, kRemoteDropText, platform::MsgButtons::Ok,
                                          platform::MsgIcon::Exclamation);
                },
                Qt::QueuedConnection);
        } else if (!dropped.local.empty()) {
            QMetaObject::invokeMethod(
                this,
                [this, paths = std::move(dropped.local)]() mutable { add_(std::move(paths)); },
                Qt::QueuedConnection);
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace tavora::filelist
