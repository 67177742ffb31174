// The settings load of the main window and SaveLimitSettings.

#include "ShellFixture.h"

#include "platform/widgets/StatusBar.h"
#include "support/RecordingPrompts.h"

#include <QTimer>

using velmora::registry::Registry;
using velmora::registry::ValueType;
using velmora::test::recorder;

namespace {
const QString kEthernet = QStringLiteral("\\VelmoraQRTClient\\EThernet");
const QString kClient = QStringLiteral("\\VelmoraQRTClient");
} // namespace

TEST_F(ShellTest, FirstStartCreatesBothKeysAndWritesEveryDefault)
{
    TMainForm& f = makeForm();

    EXPECT_EQ(f.ServerAddress, "0.0.0.0");
    EXPECT_EQ(f.UserID, "User");
    EXPECT_EQ(f.LoginPassword, "7391");
    EXPECT_EQ(f.Limit, 2.0);
    EXPECT_EQ(f.VLimitX, 5.0);
    EXPECT_EQ(f.VLimitY, 5.0);
    EXPECT_EQ(f.VLimitZ, 5.0);
    EXPECT_FALSE(f.ServerConnected);
    EXPECT_FALSE(f.DBReady);
    EXPECT_FALSE(f.Interval_Timer->isActive());
    EXPECT_EQ(f.Interval_Timer->interval(), 0);
    EXPECT_EQ(f.AdvOfficeStatusBar1->panelText(0), "DisConnected.");
    EXPECT_TRUE(recorder().shown.empty());

    Registry reg;
    ASSERT_TRUE(reg.openKey(kEthernet, false));
    EXPECT_EQ(reg.dataType("TCP_IP0"), ValueType::String);
    EXPECT_EQ(reg.readString("TCP_IP0"), "0.0.0.0");
    ASSERT_TRUE(reg.openKey(kClient, false));
    EXPECT_EQ(reg.dataType("UserID0"), ValueType::String);
    EXPECT_EQ(reg.readString("UserID0"), "User");
    EXPECT_EQ(reg.readString("Password0"), "7391");
    // Limits: 8-byte little-endian doubles.
    EXPECT_EQ(reg.readBinaryData("Limit"), QByteArray::fromHex("0000000000000040"));
    for (const char* name : {"VLimitX", "VLimitY", "VLimitZ"})
        EXPECT_EQ(reg.readBinaryData(name), QByteArray::fromHex("0000000000001440")) << name;
}
