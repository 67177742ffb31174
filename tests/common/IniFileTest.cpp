/*
 * Checks IniFile, which reads sections and keys regardless of case and parses integer, float and
 * string values. Writes change only the bytes of the entry they touch and add new keys or sections
 * in place. Each write, or a batch saved at the end, starts from the file as it is on disk at that
 * moment. Saves go through a temporary file that is put in place at the end, so a failed save
 * leaves the old file whole. The fixture gives each test a temporary directory, and
 * failedSaveMessage provokes a failing save by capping file size.
 */
#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace velmora;

namespace {

// Each test gets its own QTemporaryDir, which is removed with the fixture. path() names a file
// that exists only after store or a write.
class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("VelmoraClient.INI"); }

    void store(const QByteArray& bytes) const
    {
        QFile f(path());
        // ASSERT_TRUE in a void helper returns from store only; the test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray stored() const
    {
        QFile f(path());
        // A missing or unreadable file reads as an empty byte array, so a file that was never
        // written compares equal to "".
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The IniError of `save` while no file may grow beyond 64 bytes: a save
    // of a longer file fails as on a full disk.
    static QString failedSaveMessage(const std::function<void()>& save)
    {
        rlimit saved{};
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, a write past the size limit fails with "File too large" instead of
        // ending the process.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 64;
        // The 64-byte cap applies only while save runs. The limit and then the signal handler are
        // restored afterwards even when IniError was thrown. If save does not throw, the message
        // stays empty.
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString message;
        try {
            save();
        } catch (const IniError& e) {
            message = e.message();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        return message;
    }
};

} // namespace

// Decimal takes an optional sign and surrounding blanks. Hex takes 0x, 0X or $, with a sign only
// before $. Hex up to 32 bits wraps to a signed value: $FF000003 gives -16777213 and 0xFFFFFFFF
// gives -1. Decimal outside the int32 range, trailing text, fractions and bare prefixes give no
// value.
TEST(IniValueForms, Integers)
{
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"123", 123},           {"-45", -45},           {"+7", 7},
        {" 42 ", 42},           {"0x1F", 31},           {"0XfF", 255},
        {"$10", 16},            {"-$10", -16},          {"$FF000003", -16777213},  // a system colour
        {"0xFFFFFFFF", -1},     {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", {}},     {"0x100000000", {}},    {"12abc", {}},
        {"1.5", {}},            {"", {}},               {"$", {}},
        {"0x", {}},             {"--1", {}},            {"$-1", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIniInteger(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST_F(IniFileTest, ReadsWhatIsThereAndDefaultsTheRest)
{
    // Section and key names match regardless of case, and blanks around values are trimmed. For a
    // repeated key the last line wins. A value that does not parse as the asked type falls back to
    // the default, while an empty value exists and reads as "".
    store("; chart settings\n"
          "[chartrange]\n"
          "vmax = 30.5  \n"
          "VMin=abc\n"
          "MTime=90\n"
          "MTime=120\n"  // written twice: the last line counts
          "[B Series Color]\n"
          "B0311011=$FF\n"
          "B0311021=0x00FF00\n"
          "B0311031=red\n"
          "[BaseDATE]\n"
          "DATE0=\n");
    const IniFile ini(path());
    EXPECT_TRUE(ini.sectionExists("ChartRange"));
    EXPECT_FALSE(ini.sectionExists("Missing"));
    EXPECT_EQ(ini.readFloat("ChartRange", "VMax", 24), 30.5);
    EXPECT_EQ(ini.readFloat("ChartRange", "VMin", -24), -24);    // unreadable
    EXPECT_EQ(ini.readFloat("ChartRange", "Other", 7.5), 7.5);   // missing
    EXPECT_EQ(ini.readInteger("CHARTRANGE", "mtime", 60), 120);
    EXPECT_EQ(ini.readInteger("B Series Color", "B0311011", -1), 255);
    EXPECT_EQ(ini.readInteger("B Series Color", "B0311021", -1), 0xFF00);
    EXPECT_EQ(ini.readInteger("B Series Color", "B0311031", -1), -1);
    EXPECT_TRUE(ini.valueExists("BaseDATE", "DATE0"));
    EXPECT_EQ(ini.readString("BaseDATE", "DATE0", "first"), "");  // there, and empty
    EXPECT_EQ(ini.readString("BaseDATE", "DATE1", "first"), "first");

    const IniFile missing(dir.filePath("none.INI"));
    EXPECT_EQ(missing.readFloat("ChartRange", "VMax", 24), 24);
    // A missing file reads as empty, so every read returns its default and no file is created.
    EXPECT_FALSE(QFile::exists(dir.filePath("none.INI")));  // reading creates nothing
}

// A new file is written with \n line ends, and whole floats are written without a decimal point.
TEST_F(IniFileTest, WritesTheShortestForms)
{
    IniFile ini(path());
    ini.writeFloat("ChartRange", "VMax", 24.0);
    ini.writeFloat("ChartRange", "VMin", -24.0);
    ini.writeInteger("ChartRange", "MTime", 60);
    EXPECT_EQ(stored(), "[ChartRange]\nVMax=24\nVMin=-24\nMTime=60\n");
    // Writing "chartrange"/"vmax" edits the existing entry and keeps the file's own spelling. 0.1
    // + 0.2 is written as 0.3 and reads back as exactly 0.3, not as the sum.
    ini.writeFloat("chartrange", "vmax", 0.1 + 0.2);
    ini.writeInteger("A Series Color", "A0211011", -16777213);
    ini.writeString("BaseDATE", "DATE0", "2024-05-01 13:20:00");
    EXPECT_EQ(stored(), "[ChartRange]\nVMax=0.3\nVMin=-24\nMTime=60\n"
                        "[A Series Color]\nA0211011=-16777213\n"
                        "[BaseDATE]\nDATE0=2024-05-01 13:20:00\n");
    EXPECT_EQ(IniFile(path()).readFloat("ChartRange", "VMax", 0), 0.3);
    // A ']' in a section name, an '=' in a key or a line break in a value would change how the
    // file reads back, so each of these throws IniError.
    EXPECT_THROW(ini.writeString("Base]DATE", "DATE0", "x"), IniError);
    EXPECT_THROW(ini.writeString("BaseDATE", "DATE=0", "x"), IniError);
    EXPECT_THROW(ini.writeString("BaseDATE", "DATE0", "two\nlines"), IniError);
}

// Only the value bytes of the edited entry change. The key's spelling and spacing, CRLF line ends,
// comments, lines that are not entries and bytes that are not UTF-8 are all kept as they are.
TEST_F(IniFileTest, KeepsEveryByteItDoesNotChange)
{
    // Windows line ends, comments, a line that is no ini text, odd spacing and
    // text in the old Korean code page (not UTF-8).
    const QByteArray original = "; \xC1\xA6\xB8\xF1 settings\r\n"
                                "\r\n"
                                "[ChartRange]\r\n"
                                "  vmax = 24   \r\n"
                                "this line is not ini text\r\n"
                                "VMin=-24\r\n"
                                "; kept\r\n"
                                "[B Series Color]\r\n"
                                "B0311011=\xB1\xE2\xBA\xBB\r\n"
                                "\r\n";
    store(original);
    IniFile ini(path());
    ini.writeFloat("ChartRange", "VMax", 25);
    QByteArray expected = original;
    expected.replace("vmax = 24   ", "vmax = 25   ");
    EXPECT_EQ(stored(), expected);

    // The new key goes straight after B0311011 and before the trailing blank line, using the
    // file's CRLF ending.
    ini.writeInteger("B Series Color", "B0311021", 255);  // a new key: after the section's last entry
    expected.replace("B0311011=\xB1\xE2\xBA\xBB\r\n", "B0311011=\xB1\xE2\xBA\xBB\r\nB0311021=255\r\n");
    EXPECT_EQ(stored(), expected);

    ini.writeString("BaseDATE", "DATE0", "2024-05-01");  // a new section: at the end
    expected += "[BaseDATE]\r\nDATE0=2024-05-01\r\n";
    EXPECT_EQ(stored(), expected);
}

// Both objects exist before either writes. Because each write rereads the file, first's save keeps
// second's entry instead of overwriting it.
TEST_F(IniFileTest, AWriteStartsFromTheFileAsItIsNow)
{
    IniFile first(path());
    IniFile second(path());
    second.writeInteger("A Series Color", "A0211011", 1);
    first.writeInteger("A Series Color", "A0211012", 2);
    const IniFile after(path());
    EXPECT_EQ(after.readInteger("A Series Color", "A0211011", 0), 1);
    EXPECT_EQ(after.readInteger("A Series Color", "A0211012", 0), 2);
}

// Reading stops at the NUL byte, so the section after it is not seen. On writing, everything from
// the NUL onward is kept as an unchanged tail, and new sections go before it.
TEST_F(IniFileTest, TextThatIsNotIniIsReadAsFarAsItGoesAndNeverShortened)
{
    const QByteArray head = "[ChartRange]\nVMax=30\n";
    const QByteArray tail = QByteArray("\0\x01\x02 junk\n[BaseDATE]\nDATE0=hidden\n", 32);
    store(head + tail);
    IniFile ini(path());
    EXPECT_EQ(ini.readFloat("ChartRange", "VMax", 24), 30);
    EXPECT_FALSE(ini.sectionExists("BaseDATE"));  // behind the NUL byte
    EXPECT_EQ(ini.readString("BaseDATE", "DATE0", "none"), "none");

    ini.writeString("BaseDATE", "DATE0", "2024-05-01");
    ini.writeFloat("ChartRange", "VMax", 31);
    EXPECT_EQ(stored(), "[ChartRange]\nVMax=31\n[BaseDATE]\nDATE0=2024-05-01\n" + tail);
    // Rereading finds the new DATE0 ahead of the NUL, so it reads the written value rather than
    // the one in the tail.
    EXPECT_EQ(IniFile(path()).readString("BaseDATE", "DATE0", "none"), "2024-05-01");
}

// Missing directories are created owner-only, and a new file is readable and writable by its owner
// alone. After the save only the final file is left in its directory.
TEST_F(IniFileTest, SavesAtomicallyAndPrivately)
{
    const QString nested = dir.filePath("config/velmora/VelmoraClient.INI");
    IniFile ini(nested);
    ini.writeFloat("ChartRange", "VMax", 24);
    EXPECT_EQ(QFileInfo(dir.filePath("config")).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                  QFile::ExeUser);
    EXPECT_EQ(QFile::permissions(nested) & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QDir(dir.filePath("config/velmora")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"VelmoraClient.INI"}));  // no temporary file left behind

    // An existing file keeps the permissions its owner gave it.
    store("[ChartRange]\nVMax=1\n");
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Rewriting an existing file keeps its mode, here read access for others.
    IniFile(path()).writeFloat("ChartRange", "VMax", 2);
    EXPECT_TRUE(QFile::permissions(path()) & QFile::ReadOther);

    // A file that is a link is written through the link.
    const QString link = dir.filePath("link.INI");
    ASSERT_TRUE(QFile::link(path(), link));
    // The write goes to the link's target: the link stays a symlink and stored() sees the new
    // value.
    IniFile(link).writeFloat("ChartRange", "VMax", 3);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(stored(), "[ChartRange]\nVMax=3\n");
}

TEST_F(IniFileTest, AFailedSaveKeepsTheOldFileWholeAndSaysWhy)
{
    const QByteArray original = "[ChartRange]\nVMax=24\n";
    store(original);
    IniFile ini(path());
    // A 100-character value cannot fit under the 64-byte cap, so the save must fail.
    const QString message = failedSaveMessage([&] { ini.writeString("BaseDATE", "DATE0", QString(100, QLatin1Char('x'))); });

    // The error names the file in native separators and carries the system's reason. The old bytes
    // stay and no temporary file is left behind.
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path()))) << message.toStdString();
    EXPECT_TRUE(message.contains("File too large")) << message.toStdString();
    EXPECT_EQ(stored(), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"VelmoraClient.INI"}));
}

