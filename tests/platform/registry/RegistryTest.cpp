// The registry store over its file: key paths, value types, reading rules,
// the file's form and its atomic replacement.

#include "platform/registry/Registry.h"
#include "support/FileMode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using velmora::registry::Registry;
using velmora::registry::RegistryError;
using velmora::registry::ValueType;
using velmora::test::fileMode;

namespace {

// Fixture for every registry test. Each test gets a fresh temporary folder and points the store at
// a file two folders below it (cfg/velmora), and neither folder exists yet, so tests can check
// which folders the store makes. The location is set through a static call, so it is shared by
// every Registry object in the process and must be cleared again after the test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The file is two levels below the temporary folder so that the store itself must create
        // both the cfg and velmora folders.
        file = dir.filePath(QStringLiteral("cfg/velmora/registry.txt"));
        // Every Registry made later in the test reads and writes this file, because the location
        // is process-wide rather than per object.
        Registry::setFileLocation(file);
    }
    // An empty location makes the store go back to its environment and default lookup, so the next
    // test does not inherit this test's file.
    void TearDown() override { Registry::setFileLocation(QString()); }

    // Gives the file's raw bytes. A missing or unreadable file gives an empty array, so this
    // helper alone cannot tell an absent file from an empty one.
    QByteArray fileText() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes bytes exactly as given, standing in for another program or a hand edit. The parent
    // folders are made first because SetUp only records the path.
    void writeFile(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // QTemporaryDir deletes the folder and all its contents when the fixture is destroyed.
    QTemporaryDir dir;
    QString file;
};

} // namespace

TEST_F(RegistryTest, KeysOpenOnlyWhenPresentUnlessCreated)
{
    Registry reg;
    // Without the create flag, a missing key gives false rather than an exception.
    EXPECT_FALSE(reg.openKey("\\VelmoraQRTClient\\EThernet", false));
    EXPECT_FALSE(QFile::exists(file)) << "a failed open writes nothing";

    ASSERT_TRUE(reg.openKey("\\VelmoraQRTClient\\EThernet", true));
    // The stored path is reported without its leading backslash.
    EXPECT_EQ(reg.currentPath(), "VelmoraQRTClient\\EThernet");
    // The parent exists too, and paths compare without regard to case.
    Registry other;
    EXPECT_TRUE(other.openKey("\\VelmoraQRTClient", false));
    EXPECT_TRUE(other.openKey("\\velmoraqrtclient\\ethernet", false));
    // A path without the leading backslash is relative to the open key.
    ASSERT_TRUE(other.openKey("\\VelmoraQRTClient", false));
    // "Sub" has no leading backslash, so it is resolved under the open key and created there.
    ASSERT_TRUE(other.openKey("Sub", true));
    EXPECT_EQ(other.currentPath(), "VelmoraQRTClient\\Sub");
}

// A key made in a file of other keys: a section for itself and each missing
// parent at the end; a key listed only as another's parent gets its own
// section with its first value.
TEST_F(RegistryTest, NewKeysAreAddedAtTheEndWithTheirMissingParents)
{
    // The seed file has one key, A\B. Its parent A has no section of its own.
    writeFile("[A\\B]\n\"x\"=sz:\"1\"\n");
    Registry reg;
    // Only A\C and A\C\D get new sections. A already counts as existing, because it is the parent
    // of the listed key A\B.
    ASSERT_TRUE(reg.openKey("\\A\\C\\D", true));
    reg.writeString("d", "2");
    ASSERT_TRUE(reg.openKey("\\A", false));
    // A had no section, so its first value makes one, appended after the A\C\D section.
    reg.writeString("a", "3");
    EXPECT_EQ(fileText(), QByteArray("[A\\B]\n\"x\"=sz:\"1\"\n"
                                     "\n[A\\C]\n"
                                     "\n[A\\C\\D]\n\"d\"=sz:\"2\"\n"
                                     "\n[A]\n\"a\"=sz:\"3\"\n"))
        << fileText().constData();
}

