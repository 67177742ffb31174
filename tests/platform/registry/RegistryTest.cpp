// The registry store over its file: key paths, value types, reading rules,
// the file's form and its atomic replacement.

#include "platform/registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using velmora::registry::Registry;
using velmora::registry::RegistryError;
using velmora::registry::ValueType;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("cfg/velmora/registry.txt"));
        Registry::setFileLocation(file);
    }
    void TearDown() override { Registry::setFileLocation(QString()); }

    QByteArray fileText() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir;
    QString file;
};

} // namespace

TEST_F(RegistryTest, KeysOpenOnlyWhenPresentUnlessCreated)
{
    Registry reg;
    EXPECT_FALSE(reg.openKey("\\VelmoraQRTClient\\EThernet", false));
    EXPECT_FALSE(QFile::exists(file)) << "a failed open writes nothing";

    ASSERT_TRUE(reg.openKey("\\VelmoraQRTClient\\EThernet", true));
    EXPECT_EQ(reg.currentPath(), "VelmoraQRTClient\\EThernet");
    // The parent exists too, and paths compare without regard to case.
    Registry other;
    EXPECT_TRUE(other.openKey("\\VelmoraQRTClient", false));
    EXPECT_TRUE(other.openKey("\\velmoraqrtclient\\ethernet", false));
    // A path without the leading backslash is relative to the open key.
    ASSERT_TRUE(other.openKey("\\VelmoraQRTClient", false));
    ASSERT_TRUE(other.openKey("Sub", true));
    EXPECT_EQ(other.currentPath(), "VelmoraQRTClient\\Sub");
}

TEST_F(RegistryTest, ReadingRulesByValueType)
{
    {
        Registry w;
        ASSERT_TRUE(w.openKey("\\K", true));
        w.writeString("plain", "0.0.0.0");
        w.writeExpandString("expand", "%HOME%\\x \"y\"\nz");
        w.writeString("empty", "");
        w.writeBinaryData("double", Registry::encodeFloat(2.5));
        w.writeBinaryData("short", QByteArray::fromHex("00002040"));
        w.writeBinaryData("nothing", QByteArray());
        w.writeInteger("dword", 42);
    }
    Registry r;  // a fresh object reads what the first one stored
    ASSERT_TRUE(r.openKey("\\K", false));

    EXPECT_EQ(r.readString("plain"), "0.0.0.0");
    EXPECT_EQ(r.readString("expand"), "%HOME%\\x \"y\"\nz");
    EXPECT_EQ(r.readString("empty"), "");
    EXPECT_EQ(r.readString("missing"), "");
    EXPECT_EQ(r.readString("nothing"), "") << "a zero-length value reads as empty text";
    EXPECT_THROW(r.readString("double"), RegistryError);
    EXPECT_THROW(r.readString("dword"), RegistryError);

    EXPECT_EQ(r.readFloat("double"), 2.5);
    EXPECT_THROW(r.readFloat("short"), RegistryError);   // 4 bytes
    EXPECT_THROW(r.readFloat("missing"), RegistryError);
    EXPECT_THROW(r.readFloat("plain"), RegistryError);
    EXPECT_THROW(r.readFloat("dword"), RegistryError);   // 4-byte integer

    EXPECT_EQ(r.readInteger("dword"), 42);
    EXPECT_THROW(r.readBinaryData("missing"), RegistryError);

    EXPECT_EQ(r.dataType("plain"), ValueType::String);
    EXPECT_EQ(r.dataType("expand"), ValueType::ExpandString);
    EXPECT_EQ(r.dataType("double"), ValueType::Binary);
    EXPECT_EQ(r.dataType("dword"), ValueType::Integer);
    EXPECT_EQ(r.dataType("missing"), ValueType::None);
    EXPECT_EQ(r.dataSize("double"), 8);
    EXPECT_EQ(r.dataSize("missing"), -1);
    EXPECT_TRUE(r.valueExists("PLAIN"));
}

