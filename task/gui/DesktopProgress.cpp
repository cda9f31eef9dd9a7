/*
 * Reports conversion progress to the desktop over the session bus, and keeps one process-wide
 * DesktopProgress that callers fetch or replace. SessionBusProgress turns SetProgress and
 * ClearProgress into one launcher-entry Update signal carrying a property map, and turns Notify
 * into a single notification call whose reply is never awaited. Each send first checks that a
 * session bus is connected and returns quietly when it is not. The shared instance sits behind a
 * mutex: SetDesktopProgress swaps in a replacement, and CurrentDesktopProgress builds the
 * session-bus one on first use when none is set.
 */
#include "task/gui/DesktopProgress.h"

#include "platform/Instance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <mutex>

namespace tavora::task {
namespace {

constexpr const char* kDesktopEntry = "tavora";
constexpr const char* kLauncherUri = "application://tavora.desktop";
constexpr const char* kLauncherPath = "/com/brenvik/tavora/LauncherEntry";

class SessionBusProgress : public DesktopProgress {
public:
    void SetProgress(double fraction) override {
        // Every update sets visibility to true, so no separate step is needed to show the progress
        // before the first fraction.
        Update({{"progress", fraction}, {"progress-visible", true}});
    }
    void ClearProgress() override { Update({{"progress", 0.0}, {"progress-visible", false}}); }

    void Notify(const std::string& summary, const std::string& body) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.freedesktop.Notifications", "Notify");
        // The arguments follow the freedesktop Notify signature in order: application name,
        // replaces-id 0 for a new notification, icon, summary, body, no actions, hints naming the
        // desktop entry, and -1 so the server picks the timeout.
        call << QString::fromStdString(platform::InstanceName()) << 0u << QString(kDesktopEntry)
             << QString::fromStdString(summary) << QString::fromStdString(body) << QStringList()
             << QVariantMap{{"desktop-entry", QString(kDesktopEntry)}} << -1;
        // The reply (or the error of an absent service) is of no interest.
        call.setAutoStartService(true);
        bus.send(call);
    }

private:
    static void Update(const QVariantMap& properties) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage signal = QDBusMessage::createSignal(
            kLauncherPath, "com.canonical.Unity.LauncherEntry", "Update");
        signal << QString(kLauncherUri) << properties;
        bus.send(signal);
    }
};

std::mutex g_mutex;
std::shared_ptr<DesktopProgress> g_current;

} // namespace

std::shared_ptr<DesktopProgress> MakeSessionBusProgress() {
    return std::make_shared<SessionBusProgress>();
}

std::shared_ptr<DesktopProgress> SetDesktopProgress(std::shared_ptr<DesktopProgress> progress) {
    std::lock_guard lock(g_mutex);
    // After the swap, progress holds the old instance, which is handed back so a caller can
    // restore it later. Passing null makes the next CurrentDesktopProgress build a fresh
    // session-bus instance.
    std::swap(g_current, progress);
    return progress;
}

std::shared_ptr<DesktopProgress> CurrentDesktopProgress() {
    std::lock_guard lock(g_mutex);
    if (!g_current)
        g_current = MakeSessionBusProgress();
    return g_current;
}

} // namespace tavora::task