TEST_F(RegistryTest, ReadingRulesByValueType)
{
    {
        // The writer lives in its own scope, so it is destroyed before r is made and r must read
        // the values back from the file.
        Registry w;
        ASSERT_TRUE(w.openKey("\\K", true));
        w.writeString("plain", "0.0.0.0");
        w.writeExpandString("expand", "%HOME%\\x \"y\"\nz");
        w.writeString("empty", "");
        w.writeBinaryData("double", Registry::encodeFloat(2.5));
        // Four bytes, half the width of a double, to check that readFloat rejects a wrong length.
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
    // readString does not convert other types: a binary or integer value raises RegistryError.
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
    // -1 marks a missing value, which keeps it apart from the zero-length "nothing" value.
    EXPECT_EQ(r.dataSize("missing"), -1);
    // Value names match regardless of case, just as key paths do.
    EXPECT_TRUE(r.valueExists("PLAIN"));
}

TEST_F(RegistryTest, DoublesAreEightLittleEndianBytes)
{
    // Encoded floats are exactly eight bytes, least significant byte first.
    EXPECT_EQ(Registry::encodeFloat(2.0), QByteArray::fromHex("0000000000000040"));
    EXPECT_EQ(Registry::encodeFloat(-0.1), QByteArray::fromHex("9a9999999999b9bf"));
    double v = 0;
    EXPECT_TRUE(Registry::decodeFloat(QByteArray::fromHex("0000000000001440"), v));
    EXPECT_EQ(v, 5.0);
    // A wrong length makes decodeFloat return false rather than throw.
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
    // A string value is written as sz: followed by its UTF-8 bytes in double quotes.
    EXPECT_TRUE(text.contains("[VelmoraQRTClient\\EThernet]\n\"TCP_IP0\"=sz:\"" + QString::fromUtf8("서버").toUtf8() + "\"\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("\"Limit\"=hex:00,00,00,00,00,00,00,40\n")) << text.constData();
    // An integer is written as dword: with eight lowercase hex digits, so 42 becomes 0000002a.
    EXPECT_TRUE(text.contains("\"n\"=dword:0000002a\n")) << text.constData();

    // A hand-written file with a type we never write: it is kept on rewrite.
    writeFile("; edited\n[A\\B]\n\"multi\"=hex(7):41,00,00,00\n\"s\" = sz:\"x\"\n");
    Registry r;
    // A key that is named only as the parent of a listed section still opens without the create
    // flag.
    ASSERT_TRUE(r.openKey("\\A", false)) << "a parent of a listed key exists";
    ASSERT_TRUE(r.openKey("\\A\\B", false));
    // An unknown type tag reads as Other. Reading it as text throws, yet a write to another value
    // in the same key keeps its line unchanged.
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
        // A file that cannot be parsed makes even a creating open throw, and the message gives the
        // line number.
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
    // The path now runs through registry.txt as if it were a folder. A regular file is there, so
    // the folder can never be made.
    Registry::setFileLocation(file + QStringLiteral("/sub/registry.txt"));
    Registry reg;
    // Here creation reports failure by returning false, while an unparsable file throws instead.
    EXPECT_FALSE(reg.openKey("\\K", true));
    // The failed open left no key open, so any write throws.
    EXPECT_THROW(reg.writeString("v", "x"), RegistryError) << "no key open";
}

TEST_F(RegistryTest, ReplacedAtomicallyWithoutLeftovers)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\K", true));
    // Each of these writes replaces the whole file. A temporary file left behind by any of them
    // would show up in the listing below.
    for (int i = 0; i < 20; ++i)
        reg.writeInteger(QStringLiteral("v%1").arg(i), i);
    // Hidden files are listed too, so a temporary file whose name starts with a dot would also be
    // caught.
    const QStringList entries = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(entries, QStringList{"registry.txt"});
    EXPECT_EQ(reg.readInteger("v19"), 19);
}