TEST_F(RegistryTest, DoublesAreEightLittleEndianBytes)
{
    EXPECT_EQ(Registry::encodeFloat(2.0), QByteArray::fromHex("0000000000000040"));
    EXPECT_EQ(Registry::encodeFloat(-0.1), QByteArray::fromHex("9a9999999999b9bf"));
    double v = 0;
    EXPECT_TRUE(Registry::decodeFloat(QByteArray::fromHex("0000000000001440"), v));
    EXPECT_EQ(v, 5.0);
    EXPECT_FALSE(Registry::decodeFloat(QByteArray::fromHex("00000040"), v));
}

TEST_F(RegistryTest, FileIsReadableTextAndHandEditsAreRead)
{
    {
        Registry w;
        ASSERT_TRUE(w.openKey("\\VelmoraQRTClient\\EThernet", true));
        w.writeString("TCP_IP0", QString::fromUtf8("서버"));
        ASSERT_TRUE(w.openKey("\\VelmoraQRTClient", true));
        w.writeFloat("Limit", 2.0);
        w.writeInteger("n", 42);
    }
    const QByteArray text = fileText();
    EXPECT_TRUE(text.contains("[VelmoraQRTClient\\EThernet]\n\"TCP_IP0\"=sz:\"" + QString::fromUtf8("서버").toUtf8() + "\"\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("\"Limit\"=hex:00,00,00,00,00,00,00,40\n")) << text.constData();
    EXPECT_TRUE(text.contains("\"n\"=dword:0000002a\n")) << text.constData();

    // A hand-written file with a type we never write: it is kept on rewrite.
    writeFile("; edited\n[A\\B]\n\"multi\"=hex(7):41,00,00,00\n\"s\" = sz:\"x\"\n");
    Registry r;
    ASSERT_TRUE(r.openKey("\\A", false)) << "a parent of a listed key exists";
    ASSERT_TRUE(r.openKey("\\A\\B", false));
    EXPECT_EQ(r.dataType("multi"), ValueType::Other);
    EXPECT_THROW(r.readString("multi"), RegistryError);
    r.writeString("s", "y");
    EXPECT_TRUE(fileText().contains("\"multi\"=hex(7):41,00,00,00\n"));
    EXPECT_EQ(r.readString("s"), "y");
}

TEST_F(RegistryTest, UnreadableFileIsReportedAndLeftAlone)
{
    const QByteArray broken = "[K]\n\"v\"=sz:\"unterminated\n";
    writeFile(broken);
    Registry reg;
    try {
        reg.openKey("\\K", true);
        FAIL() << "no error for a broken file";
    } catch (const RegistryError& e) {
        EXPECT_TRUE(e.message().contains("line 2")) << e.message().toStdString();
    }
    EXPECT_EQ(fileText(), broken) << "nothing is written over a file that could not be read";
}

TEST_F(RegistryTest, FailingStoreMakesCreateFailAndWritesThrow)
{
    // The folder of the file cannot exist: a plain file stands in its way.
    writeFile("");
    Registry::setFileLocation(file + QStringLiteral("/sub/registry.txt"));
    Registry reg;
    EXPECT_FALSE(reg.openKey("\\K", true));
    EXPECT_THROW(reg.writeString("v", "x"), RegistryError) << "no key open";
}

TEST_F(RegistryTest, ReplacedAtomicallyWithoutLeftovers)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\K", true));
    for (int i = 0; i < 20; ++i)
        reg.writeInteger(QStringLiteral("v%1").arg(i), i);
    const QStringList entries = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(entries, QStringList{"registry.txt"});
    EXPECT_EQ(reg.readInteger("v19"), 19);
}

TEST_F(RegistryTest, LocationFromEnvironmentThenDefault)
{
    Registry::setFileLocation(QString());
    qputenv("VELMORA_REGISTRY_FILE", "/tmp/elsewhere/reg.txt");
    EXPECT_EQ(Registry::fileLocation(), "/tmp/elsewhere/reg.txt");
    qunsetenv("VELMORA_REGISTRY_FILE");
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(Registry::fileLocation(), dir.path() + "/velmora/registry.txt");
    if (oldXdg.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldXdg);
}
