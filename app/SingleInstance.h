#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>

class QLocalServer;

namespace tavora::app {

// One running instance per instance name and user. The first start holds an
// flock()ed lock file, which the system releases when the process ends however
// it ends, and listens on a local socket; a later start finds the lock taken,
// asks the first over the socket to come forward and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { First, Second };

    explicit SingleInstance(std::string instanceName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock without waiting. The first instance then listens (a socket
    // left by a crashed instance is removed first: the lock proves it dead). A
    // lock file that cannot be made at all does not stop the program: it then
    // runs as a first instance.
    Role Claim();
    Role CurrentRole() const { return role_; }

    // Second instance: asks the running one to come forward, waiting up to
    // timeoutMs for it to listen and answer. True when it answered.
    bool AskToComeForward(int timeoutMs = 3000);

    // In $XDG_RUNTIME_DIR, or the data folder when that is unset.
    static std::string LockFilePath(const std::string& instanceName);
    // The local socket, named by the instance name and the user id.
    static QString ServerName(const std::string& instanceName);

signals:
    // A later start asked this instance to come forward.
    void comeForwardRequested();

private:
    void OnNewConnection();

    std::string name_;
    Role role_ = Role::First;
    int lockFd_ = -1;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace tavora::app