TEST_F(RegistryTest, LocationFromEnvironmentThenDefault)
{
    // The test's own location is cleared so the lookup falls through to the environment variable,
    // which is checked before XDG_CONFIG_HOME.
    Registry::setFileLocation(QString());
    qputenv("VELMORA_REGISTRY_FILE", "/tmp/elsewhere/reg.txt");
    EXPECT_EQ(Registry::fileLocation(), "/tmp/elsewhere/reg.txt");
    qunsetenv("VELMORA_REGISTRY_FILE");
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    // With the variable unset, the file is velmora/registry.txt under XDG_CONFIG_HOME.
    EXPECT_EQ(Registry::fileLocation(), dir.path() + "/velmora/registry.txt");
    // The caller's XDG_CONFIG_HOME is restored so later tests see the environment as it was.
    if (oldXdg.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldXdg);
}

TEST_F(RegistryTest, ARewriteChangesOnlyTheLinesItMust)
{
    // Comments, blank lines, spacing, a value in another encoding (EUC-KR),
    // a type we never write, a key listed twice and no final line end.
    const QByteArray before = "; my notes\n"
                              "\n"
                              "[VelmoraQRTClient]\n"
                              "\"UserID0\" = sz:\"old\"   \n"
                              "; the password below is from the site office\n"
                              "\"Password0\"=sz:\"\xB1\xE2\xC1\xD8\"\n"
                              "\"Names\"=hex(7):41,00,00,00\n"
                              "\n"
                              "[Other]\n"
                              "\"x\"=dword:00000001\n"
                              "[VELMORAQRTCLIENT]\n"
                              "\"Extra\"=sz:\"kept\"";
    writeFile(before);
    {
        Registry reg;
        // Sections whose names differ only in case are merged into one key, so both sections'
        // values belong to this key.
        ASSERT_TRUE(reg.openKey("\\VelmoraQRTClient", false));
        EXPECT_EQ(reg.readString("Extra"), "kept") << "both sections make one key";
        // Only this line is rewritten in the store's own form. Its spaces around "=" and its
        // trailing spaces go, and it keeps the spelling it had in the file.
        reg.writeString("userid0", "new");       // replaced where it stands, spelled as stored
        // The new value goes after Extra, the key's last value across both sections. The missing
        // final line end is added before it.
        reg.writeFloat("Limit", 2.0);            // added after the key's last value
        ASSERT_TRUE(reg.openKey("\\VelmoraQRTClient\\EThernet", true));
        // A new key goes at the end of the file as its own section, with a blank line before it.
        reg.writeString("TCP_IP0", "0.0.0.0");  // a new key at the end
    }
    const QByteArray after = "; my notes\n"
                             "\n"
                             "[VelmoraQRTClient]\n"
                             "\"UserID0\"=sz:\"new\"\n"
                             "; the password below is from the site office\n"
                             "\"Password0\"=sz:\"\xB1\xE2\xC1\xD8\"\n"
                             "\"Names\"=hex(7):41,00,00,00\n"
                             "\n"
                             "[Other]\n"
                             "\"x\"=dword:00000001\n"
                             "[VELMORAQRTCLIENT]\n"
                             "\"Extra\"=sz:\"kept\"\n"
                             "\"Limit\"=hex:00,00,00,00,00,00,00,40\n"
                             "\n"
                             "[VelmoraQRTClient\\EThernet]\n"
                             "\"TCP_IP0\"=sz:\"0.0.0.0\"\n";
    EXPECT_EQ(fileText(), after) << fileText().constData();

    // Lines ending in CR LF stay so, and new lines follow them.
    writeFile("[K]\r\n\"a\"=sz:\"1\"\r\n");
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\K", false));
    // A line the store adds copies the CR LF endings the file already uses.
    reg.writeString("b", "2");
    EXPECT_EQ(fileText(), QByteArray("[K]\r\n\"a\"=sz:\"1\"\r\n\"b\"=sz:\"2\"\r\n"));
    // deleteValue returns true when it removes a value, and that value's whole line is removed
    // with it.
    EXPECT_TRUE(reg.deleteValue("a"));
    EXPECT_EQ(fileText(), QByteArray("[K]\r\n\"b\"=sz:\"2\"\r\n"));
}

