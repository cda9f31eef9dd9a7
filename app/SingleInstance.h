#pragma once

#include "app/HandoverMessage.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace tavora::app {

// One running instance per instance name and user. The first start holds an
// flock()ed lock file, which the system releases when the process ends however
// it ends, and listens on a local socket; a later start finds the lock taken,
// hands its paths to the first over the socket (or only asks it to come
// forward) and ends.
//
// Both files live in InstanceFolder(), which depends on the user id alone:
// starts from cron, su or ssh, with or without XDG_RUNTIME_DIR, find the same
// instance, so two first instances never overwrite each other's settings.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { First, Second };
    enum class Outcome {
        Confirmed,   // the first instance took the request
        Refused,     // it answered, but did not take the paths
        NoAnswer,    // nothing came back in time
        Unreachable, // the first instance runs without a socket
    };

    explicit SingleInstance(std::string instanceName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock without waiting. The first instance then listens (a socket
    // left by a crashed instance is removed first: the lock proves it dead) and
    // records in the lock file whether it does, so a later start never waits
    // for a socket that will not come. A lock that cannot be made, or a failed
    // listen, is said on stderr and does not stop the program: it then runs as
    // a first instance.
    Role Claim();
    Role CurrentRole() const { return role_; }
    bool Listening() const;

    // Second instance: sends the paths (absolute; none asks only to come
    // forward) and waits up to timeoutMs for the first to answer.
    Outcome HandOver(const std::vector<std::string>& paths, int timeoutMs);
    bool AskToComeForward(int timeoutMs = 3000) {
        return HandOver({}, timeoutMs) == Outcome::Confirmed;
    }

    // First instance: decides on the paths of a later start. Without a handler
    // a request with paths is refused.
    using PathsHandler = std::function<HandoverAnswer(std::vector<std::string> paths)>;
    void SetPathsHandler(PathsHandler handler) { pathsHandler_ = std::move(handler); }

    // /run/user/<uid> when the system made it for this user (ours, a real
    // folder, closed to others), else /tmp/tavora-<uid>, made 0700 and checked
    // for the same. Empty, with the reason in problem, when neither can be used.
    static std::string InstanceFolder(std::string* problem = nullptr);
    static std::string LockFilePath(const std::string& instanceName);
    // The local socket, named by the instance name and the user id.
    static QString ServerName(const std::string& instanceName);

signals:
    // A later start asked this instance to come forward (with or without paths
    // it took).
    void comeForwardRequested();

private:
    void OnNewConnection();
    void OnRequestBytes(QLocalSocket* socket);
    void Warn(const std::string& text) const;
    void WriteLockState(const char* state);

    std::string name_;
    Role role_ = Role::First;
    int lockFd_ = -1;
    std::unique_ptr<QLocalServer> server_;
    PathsHandler pathsHandler_;
};

} // namespace tavora::app
