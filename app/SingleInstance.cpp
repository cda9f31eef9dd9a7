#include "app/SingleInstance.h"

#include "settings/SettingsFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace tavora::app {
namespace {

constexpr char kForwardRequest[] = "forward\n";
constexpr char kForwardAnswer[] = "ok\n";

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && std::filesystem::is_directory(runtime))
        return runtime;
    return DataFolderPath();
}

} // namespace

SingleInstance::SingleInstance(std::string instanceName, QObject* parent)
    : QObject(parent), name_(std::move(instanceName)) {}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
    if (lockFd_ >= 0)
        ::close(lockFd_); // releases the lock
}

std::string SingleInstance::LockFilePath(const std::string& instanceName) {
    return RuntimeFolder() + "/" + instanceName + "-" + std::to_string(::getuid()) + ".lock";
}

QString SingleInstance::ServerName(const std::string& instanceName) {
    const QString name =
        QString::fromStdString(instanceName + "-" + std::to_string(::getuid()) + ".socket");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && std::filesystem::is_directory(runtime))
        return QDir(QString::fromLocal8Bit(runtime)).filePath(name);
    return name; // Qt puts it in the temporary folder
}

SingleInstance::Role SingleInstance::Claim() {
    const std::string path = LockFilePath(name_);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(lockFd_);
        lockFd_ = -1;
        if (taken) {
            role_ = Role::Second;
            return role_;
        }
    }
    role_ = Role::First;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = ServerName(name_);
    QLocalServer::removeServer(name);
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    server_->listen(name);
    return role_;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() != kForwardRequest)
                    continue;
                emit comeForwardRequested();
                socket->write(kForwardAnswer);
                socket->flush();
            }
        });
    }
}

bool SingleInstance::AskToComeForward(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // The first instance may hold the lock but not listen yet: try again briefly.
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(ServerName(name_));
        if (socket.waitForConnected(
                static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(kForwardRequest);
    if (!socket.waitForBytesWritten(
            static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1))))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(
                                         std::max<qint64>(deadline.remainingTime(), 1))))
            return false;
    }
    return socket.readLine() == kForwardAnswer;
}

} // namespace tavora::app
