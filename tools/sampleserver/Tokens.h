#pragma once
// The response tokens this server sends: login acknowledgement, environment
// changes, messages, result metadata and rows, return values and the DONE
// family. Layouts follow the negotiated TDS version.

#include "Packet.h"
#include "Value.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::tds {

// Column types of our results.
enum class ColumnType { Int, BigInt, Float, NVarChar, DateTime, VarBinary };

constexpr std::size_t kMaxNVarCharUnits = 4000;  // nvarchar(4000)
constexpr std::size_t kMaxVarBinaryBytes = 8000;  // varbinary(8000)
constexpr std::size_t kLengthMax = 0;             // nvarchar(max), varbinary(max)

struct Column {
    std::string name;
    ColumnType type = ColumnType::NVarChar;
    // NVarChar: the characters (UTF-16 units) it holds, as declared in the
    // table (NVARCHAR(50)); VarBinary: its bytes. kLengthMax: as many as a
    // value has (TDS 7.2 and later; before that the longest the type holds
    // without it). A value longer than its column fails its row with an
    // error: it is never cut.
    std::size_t length = kMaxNVarCharUnits;
};

// The server collation: Korean_Wansung_CI_AS.
extern const std::uint8_t kCollation[5];

enum DoneStatus : std::uint16_t { DoneFinal = 0x00, DoneMore = 0x01, DoneError = 0x02, DoneCount = 0x10, DoneAttention = 0x20 };
enum DoneToken : std::uint8_t { Done = 0xFD, DoneProc = 0xFE, DoneInProc = 0xFF };
constexpr std::uint16_t kCmdSelect = 0xC1;

class TokenWriter {
public:
    TokenWriter(MessageWriter& out, std::uint32_t tdsVersion) : out_(out), version_(tdsVersion) {}

    void loginAck(const std::string& programName);
    void envChange(std::uint8_t type, const std::string& newValue, const std::string& oldValue);
    void envChangeCollation();
    void info(std::int32_t number, std::uint8_t state, std::uint8_t severity, const std::string& text,
              const std::string& procName = {});
    void error(std::int32_t number, std::uint8_t state, std::uint8_t severity, const std::string& text,
               const std::string& procName = {});
    void done(DoneToken token, std::uint16_t status, std::uint16_t command, std::uint64_t rows);
    void returnStatus(std::int32_t value);
    void returnValueInt(std::uint16_t ordinal, const std::string& name, std::int32_t value);

    void columnMetadata(const std::vector<Column>& columns);
    // One row; values are converted to their column's type. A value that
    // does not fit its type throws ConversionError, before any of the row is
    // sent. A long (max) value goes out in chunks as it is converted, so its
    // copy in hand stays small; `between` is called after each chunk and may
    // throw to stop it: the value then ends there, the rest of the row goes
    // out empty (so that what follows stays readable) and the exception goes
    // on, to be told after the row.
    void row(const std::vector<Column>& columns, const std::vector<Value>& values,
             const std::function<void()>& between = {});

private:
    void message(std::uint8_t token, std::int32_t number, std::uint8_t state, std::uint8_t severity,
                 const std::string& text, const std::string& procName);
    void typeInfo(const Column& column);
    // Whether a column goes out as (max), and the longest value it takes otherwise.
    bool isMax(const Column& column) const;
    std::size_t limit(const Column& column) const;

    MessageWriter& out_;
    std::uint32_t version_;
    std::vector<std::uint8_t> row_;  // the row being built, long values left out
    std::vector<std::uint8_t> chunk_;  // one chunk of a long value
};

struct ConversionError : std::runtime_error {
    int number;
    ConversionError(int n, const std::string& text) : std::runtime_error(text), number(n) {}
};

std::string serverName();

} // namespace velmora::tds
