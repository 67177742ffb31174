// The settings load of the main window and SaveLimitSettings.

#include "ShellFixture.h"

#include "platform/widgets/StatusBar.h"
#include "support/RecordingPrompts.h"

#include <QFile>
#include <QTimer>

#include <functional>
#include <vector>

using velmora::registry::Registry;
using velmora::registry::ValueType;
using velmora::test::recorder;

namespace {
// The address key lies beneath the client key, and each test writes to both.
const QString kEthernet = QStringLiteral("\\VelmoraQRTClient\\EThernet");
const QString kClient = QStringLiteral("\\VelmoraQRTClient");
} // namespace

// SetUp points the registry at an empty temporary folder, so makeForm runs the first-start path.
TEST_F(ShellTest, FirstStartCreatesBothKeysAndWritesEveryDefault)
{
    TMainForm& f = makeForm();

    EXPECT_EQ(f.site->ServerAddress, "0.0.0.0");
    EXPECT_EQ(f.site->UserID, "User");
    EXPECT_EQ(f.site->LoginPassword, "7391");
    EXPECT_EQ(f.site->Limit, 2.0);
    EXPECT_EQ(f.site->VLimitX, 5.0);
    EXPECT_EQ(f.site->VLimitY, 5.0);
    EXPECT_EQ(f.site->VLimitZ, 5.0);
    EXPECT_FALSE(f.site->ServerConnected);
    EXPECT_FALSE(f.site->DBReady);
    EXPECT_FALSE(f.Interval_Timer->isActive());
    // The refresh timer stays stopped with no interval until a login sets one.
    EXPECT_EQ(f.Interval_Timer->interval(), 0);
    EXPECT_EQ(f.AdvOfficeStatusBar1->panelText(0), "DisConnected.");
    // A first start finishes without showing any prompt.
    EXPECT_TRUE(recorder().shown.empty());

    // A separate Registry object confirms that the defaults were written out and are not just held
    // by the window.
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

// Settings of the right types are taken over as they are, including a negative limit.
TEST_F(ShellTest, StoredSettingsAreLoadedAsTheyAre)
{
    key(kEthernet)->writeExpandString("TCP_IP0", "10.1.2.3");
    auto client = key(kClient);
    client->writeString("UserID0", "sa");
    client->writeString("Password0", "pw;x");
    client->writeFloat("Limit", 3.25);
    client->writeFloat("VLimitX", 7.0);
    client->writeFloat("VLimitY", -8.5);
    client->writeFloat("VLimitZ", 9.0);

    TMainForm& f = makeForm();
    EXPECT_EQ(f.site->ServerAddress, "10.1.2.3");
    EXPECT_EQ(f.site->UserID, "sa");
    EXPECT_EQ(f.site->LoginPassword, "pw;x");
    EXPECT_EQ(f.site->Limit, 3.25);
    EXPECT_EQ(f.site->VLimitX, 7.0);
    EXPECT_EQ(f.site->VLimitY, -8.5);
    EXPECT_EQ(f.site->VLimitZ, 9.0);
    // The address is stored only under the Ethernet key, never under the client key.
    EXPECT_EQ(client->dataType("TCP_IP0"), ValueType::None);
    Registry reg;
    reg.openKey(kEthernet, false);
    // An expandable string counts as a valid address, so the load keeps its type instead of
    // writing a plain string over it.
    EXPECT_EQ(reg.dataType("TCP_IP0"), ValueType::ExpandString) << "not rewritten";
}

// One broken or missing value at a time, over otherwise complete settings.
struct BrokenSetting {
    // Used as the SCOPED_TRACE label, so a failure names its case.
    const char* name;
    // Runs after the complete settings are written and changes one value.
    std::function<void()> arrange;
    // Runs on the window built from the changed settings.
    std::function<void(TMainForm&)> check;
};


TEST_F(ShellTest, RegistryEdgeCases)
{
    // Writes a full valid set that differs from every default, so a check can tell a loaded value
    // from a default.
    const auto complete = [] {
        key(kEthernet)->writeString("TCP_IP0", "10.0.0.9");
        auto c = key(kClient);
        c->writeString("UserID0", "sa");
        c->writeString("Password0", "secret");
        c->writeFloat("Limit", 3.0);
        c->writeFloat("VLimitX", 7.0);
        c->writeFloat("VLimitY", 8.0);
        c->writeFloat("VLimitZ", 9.0);
    };
    const std::vector<BrokenSetting> cases = {
        {"address value missing: empty address, nothing written",
         [] { key(kEthernet)->deleteValue("TCP_IP0"); },
         [](TMainForm& f) {
             // A missing address differs from one of another type: it is left empty and nothing is
             // created, while a wrong type gets the default written over it (next case).
             EXPECT_EQ(f.site->ServerAddress, "");
             EXPECT_FALSE(key(kEthernet)->valueExists("TCP_IP0"));
         }},
        {"address of another type: the default is written over it",
         [] { key(kEthernet)->writeInteger("TCP_IP0", 7); },
         [](TMainForm& f) {
             EXPECT_EQ(f.site->ServerAddress, "0.0.0.0");
             EXPECT_EQ(key(kEthernet)->readString("TCP_IP0"), "0.0.0.0");
         }},
        {"empty user: the default is written over it",
         [] { key(kClient)->writeString("UserID0", ""); },
         [](TMainForm& f) {
             EXPECT_EQ(f.site->UserID, "User");
             EXPECT_EQ(key(kClient)->readString("UserID0"), "User");
             EXPECT_EQ(f.site->LoginPassword, "secret");
         }},
        {"missing password: the default",
         [] { key(kClient)->deleteValue("Password0"); },
         [](TMainForm& f) {
             EXPECT_EQ(f.site->LoginPassword, "7391");
             EXPECT_EQ(key(kClient)->readString("Password0"), "7391");
         }},
        {"VLimitZ missing: all three reset, also those already read",
         [] { key(kClient)->deleteValue("VLimitZ"); },
         [](TMainForm& f) {
             // A missing VLimitZ resets X and Y as well, though both were stored and valid; Limit,
             // read separately, keeps its 3.0.
             EXPECT_EQ(f.site->VLimitX, 5.0);
             EXPECT_EQ(f.site->VLimitY, 5.0);
             EXPECT_EQ(f.site->VLimitZ, 5.0);
             auto c = key(kClient);
             for (const char* n : {"VLimitX", "VLimitY", "VLimitZ"})
                 EXPECT_EQ(c->readFloat(n), 5.0) << n;
             EXPECT_EQ(f.site->Limit, 3.0);
         }},
        {"Limit stored in 4 bytes: replaced by 2.0",
         [] { key(kClient)->writeBinaryData("Limit", QByteArray::fromHex("00004040")); },
         [](TMainForm& f) {
             // Limit must be stored as eight bytes; the shorter value is replaced by 2.0 encoded
             // with Registry::encodeFloat.
             EXPECT_EQ(f.site->Limit, 2.0);
             EXPECT_EQ(key(kClient)->readBinaryData("Limit"), Registry::encodeFloat(2.0));
             EXPECT_EQ(f.site->VLimitX, 7.0);
         }},
        {"Limit as a string: replaced by 2.0",
         [] { key(kClient)->writeString("Limit", "2.0"); },
         [](TMainForm& f) { EXPECT_EQ(f.site->Limit, 2.0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting the file gives each case a fresh registry, which complete then fills before the
        // case breaks one value.
        QFile::remove(Registry::fileLocation());
        complete();
        c.arrange();
        // Cleared so that the check below sees only prompts from this case's window.
        recorder().clear();
        TMainForm& f = makeForm();
        c.check(f);
        EXPECT_TRUE(recorder().shown.empty());
        EXPECT_EQ(f.AdvOfficeStatusBar1->panelText(0), "DisConnected.");
        // Destroys the window before the next case builds another.
        form.reset();
    }
}

// A user value of another type raises an error and ends the load there: the address read before it
// is kept, while the password, the limits and the status text are never reached.
TEST_F(ShellTest, UserOfAnotherTypeCutsTheLoadShort)
{
    key(kEthernet)->writeString("TCP_IP0", "10.0.0.9");
    auto c = key(kClient);
    c->writeInteger("UserID0", 5);
    c->writeString("Password0", "secret");
    c->writeFloat("Limit", 3.0);

    TMainForm& f = makeForm();
    ASSERT_EQ(recorder().errors(), QStringList{"Invalid data type for 'UserID0'"});
    EXPECT_EQ(f.site->ServerAddress, "10.0.0.9");
    EXPECT_EQ(f.site->UserID, "");
    EXPECT_EQ(f.site->LoginPassword, "") << "not loaded";
    EXPECT_EQ(f.site->Limit, 0.0);
    EXPECT_EQ(f.AdvOfficeStatusBar1->panelText(0), "") << "the last step did not run";
    EXPECT_FALSE(f.Interval_Timer->isActive());
    EXPECT_FALSE(f.site->ServerConnected);
    EXPECT_FALSE(f.site->DBReady);
    // The wrong-typed value is neither rewritten nor deleted.
    EXPECT_EQ(c->readInteger("UserID0"), 5) << "left as it was";
}

// A plain file named like the settings folder makes every write fail with "Not a directory".
TEST_F(ShellTest, RegistryThatCannotBeWritten)
{
    // A plain file where the settings folder should be.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Registry::setFileLocation(dir.filePath("blocked/registry.txt"));

    TMainForm& f = makeForm();
    // The address write fails first and gives the registry message box, leaving the address empty.
    EXPECT_EQ(recorder().messages(), QStringList{QString::fromUtf8("레지스트리 등록 에러!")});
    EXPECT_EQ(f.site->ServerAddress, "");
    // The user default cannot be written either: the standard box, naming
    // the file and the reason, and the load ends.
    EXPECT_EQ(recorder().errors().join('\n').toStdString(),
              ("Failed to set data for 'UserID0': Cannot save " + dir.filePath("blocked/registry.txt") + ": Not a directory").toStdString());
    EXPECT_EQ(f.site->UserID, "");
}

// The file is deleted after makeForm, so only what SaveLimitSettings writes is in the registry.
TEST_F(ShellTest, SaveLimitSettingsWritesTheFourLimits)
{
    TMainForm& f = makeForm();
    QFile::remove(Registry::fileLocation());
    f.site->Limit = 1.5;
    f.site->VLimitX = 11.0;
    f.site->VLimitY = 12.25;
    f.site->VLimitZ = -3.0;
    f.site->SaveLimitSettings();
    auto c = key(kClient);
    // Limit is compared as encoded bytes, while the three axis limits are read back as numbers.
    EXPECT_EQ(c->readBinaryData("Limit"), Registry::encodeFloat(1.5));
    EXPECT_EQ(c->readFloat("VLimitX"), 11.0);
    EXPECT_EQ(c->readFloat("VLimitY"), 12.25);
    EXPECT_EQ(c->readFloat("VLimitZ"), -3.0);
    EXPECT_FALSE(c->valueExists("UserID0")) << "only the limits";
}
