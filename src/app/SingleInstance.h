// The guard against a second running copy: the first copy listens on a local
// socket named from the single-instance probe, in a folder only this user can
// write; a second copy finds it, asks it to raise its main window and ends.
// Only a copy run by the same user counts on either side.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QLocalServer;

namespace kvelo {

// The socket's file name for a probe text.
QString SingleInstanceName(const std::string& probe);

class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // The socket lives in `privateFolder` + "instance/" (made when missing).
    // When that folder is not private to this user the guard stays inert:
    // nobody else can then make the program believe it is already running.
    SingleInstanceGuard(const std::string& probe, const std::string& privateFolder,
                        QObject* parent = nullptr);
    // True when another copy of this user answered (it was asked to raise its window).
    bool OtherRunning();
    // Starts listening; `raise` runs when a later copy of this user asks.
    bool Listen(std::function<void()> raise);

private:
    QString path_; // empty: no usable folder
    QLocalServer* server_ = nullptr;
    std::function<void()> raise_;
};

} // namespace kvelo
