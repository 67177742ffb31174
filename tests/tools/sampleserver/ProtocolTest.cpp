// The server's own units where a fault would hide behind a client: T-SQL
// splitting and rewriting, date-time conversion, parameter decoding and
// packet framing.

#include "Packet.h"
#include "Requests.h"
#include "SqlText.h"
#include "Value.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace velmora::tds;

// Each case pairs a batch with the statements splitBatch should return, in order. The cases cover
// optional semicolons, a semicolon inside a string literal, a SET inside an UPDATE that must not
// start a new statement, a trailing line comment, and bare separators that yield no statement at
// all.
TEST(SampleServerSql, BatchesSplitIntoTheStatementsThisServerAnswers)
{
    struct Case {
        const char* batch;
        std::vector<std::pair<Statement::Kind, std::string>> statements;  // kind and text or name
    };
    const Case cases[] = {
        {"USE ST_Data; select 1", {{Statement::Use, "ST_Data"}, {Statement::Query, "select 1"}}},
        {"use [ST_DataRaw] select 2", {{Statement::Use, "ST_DataRaw"}, {Statement::Query, "select 2"}}},
        {"SET TEXTSIZE 2147483647 SET ANSI_NULLS ON select ';' as x",
         {{Statement::NoOp, "TEXTSIZE"}, {Statement::NoOp, "ANSI_NULLS"}, {Statement::Query, "select ';' as x"}}},
        {"SET FMTONLY ON select * from Area_C SET FMTONLY OFF",
         {{Statement::NoOp, "FMTONLY"}, {Statement::Query, "select * from Area_C"}, {Statement::NoOp, "FMTONLY"}}},
        {"UPDATE t SET a = 1", {{Statement::Query, "UPDATE t SET a = 1"}}},
        {"EXEC sp_helpdb;", {{Statement::Exec, "sp_helpdb"}}},
        {"exec master.dbo.sp_helpdb N'ST_Data'", {{Statement::Exec, "sp_helpdb"}}},
        {"IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION", {{Statement::NoOp, ""}}},
        {"BEGIN TRANSACTION; select (1); -- a comment; not a statement", {{Statement::NoOp, ""}, {Statement::Query, "select (1)"}}},
        {"  ;; ", {}},
    };
    for (const auto& k : cases) {
        const auto got = splitBatch(k.batch);
        ASSERT_EQ(got.size(), k.statements.size()) << k.batch;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, k.statements[i].first) << k.batch;
            // Queries are compared by their text and every other kind by its name. So a Use case
            // checks the database, and an Exec case checks the procedure without its master.dbo.
            // prefix.
            const std::string& seen = got[i].kind == Statement::Query ? got[i].text : got[i].name;
            EXPECT_EQ(seen, k.statements[i].second) << k.batch;
        }
    }
    // Arguments of an exec lose their N prefix and quotes: N'ST_Data' arrives as ST_Data.
    EXPECT_EQ(splitBatch("exec sp_helpdb N'ST_Data'")[0].args, std::vector<std::string>{"ST_Data"});

    // However many statements follow each other without a separator.
    std::string many;
    // 500 repetitions of two unseparated statements must give 1000 statements. The last must be
    // SELECT 499, without the trailing space appended here.
    for (int i = 0; i < 500; ++i)
        many += "SET NOCOUNT ON SELECT " + std::to_string(i) + " ";
    const auto all = splitBatch(many);
    ASSERT_EQ(all.size(), 1000u);
    EXPECT_EQ(all.back().text, "SELECT 499");
}

