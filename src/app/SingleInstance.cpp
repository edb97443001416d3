#include "SingleInstance.h"

#include "settings/Settings.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvelo {
namespace {

constexpr int kTimeoutMs = 1000;
const char kRaise[] = "raise\n";

// Whether the process at the other end of a connected local socket runs as this user.
bool peerIsThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

// `folder` + "instance/" when it is (or could be made) private to this user; else empty.
QString socketFolder(const std::string& folder) {
    if (folder.empty()) return QString();
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + "instance";
    ::mkdir(path.c_str(), 0700);
    if (!IsPrivateUserFolder(folder) || !IsPrivateUserFolder(path)) return QString();
    return QString::fromStdString(path + "/");
}

} // namespace

QString SingleInstanceName(const std::string& probe) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(probe), QCryptographicHash::Sha1)
            .toHex();
    return QStringLiteral("kvelo-%1").arg(QString::fromLatin1(hash.left(16)));
}

SingleInstanceGuard::SingleInstanceGuard(const std::string& probe, const std::string& privateFolder,
                                         QObject* parent)
    : QObject(parent) {
    const QString folder = socketFolder(privateFolder);
    if (!folder.isEmpty()) path_ = folder + SingleInstanceName(probe);
}

bool SingleInstanceGuard::OtherRunning() {
    if (path_.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(kTimeoutMs)) return false;
    if (!peerIsThisUser(socket.socketDescriptor())) return false;
    socket.write(kRaise);
    socket.waitForBytesWritten(kTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstanceGuard::Listen(std::function<void()> raise) {
    if (path_.isEmpty()) return false;
    raise_ = std::move(raise);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // A socket left by a copy that crashed, or one nobody of this user
        // answers on: nobody answered, so take it over.
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsThisUser(socket->socketDescriptor())) {
                socket->abort();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith("raise") && raise_) raise_();
            });
        }
    });
    return true;
}

} // namespace kvelo
