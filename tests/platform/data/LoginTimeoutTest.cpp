#include "platform/data/Connection.h"
#include "platform/data/DbError.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora::data;

// A server that takes the connection but never answers the login: the
// connect gives up after the login time-out, not the driver's default.
TEST(Connection, ASilentServerFailsWithinTheLoginTimeout)
{
    // Listening without ever accepting: the kernel completes the handshake
    // and the login request waits unanswered.
    const QString address = QStringLiteral("127.0.%1.%2").arg((getpid() >> 8) & 0xff).arg(1 + getpid() % 250);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    inet_pton(AF_INET, address.toLatin1().constData(), &in.sin_addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof(in)), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t length = sizeof(in);
    getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length);
    const int port = ntohs(in.sin_port);
    Connection c;
    c.setLoginTimeout(2);
    c.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Network Library=DBMSSOCN;Password=x;User ID=u;"
                                         "Data Source=%1,%2\\ZELVIK_STATION")
                              .arg(address)
                              .arg(port));
    QElapsedTimer clock;
    clock.start();
    try {
        c.open();
        FAIL() << "connected to a server that never answered";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(Connection().loginTimeout(), 15);
    close(fd);
}