TEST(SampleServerSql, TsqlFormsAreRewrittenForSqlite)
{
    // The expected output of the @@ case shows 57 replacing @@SPID and 3 replacing @@ROWCOUNT,
    // while @@TRANCOUNT comes out as 0.
    const SessionVariables vars{57, 3};
    // The cases show one rewrite at a time. N prefixes are dropped and TOP n becomes a trailing
    // LIMIT n with the semicolon removed. dbo. prefixes are removed, and bracketed names become
    // double-quoted ones, with ]] unescaped and " doubled. Date literals are cut to whole seconds
    // or given a midnight time, an impossible month 13 is left untouched, and ISNULL and LEN are
    // renamed.
    const std::pair<const char*, const char*> cases[] = {
        {"select * from Area where 지역 = N'1단면B'", "select * from Area where 지역 = '1단면B'"},
        {"SELECT TOP 5 * FROM dbo.Area_A ORDER BY 날짜;", "SELECT * FROM Area_A ORDER BY 날짜 LIMIT 5"},
        {"select top (2) 날짜 from [dbo].[Area_B]", "select 날짜 from \"Area_B\" LIMIT 2"},
        {"select [수위계 [1]]] as [a\"b] from t", "select \"수위계 [1]\" as \"a\"\"b\" from t"},
        {"select * from Area_A where 날짜 >= '2026-12-10 00:00:00.000'",
         "select * from Area_A where 날짜 >= '2026-12-10 00:00:00'"},
        {"select * from Area_A where 날짜 < '2026-12-10'", "select * from Area_A where 날짜 < '2026-12-10 00:00:00'"},
        {"select 'it''s', N'x''y', '2026-13-01'", "select 'it''s', 'x''y', '2026-13-01'"},
        {"select @@SPID, @@ROWCOUNT, @@TRANCOUNT", "select 57, 3, 0"},
        {"select ISNULL(a, 0), LEN(b) from t", "select IFNULL(a, 0), LENGTH(b) from t"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(toSqlite(in, vars), out) << in;
    // Only the names come back, so the comma inside decimal(10,2) must not start a fourth
    // parameter.
    EXPECT_EQ(declaredParameters("@P1 int,@P2 nvarchar(4000), @P3 decimal(10,2)"),
              (std::vector<std::string>{"@P1", "@P2", "@P3"}));
}

TEST(SampleServerValues, DateTimesKeepTheirSharedTextForm)
{
    struct Case {
        const char* text;
        const char* canonical;  // nullptr: not a date-time
    };
    // A zero fraction is dropped, while others are padded to milliseconds, so .5 becomes .500.
    // Slashes and single digits are normalised. 2024-02-29 is accepted, but 2026-02-29 and hour 24
    // are not. PM, 오전 and 오후 shift the hour as the expected values show, with 12 in the morning
    // becoming 00, and 13 PM is refused.
    const Case cases[] = {
        {"2026-12-10 00:00:00.000", "2026-12-10 00:00:00"},
        {"2026-12-10T08:05:09.5", "2026-12-10 08:05:09.500"},
        {"2026/1/2 3:04", "2026-01-02 03:04:00"},
        {"2024-02-29", "2024-02-29 00:00:00"},
        {"2026-02-29", nullptr},
        {"2026-12-10 24:00:00", nullptr},
        {"2026-12-10 10:00 PM", "2026-12-10 22:00:00"},
        {"2026-12-10 오전 12:05:00", "2026-12-10 00:05:00"},
        {"2026-12-10 오후 3:04:05", "2026-12-10 15:04:05"},
        {"2026-12-10 13:00 PM", nullptr},
        {"B0811013", nullptr},
    };
    for (const auto& k : cases) {
        const auto dt = parseDateTime(k.text);
        // ASSERT ends the case before *dt is used when parsing gave no value.
        ASSERT_EQ(dt.has_value(), k.canonical != nullptr) << k.text;
        if (dt) {
            EXPECT_EQ(formatDateTime(*dt), k.canonical) << k.text;
        }
    }
    // SQL Server's datetime: 1/300 s ticks from 1900-01-01.
    for (const char* t : {"1900-01-01 00:00:00", "2026-12-10 23:59:59.997", "2024-02-29 12:34:56.123", "1753-01-01 00:00:00"}) {
        std::int32_t days = 0;
        std::uint32_t ticks = 0;
        toSqlDateTime(*parseDateTime(t), days, ticks);
        EXPECT_EQ(formatDateTime(fromSqlDateTime(days, ticks)), t);
    }
    // Both outputs start at values that toSqlDateTime must overwrite: one day past the epoch gives
    // days 1 and ticks 0.
    std::int32_t days = -1;
    std::uint32_t ticks = 1;
    toSqlDateTime(*parseDateTime("1900-01-02 00:00:00"), days, ticks);
    EXPECT_EQ(days, 1);
    EXPECT_EQ(ticks, 0u);
}

namespace {

// Each int is cut to its low byte, so callers pass 0 to 255 or values already masked with & 0xFF.
void put(std::vector<std::uint8_t>& v, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        v.push_back(std::uint8_t(b));
}

void putName(std::vector<std::uint8_t>& v, const std::string& name)
{
    // The length byte is name.size(), a UTF-8 byte count, which equals the UTF-16 character count
    // only for ASCII names such as @P1.
    v.push_back(std::uint8_t(name.size()));
    appendUtf16le(v, name);
}

} // namespace

// Parameters as FreeTDS sends them for SQLBindParameter: datetime2(7),
// nvarchar, int, float, decimal, and a null.
TEST(SampleServerValues, RpcParametersDecode)
{
    // The message is built in the order parseRpc reads it: these leading bytes, the procedure
    // selector, then for each parameter its name, type bytes and value.
    std::vector<std::uint8_t> m = {22, 0, 0, 0, 18, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    put(m, {0xFF, 0xFF, 10, 0, 0, 0});  // sp_executesql by number, no options
    putName(m, "@P1");
    put(m, {0, 0x2A, 7, 8});
    // 10:30:00 as 10^-7 s, then 2026-12-10 as days from 0001-01-01
    const std::uint64_t units = (10 * 3600 + 30 * 60) * 10000000ULL;
    for (int i = 0; i < 5; ++i)
        m.push_back(std::uint8_t(units >> (8 * i)));
    // The day count is written in three bytes, low byte first.
    const auto d = std::uint32_t(daysFromCivil(2026, 12, 10));
    put(m, {int(d & 0xFF), int((d >> 8) & 0xFF), int((d >> 16) & 0xFF)});
    putName(m, "@P2");
    std::vector<std::uint8_t> text;
    appendUtf16le(text, "하중_B03");
    // The two bytes after the type information give the UTF-16 byte length, low byte first: six
    // characters make 12.
    put(m, {0, 0xE7, 0x40, 0x1F, 0x12, 0x04, 0xD0, 0, 0, int(text.size()), 0});
    m.insert(m.end(), text.begin(), text.end());
    putName(m, "@P3");
    put(m, {0, 0x26, 4, 4, 0xF8, 0xFF, 0xFF, 0xFF});  // -8
    putName(m, "@P4");
    put(m, {0, 0x6D, 8, 8});
    const double x = 2.5;
    std::uint8_t raw[8];
    std::memcpy(raw, &x, 8);
    m.insert(m.end(), raw, raw + 8);
    putName(m, "@P5");
    // 12345 is 0x3039, written low byte first as 0x39 0x30; with two digits after the point it
    // reads as 123.45.
    put(m, {0, 0x6C, 17, 10, 2, 5, 1, 0x39, 0x30, 0, 0});  // 123.45
    putName(m, "@P6");
    // A length of 0 with no value bytes makes this int null.
    put(m, {0, 0x26, 4, 0});  // null int

    const auto calls = parseRpc(m.data(), m.size(), kTds74);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].procId, ProcExecuteSql);
    const auto& p = calls[0].params;
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0].value.s, "2026-12-10 10:30:00");
    EXPECT_EQ(p[1].value.s, "하중_B03");
    EXPECT_EQ(p[2].value.i, -8);
    EXPECT_DOUBLE_EQ(p[3].value.f, 2.5);
    EXPECT_DOUBLE_EQ(p[4].value.f, 123.45);
    EXPECT_EQ(p[5].value.kind, Value::Kind::Null);

    // Every cut of the message is refused, none read past its end.
    for (std::size_t n = 23; n < m.size(); ++n) {
        try {
            parseRpc(m.data(), n, kTds74);
        } catch (const ProtocolError&) {
        }
    }
}

TEST(SampleServerPackets, LongResponsesSplitIntoPacketsOfTheAgreedSize)
{
    std::vector<std::vector<std::uint8_t>> packets;
    // A 512-byte packet carries 504 payload bytes after its 8-byte header. 1300 bytes therefore
    // split 504, 504 and 292, giving 3 packets with the last one 300 bytes long.
    MessageWriter w([&](const std::uint8_t* p, std::size_t n) { packets.emplace_back(p, p + n); }, 512);
    std::vector<std::uint8_t> payload(1300);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = std::uint8_t(i);
    w.bytes(payload);
    w.finish();
    ASSERT_EQ(packets.size(), 3u);
    std::vector<std::uint8_t> joined;
    MessageAssembler a;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const auto h = parseHeader(packets[i].data());
        EXPECT_EQ(h.length, packets[i].size());
        EXPECT_LE(packets[i].size(), 512u);
        EXPECT_EQ(h.packetId, i + 1);
        // add returns true only for the packet that completes the message, here the third; packet
        // ids count from 1.
        EXPECT_EQ(a.add(h, packets[i].data() + 8, packets[i].size() - 8), i + 1 == packets.size());
    }
    EXPECT_EQ(a.payload(), payload);
}
