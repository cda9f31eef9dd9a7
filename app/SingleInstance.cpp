#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavora::app {
namespace {

// What the first instance writes into its lock file once it knows whether it
// listens. A later start that reads "no-socket" stops waiting at once; an empty
// file means the first is still starting.
constexpr char kStateListening[] = "listening\n";
constexpr char kStateNoSocket[] = "no-socket\n";
// A connection that has not sent a whole request by then is dropped, so a
// stuck client holds no memory for long.
constexpr int kRequestTimeoutMs = 10000;
constexpr int kConnectTryMs = 200;
constexpr int kRetryPauseMs = 50;

// A folder this user owns, that is no link and that no one else may enter.
bool PrivateFolder(const std::string& path, bool fixMode, std::string& problem) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        problem = path + " is not a folder of this user";
        return false;
    }
    if ((st.st_mode & 077) == 0)
        return true;
    if (fixMode && ::chmod(path.c_str(), 0700) == 0)
        return true;
    problem = path + " is open to other users";
    return false;
}

int Remaining(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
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

std::string SingleInstance::InstanceFolder(std::string* problem) {
    const std::string uid = std::to_string(::getuid());
    std::string why;
    // logind's folder: made for the user at the first login of any kind, on a
    // tmpfs that nothing cleans by age while a session lasts.
    const std::string runtime = "/run/user/" + uid;
    if (PrivateFolder(runtime, false, why))
        return runtime;
    // Without logind (containers, minimal systems): a folder of our own in
    // /tmp, whose sticky bit keeps others from replacing it once it is ours.
    const std::string own = "/tmp/tavora-" + uid;
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        if (problem)
            *problem = own + ": " + std::strerror(errno);
        return {};
    }
    if (!PrivateFolder(own, true, why)) {
        if (problem)
            *problem = why;
        return {};
    }
    return own;
}

std::string SingleInstance::LockFilePath(const std::string& instanceName) {
    const std::string folder = InstanceFolder();
    if (folder.empty())
        return {};
    return folder + "/" + instanceName + "-" + std::to_string(::getuid()) + ".lock";
}

QString SingleInstance::ServerName(const std::string& instanceName) {
    const std::string folder = InstanceFolder();
    if (folder.empty())
        return {};
    return QString::fromLocal8Bit(folder + "/" + instanceName + "-" + std::to_string(::getuid()) +
                                  ".socket");
}

void SingleInstance::Warn(const std::string& text) const {
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), text.c_str());
}

void SingleInstance::WriteLockState(const char* state) {
    if (lockFd_ < 0)
        return;
    const size_t length = std::strlen(state);
    if (::ftruncate(lockFd_, 0) != 0 ||
        ::pwrite(lockFd_, state, length, 0) != static_cast<ssize_t>(length))
        Warn("cannot write " + LockFilePath(name_) + ": " + std::strerror(errno));
}

bool SingleInstance::Listening() const {
    return server_ && server_->isListening();
}

SingleInstance::Role SingleInstance::Claim() {
    std::string problem;
    const std::string folder = InstanceFolder(&problem);
    if (folder.empty()) {
        Warn(problem + "; running without the check for a running instance");
        role_ = Role::First;
        return role_;
    }
    const std::string path = LockFilePath(name_);
    lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        Warn(path + ": " + std::strerror(errno) +
             "; running without the check for a running instance");
    } else if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lockFd_);
        lockFd_ = -1;
        if (error == EWOULDBLOCK) {
            role_ = Role::Second;
            return role_;
        }
        Warn(path + ": " + std::strerror(error) +
             "; running without the check for a running instance");
    }
    role_ = Role::First;
    // What a crashed instance left says nothing about this one.
    WriteLockState("");

    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = ServerName(name_);
    QLocalServer::removeServer(name);
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    if (server_->listen(name)) {
        WriteLockState(kStateListening);
    } else {
        Warn("cannot listen on " + name.toStdString() + " (" +
             server_->errorString().toStdString() + "); a later start will not reach this one");
        WriteLockState(kStateNoSocket);
    }
    return role_;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<std::vector<uint8_t>>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            const QByteArray bytes = socket->readAll();
            buffer->insert(buffer->end(), bytes.begin(), bytes.end());
            std::vector<std::string> paths;
            const DecodeStatus status = DecodeHandoverRequest(*buffer, paths);
            if (status == DecodeStatus::NeedMore)
                return;
            // One request per connection: whatever comes after is not read.
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            buffer->clear();
            buffer->shrink_to_fit();
            HandoverAnswer answer = HandoverAnswer::Malformed;
            if (status == DecodeStatus::Complete) {
                answer = paths.empty()   ? HandoverAnswer::Accepted
                         : pathsHandler_ ? pathsHandler_(std::move(paths))
                                         : HandoverAnswer::Closing;
                if (answer == HandoverAnswer::Accepted)
                    emit comeForwardRequested();
            }
            const std::vector<uint8_t> reply = EncodeHandoverAnswer(answer);
            socket->write(reinterpret_cast<const char*>(reply.data()),
                          static_cast<qint64>(reply.size()));
            socket->flush();
            socket->disconnectFromServer();
        });
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

SingleInstance::Outcome SingleInstance::HandOver(const std::vector<std::string>& paths,
                                                 int timeoutMs) {
    std::vector<uint8_t> request;
    if (!EncodeHandoverRequest(paths, request))
        return Outcome::Refused;
    const QDeadlineTimer deadline(timeoutMs);
    const QString name = ServerName(name_);
    const std::string lockPath = LockFilePath(name_);
    QLocalSocket socket;
    // The first instance may hold the lock but not listen yet: try again until
    // it does, unless its lock file says it never will.
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(std::min(Remaining(deadline), kConnectTryMs)))
            break;
        socket.abort();
        char state[sizeof kStateNoSocket] = {};
        const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            const ssize_t got = ::pread(fd, state, sizeof state - 1, 0);
            ::close(fd);
            if (got > 0 && std::strcmp(state, kStateNoSocket) == 0)
                return Outcome::Unreachable;
        }
        if (deadline.hasExpired())
            return Outcome::NoAnswer;
        QThread::msleep(kRetryPauseMs);
    }
    socket.write(reinterpret_cast<const char*>(request.data()),
                 static_cast<qint64>(request.size()));
    while (socket.bytesToWrite() > 0)
        if (deadline.hasExpired() || !socket.waitForBytesWritten(Remaining(deadline)))
            return Outcome::NoAnswer;
    std::vector<uint8_t> reply;
    HandoverAnswer answer = HandoverAnswer::Malformed;
    for (;;) {
        const QByteArray bytes = socket.readAll();
        reply.insert(reply.end(), bytes.begin(), bytes.end());
        const DecodeStatus status = DecodeHandoverAnswer(reply, answer);
        if (status == DecodeStatus::Malformed)
            return Outcome::NoAnswer;
        if (status == DecodeStatus::Complete)
            break;
        if (deadline.hasExpired() || !socket.waitForReadyRead(Remaining(deadline)))
            return Outcome::NoAnswer;
    }
    return answer == HandoverAnswer::Accepted ? Outcome::Confirmed : Outcome::Refused;
}

} // namespace tavora::app