TEST(IniFileLocation, BesideTheRegistryFileUnlessNamed)
{
    // The lookup order is the name set with setFileLocation, then VELMORA_INI_FILE, then
    // VelmoraClient.INI beside VELMORA_REGISTRY_FILE. Both variables are saved and restored so the
    // process environment is as before.
    const QByteArray iniEnv = qgetenv("VELMORA_INI_FILE");
    const QByteArray registryEnv = qgetenv("VELMORA_REGISTRY_FILE");
    qputenv("VELMORA_REGISTRY_FILE", "/tmp/somewhere/registry.txt");
    qunsetenv("VELMORA_INI_FILE");
    EXPECT_EQ(IniFile::fileLocation(), "/tmp/somewhere/VelmoraClient.INI");
    qputenv("VELMORA_INI_FILE", "/tmp/test/settings.ini");
    EXPECT_EQ(IniFile::fileLocation(), "/tmp/test/settings.ini");
    IniFile::setFileLocation("/tmp/other.INI");
    EXPECT_EQ(IniFile::fileLocation(), "/tmp/other.INI");
    // An empty name clears the set location, so the environment rules apply again.
    IniFile::setFileLocation({});
    qputenv("VELMORA_INI_FILE", iniEnv);
    qputenv("VELMORA_REGISTRY_FILE", registryEnv);
}