TEST_F(RegistryTest, ChangesByOtherProgramsAreSeenAtOnce)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\K", true));
    reg.writeString("v", "one");
    EXPECT_EQ(reg.readString("v"), "one");
    // Another program rewrites the file in place within the same moment, to the same length.
    writeFile("[K]\n\"v\"=sz:\"two\"\n");
    EXPECT_EQ(reg.readString("v"), "two");
    QFile::remove(file);
    // Once the file is gone, reads give empty text and the key stops existing, even though reg
    // still holds it open.
    EXPECT_EQ(reg.readString("v"), "");
    EXPECT_FALSE(reg.keyExists("\\K"));
}

TEST_F(RegistryTest, ThirtyThousandKeysReadAndWriteWhole)
{
    QByteArray text;
    for (int i = 0; i < 30000; ++i)
        text += "[Site\\Key" + QByteArray::number(i) + "]\n\"Value\"=dword:" + QByteArray::number(i, 16).rightJustified(8, '0')
            + "\n";
    writeFile(text);
    Registry reg;
    for (int i : {0, 12345, 29999}) {
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Site\\Key%1").arg(i), false));
        EXPECT_EQ(reg.readInteger("Value"), i);
    }
    ASSERT_TRUE(reg.openKey("\\Site\\Key12345", false));
    // -1 is written as ffffffff, eight digits like every other value. So only key 12345's line
    // changes (3039 is 12345 in hex), and the file keeps its size.
    reg.writeInteger("Value", -1);
    const QByteArray rewritten = fileText();
    EXPECT_EQ(rewritten.size(), text.size());
    EXPECT_EQ(rewritten, QByteArray(text).replace("\"Value\"=dword:00003039", "\"Value\"=dword:ffffffff"));
}

TEST_F(RegistryTest, TheFileIsPrivateToItsUserOnEveryWrite)
{
    ::umask(022);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey("\\VelmoraQRTClient", true));
        reg.writeString("Password0", "7391");
    }
    EXPECT_EQ(fileMode(file), 0600);
    EXPECT_EQ(fileMode(QFileInfo(file).absolutePath()), 0700) << "the folder made for it";
    EXPECT_EQ(fileMode(dir.filePath("cfg")), 0700) << "and its parent made with it";
    EXPECT_EQ(fileMode(dir.path()), 0755) << "an existing folder is left as it was";

    // A file left readable by others (an earlier version wrote it so) is
    // private again after the next write; a link to it stays a link.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(file, link));
    // Writes now go through a symbolic link. The target's mode must be tightened, and the link
    // must still be a link afterwards.
    Registry::setFileLocation(link);
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\VelmoraQRTClient", false));
    reg.writeString("UserID0", "User");
    EXPECT_EQ(fileMode(file), 0600);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(RegistryTest, AFailedWriteNamesTheFileAndTheReason)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\VelmoraQRTClient", true));
    reg.writeString("UserID0", "User");
    const QByteArray before = fileText();
    // Read-only: even the administrator's program leaves it alone.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0400), 0);
    try {
        reg.writeString("UserID0", "Other");
        FAIL() << "a read-only file was written";
    } catch (const RegistryError& e) {
        // The message gives the value's name, the file's path and the system's reason, in this
        // exact form.
        EXPECT_EQ(e.message(), QStringLiteral("Failed to set data for 'UserID0': Cannot save %1: Permission denied").arg(file));
    }
    EXPECT_EQ(fileText(), before);
    // After a failed write, both the file and what reads return still hold the old value.
    EXPECT_EQ(reg.readString("UserID0"), "User");
    ::chmod(QFile::encodeName(file).constData(), 0600);

    // No folder can be made for it: a plain file stands in the way.
    Registry w;
    ASSERT_TRUE(w.openKey("\\VelmoraQRTClient", false));
    // The location changes while w already has its key open. The next write goes to the new path
    // and fails when it tries to make the first missing folder.
    Registry::setFileLocation(file + "/sub/registry.txt");
    try {
        w.writeString("UserID0", "x");
        FAIL() << "written below a file";
    } catch (const RegistryError& e) {
        // The message names the folder that could not be made, not the file itself.
        EXPECT_EQ(e.message(),
                  QStringLiteral("Failed to set data for 'UserID0': Cannot create the folder %1/sub: Not a directory").arg(file));
    }
}
