#pragma once
// The T-SQL side of a request: splitting a batch into statements, telling the
// statements this server answers itself (USE, EXEC, SET and transaction
// statements) from those SQLite runs, and rewriting the few T-SQL forms that
// SQLite spells differently (N'...' literals, SELECT TOP n, dbo. prefixes,
// @@ variables, GETDATE, ISNULL, LEN).

#include <string>
#include <string_view>
#include <vector>

namespace velmora::tds {

struct Token {
    enum Kind { Word, Quoted, String, Number, Variable, Punct, Space } kind;
    std::string_view text;  // as written, prefix and quotes included
};

// Splits text into tokens; never fails (an unterminated string or comment
// runs to the end).
std::vector<Token> tokenize(std::string_view sql);

// The unquoted name of a Word or Quoted token.
std::string identifierName(const Token& t);

struct Statement {
    enum Kind { Query, Use, Exec, NoOp } kind = Query;
    std::string text;             // Query: as written
    std::string name;             // Use: database; Exec: procedure; SET: its option
    std::vector<std::string> args;  // Exec: the arguments' texts (literals unquoted); SET: its value
};

std::vector<Statement> splitBatch(std::string_view sql);

struct SessionVariables {
    long long spid = 51;
    long long rowCount = 0;
};

// The statement in SQLite's dialect.
std::string toSqlite(std::string_view tsql, const SessionVariables& vars);

// The parameter names declared in sp_executesql's or sp_prepare's
// declaration text ("@P1 int,@P2 nvarchar(4000)"), in order.
std::vector<std::string> declaredParameters(std::string_view declaration);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

} // namespace velmora::tds