TEST_F(IniFileTest, ABatchOfWritesIsSavedOnceOnTheFileAsItIsThen)
{
    store("; colours\r\n[A Series Color]\r\nA0211011=5\r\n");
    IniFile ini(path());
    // Between beginBatch and saveBatch, writes stay in memory and reads see them, but the file is
    // untouched.
    ini.beginBatch();
    ini.writeInteger("A Series Color", "A0211011", 1);
    ini.writeInteger("A Series Color", "A0211012", 2);
    ini.writeString("B Series Color", "B0211011", "$FF000003");
    // Read back at once, nothing saved yet.
    EXPECT_EQ(ini.readInteger("A Series Color", "A0211012", 0), 2);
    EXPECT_EQ(stored(), "; colours\r\n[A Series Color]\r\nA0211011=5\r\n");
    // Name checks still throw at once inside a batch.
    EXPECT_THROW(ini.writeString("A Series Color", "bad=key", "1"), IniError);
    // Written meanwhile by another window: kept.
    IniFile(path()).writeFloat("ChartRange", "VMax", 30);
    // saveBatch rereads the file and applies the batched writes on top of it. The ChartRange
    // section added meanwhile by another object stays, the new B section is appended after it, and
    // CRLF ends are used throughout.
    ini.saveBatch();
    EXPECT_EQ(stored(), "; colours\r\n[A Series Color]\r\nA0211011=1\r\nA0211012=2\r\n[ChartRange]\r\nVMax=30\r\n"
                        "[B Series Color]\r\nB0211011=$FF000003\r\n");
    EXPECT_EQ(ini.readFloat("ChartRange", "VMax", 0), 30);
    // After the batch every write saves at once again; a batch never saved is dropped.
    ini.writeInteger("A Series Color", "A0211011", 7);
    EXPECT_EQ(IniFile(path()).readInteger("A Series Color", "A0211011", 0), 7);
    {
        IniFile dropped(path());
        dropped.beginBatch();
        dropped.writeInteger("A Series Color", "A0211011", 8);
    }
    EXPECT_EQ(IniFile(path()).readInteger("A Series Color", "A0211011", 0), 7);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"VelmoraClient.INI"}));
}

TEST_F(IniFileTest, ABatchWhoseSaveFailsKeepsTheOldFile)
{
    const QByteArray original = "[ChartRange]\nVMax=24\n";
    store(original);
    IniFile ini(path());
    ini.beginBatch();
    // Ten batched entries run past the 64-byte cap, so saveBatch fails as a whole and the file
    // keeps its earlier contents.
    for (int i = 0; i < 10; ++i)
        ini.writeInteger("A Series Color", QStringLiteral("A02110%1").arg(i), i);
    const QString message = failedSaveMessage([&] { ini.saveBatch(); });
    EXPECT_TRUE(message.contains("File too large")) << message.toStdString();
    EXPECT_EQ(stored(), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"VelmoraClient.INI"}));
}
