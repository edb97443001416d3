#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kvelo;

namespace {

// A private folder of the test's own, removed afterwards.
class SingleInstance : public ::testing::Test {
protected:
    std::string folder;
    std::string probe = "IPS KVELO - TEST " + std::to_string(QCoreApplication::applicationPid());
    void SetUp() override {
        char pattern[] = "/tmp/kvelo-instance-XXXXXX";
        folder = std::string(::mkdtemp(pattern)) + "/";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string socketPath() const {
        return folder + "instance/" + SingleInstanceName(probe).toStdString();
    }
};

} // namespace

TEST_F(SingleInstance, ASecondCopyFindsTheFirstAndAsksItToRaise) {
    SingleInstanceGuard first(probe, folder);
    SingleInstanceGuard second(probe, folder);
    EXPECT_FALSE(second.OtherRunning()) << "nobody listens yet";
    int raised = 0;
    ASSERT_TRUE(first.Listen([&] { ++raised; }));
    EXPECT_TRUE(second.OtherRunning());
    QElapsedTimer timer;
    timer.start();
    while (raised == 0 && timer.elapsed() < 3000)
        QCoreApplication::processEvents();
    EXPECT_EQ(raised, 1);
    struct stat st {};
    ASSERT_EQ(::stat((folder + "instance").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(SingleInstance, NamesDependOnTheProbe) {
    EXPECT_EQ(SingleInstanceName("A"), SingleInstanceName("A"));
    EXPECT_NE(SingleInstanceName("A"), SingleInstanceName("B"));
}

// A folder others can write to is not used at all: whatever sits there
// cannot make the program believe another copy runs.
TEST_F(SingleInstance, AFolderOthersCanWriteIsNotUsed) {
    ::chmod(folder.c_str(), 0777);
    SingleInstanceGuard first(probe, folder);
    EXPECT_FALSE(first.Listen([] {}));
    SingleInstanceGuard second(probe, folder);
    EXPECT_FALSE(second.OtherRunning());
}

// A listener run by another user (only root can set one up here) is not
// taken for a running copy.
TEST_F(SingleInstance, AListenerOfAnotherUserIsNotARunningCopy) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    { SingleInstanceGuard makesTheFolder(probe, folder); }
    const std::string path = socketPath();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        // Bound as root in our folder, listening as user 4242: the peer's
        // credentials are those of the listen call.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::setresuid(4242, 4242, 4242) != 0 || ::listen(fd, 4) != 0)
            ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        for (int i = 0; i < 100; ++i) {
            const int peer = ::accept(fd, nullptr, nullptr);
            if (peer >= 0) ::close(peer);
        }
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    SingleInstanceGuard second(probe, folder);
    EXPECT_FALSE(second.OtherRunning());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}
