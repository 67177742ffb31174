/*
 * Splits T-SQL text into tokens whose views point into the caller's string, then uses those tokens
 * for two jobs: cutting a batch into statements, and rewriting one query into SQLite's dialect.
 * Everything rests on tokenize. splitBatch cuts its tokens at top-level semicolons and passes each
 * piece to splitPiece. splitPiece sorts out USE, EXEC or bare sp_ calls, SET and transaction
 * statements, and keeps everything else as Query text. toSqlite tokenizes one query again and
 * copies it token by token with its rewrites. Tokens are valid only while the source text lives,
 * but Statement and the rewritten text hold their own strings.
 */
#include "SqlText.h"

#include "Value.h"

#include <cctype>

namespace velmora::tds {

namespace {

bool isWordStart(unsigned char c)
{
    // Bytes at or above 0x80 count as word characters, so a UTF-8 sequence in a name stays inside
    // one Word token. '#' may begin a word, so a name like #t is a single Word.
    return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80;
}

bool isWordChar(unsigned char c)
{
    // '$' may continue a word but not start one. A leading '@' never reaches here, because
    // tokenize turns it into a Variable first.
    return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c >= 0x80;
}

std::string upper(std::string_view s)
{
    // Byte-wise upper-case copy, used to normalise SET options, their values and @@ names before
    // comparing them.
    std::string u(s);
    for (auto& c : u)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool isWord(const Token& t, std::string_view upperText)
{
    // Only Word tokens match, so a bracketed [SELECT] or a string 'SELECT' is never taken for the
    // keyword.
    return t.kind == Token::Word && equalsIgnoreCase(t.text, upperText);
}

} // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    // Compares byte by byte, ignoring ASCII case. Strings of different lengths are unequal at
    // once.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<Token> tokenize(std::string_view s)
{
    // A single pass. Each branch moves i past exactly one token, and add() records the slice from
    // start to i. Every byte lands in some token and the slices are contiguous, so the token texts
    // joined in order give back the input exactly. textOf relies on this.
    std::vector<Token> out;
    std::size_t i = 0;
    const std::size_t n = s.size();
    auto add = [&](Token::Kind k, std::size_t start) { out.push_back({k, s.substr(start, i - start)}); };
    while (i < n) {
        const std::size_t start = i;
        const auto c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            while (i < n && std::isspace(static_cast<unsigned char>(s[i])))
                ++i;
            // Comments become Space tokens, so skipSpace and the statement splitters step over
            // them just like whitespace.
            add(Token::Space, start);
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            // A line comment stops before its newline; the newline then becomes a Space token of
            // its own.
            while (i < n && s[i] != '\n')
                ++i;
            add(Token::Space, start);
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const auto end = s.find("*/", i + 2);
            // An unterminated block comment swallows the rest of the text as one Space token.
            i = end == std::string_view::npos ? n : end + 2;
            add(Token::Space, start);
        } else if (c == '\'' || ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'')) {
            i += c == '\'' ? 1 : 2;
            while (i < n) {
                if (s[i] == '\'') {
                    // A doubled quote is an escaped quote, not the end of the literal. For
                    // example, 'it''s' is one String token of 7 bytes.
                    if (i + 1 < n && s[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            add(Token::String, start);
        } else if (c == '[' || c == '"') {
            // Brackets close with ']' and double quotes with '"'. A doubled closer stays inside
            // the name.
            const char close = c == '[' ? ']' : '"';
            ++i;
            while (i < n) {
                if (s[i] == close) {
                    if (i + 1 < n && s[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            add(Token::Quoted, start);
        } else if (c == '@') {
            ++i;
            // Further '@' signs are taken too, so @@ROWCOUNT is one Variable token.
            while (i < n && (isWordChar(static_cast<unsigned char>(s[i])) || s[i] == '@'))
                ++i;
            add(Token::Variable, start);
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.'))
                ++i;
            add(Token::Number, start);
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(static_cast<unsigned char>(s[i])))
                ++i;
            add(Token::Word, start);
        } else {
            // Every other byte is a one-byte Punct, so a two-character operator such as <= becomes
            // two tokens.
            ++i;
            add(Token::Punct, start);
        }
    }
    return out;
}

std::string identifierName(const Token& t)
{
    // Words, and tokens shorter than two bytes, come back exactly as written.
    if (t.kind != Token::Quoted || t.text.size() < 2)
        return std::string(t.text);
    const char close = t.text[0] == '[' ? ']' : '"';
    std::string out;
    // The opening mark is always cut, but the closing mark only if present. An unterminated [abc
    // therefore gives abc.
    std::string_view inner = t.text.substr(1, t.text.size() - (t.text.back() == close ? 2 : 1));
    for (std::size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        // A doubled closer is folded into one. For example, [a]]b] gives a]b.
        if (inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close)
            ++i;
    }
    return out;
}

namespace {

std::string unquoteString(std::string_view t)
{
    // Drops an N prefix and the quotes, then folds each doubled quote. For example, N'it''s' gives
    // it's. Anything under two bytes once the prefix is gone yields an empty string.
    if (!t.empty() && (t[0] == 'N' || t[0] == 'n'))
        t.remove_prefix(1);
    if (t.size() < 2)
        return {};
    t = t.substr(1, t.size() - (t.back() == '\'' ? 2 : 1));
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        out += t[i];
        if (t[i] == '\'' && i + 1 < t.size() && t[i + 1] == '\'')
            ++i;
    }
    return out;
}

using Tokens = std::vector<Token>;

bool startsStatement(const Token& t)
{
    // The keywords that can begin a new statement within a piece that has no semicolon. Only Word
    // tokens can match.
    static const char* keywords[] = {"SELECT", "SET", "USE", "EXEC", "EXECUTE", "INSERT", "UPDATE", "DELETE",
                                     "WITH", "IF", "BEGIN", "COMMIT", "ROLLBACK", "DECLARE", "CREATE", "DROP"};
    if (t.kind != Token::Word)
        return false;
    for (const char* k : keywords)
        if (equalsIgnoreCase(t.text, k))
            return true;
    return false;
}

std::size_t skipSpace(const Tokens& t, std::size_t i, std::size_t end)
{
    // Returns `end` when only Space tokens remain.
    while (i < end && t[i].kind == Token::Space)
        ++i;
    return i;
}

std::string textOf(std::string_view whole, const Tokens& t, std::size_t from, std::size_t to)
{
    // Returns the source text from the first token to the last, inner spacing and comments
    // included. This works because the token views are contiguous slices of one buffer.
    if (from >= to)
        return {};
    const char* b = t[from].text.data();
    const char* e = t[to - 1].text.data() + t[to - 1].text.size();
    (void)whole;
    return std::string(b, std::size_t(e - b));
}

// The first token at paren depth 0 from `from` that starts a new statement.
std::size_t nextStatementStart(const Tokens& t, std::size_t from, std::size_t end)
{
    // Tracking depth keeps a SELECT inside parentheses from ending the SET or transaction
    // statement before it.
    int depth = 0;
    for (std::size_t i = from; i < end; ++i) {
        if (t[i].kind == Token::Punct && t[i].text == "(")
            ++depth;
        else if (t[i].kind == Token::Punct && t[i].text == ")")
            --depth;
        else if (depth == 0 && startsStatement(t[i]))
            return i;
    }
    return end;
}

// The statements of one piece of a batch (between semicolons), in order. A
// piece holds any number of statements: T-SQL needs no separator between
// "SET NOCOUNT ON SELECT 1 SET NOCOUNT ON SELECT 2".
void splitPiece(std::string_view whole, const Tokens& t, std::size_t begin, std::size_t end,
                std::vector<Statement>& out)
{
    // Each pass emits one statement and moves `begin` past it. USE, SET, transaction statements
    // and queries continue the loop. EXEC and an IF on @@TRANCOUNT end the piece.
    for (;;) {
        begin = skipSpace(t, begin, end);
        if (begin >= end)
            return;
        const Token& first = t[begin];
        Statement st;
        if (isWord(first, "USE")) {
            std::size_t i = skipSpace(t, begin + 1, end);
            st.kind = Statement::Use;
            // USE takes only the next Word or Quoted token as the database. With neither, the name
            // stays empty and the following token starts the next statement.
            if (i < end && (t[i].kind == Token::Word || t[i].kind == Token::Quoted)) {
                st.name = identifierName(t[i]);
                ++i;
            }
            out.push_back(std::move(st));
            begin = i;
            continue;
        }
        const bool isExec = isWord(first, "EXEC") || isWord(first, "EXECUTE");
        // A Word longer than three bytes that begins with sp_ counts as a call even without EXEC.
        // For example, "sp_helpdb mydb" calls sp_helpdb with one argument.
        if (isExec
            || (first.kind == Token::Word && first.text.size() > 3 && equalsIgnoreCase(first.text.substr(0, 3), "sp_"))) {
            // In the bare form, the name loop starts at the sp_ word itself.
            std::size_t i = isExec ? skipSpace(t, begin + 1, end) : begin;
            st.kind = Statement::Exec;
            // A dotted name: the procedure is its last part.
            while (i < end && (t[i].kind == Token::Word || t[i].kind == Token::Quoted
                               || (t[i].kind == Token::Punct && t[i].text == "."))) {
                if (t[i].kind != Token::Punct)
                    st.name = identifierName(t[i]);
                ++i;
            }
            // Arguments: comma-separated, "@name = value" or a value.
            std::size_t argStart = i;
            int parens = 0;
            // k runs up to `end` inclusive, so the last argument is closed at k == end without a
            // trailing comma. Commas inside parentheses do not split arguments.
            for (std::size_t k = i; k <= end; ++k) {
                const bool atEnd = k == end;
                if (!atEnd && t[k].kind == Token::Punct && t[k].text == "(")
                    ++parens;
                if (!atEnd && t[k].kind == Token::Punct && t[k].text == ")")
                    --parens;
                if (atEnd || (parens == 0 && t[k].kind == Token::Punct && t[k].text == ",")) {
                    std::size_t a = skipSpace(t, argStart, k);
                    std::size_t b = k;
                    while (b > a && t[b - 1].kind == Token::Space)
                        --b;
                    // A named argument needs at least three tokens: the variable, '=' and a value.
                    // Only the value is kept, so arguments end up positional. For example, @dbname
                    // = 'x' yields x.
                    if (a + 2 < b && t[a].kind == Token::Variable) {
                        std::size_t eq = skipSpace(t, a + 1, b);
                        if (eq < b && t[eq].text == "=")
                            a = skipSpace(t, eq + 1, b);
                    }
                    // A lone String token is unquoted. Anything else, such as numbers, variables
                    // or expressions, is kept as its source text. Empty arguments, as between two
                    // commas, are skipped.
                    if (a < b)
                        st.args.push_back(b == a + 1 && t[a].kind == Token::String ? unquoteString(t[a].text)
                                                                                   : textOf(whole, t, a, b));
                    argStart = k + 1;
                }
            }
            out.push_back(std::move(st));
            // EXEC takes the rest of the piece as its arguments, so nothing after it before the
            // next semicolon becomes a statement of its own.
            return;
        }
        const bool transaction = isWord(first, "BEGIN") || isWord(first, "COMMIT") || isWord(first, "ROLLBACK")
            || isWord(first, "SAVE");
        if (isWord(first, "SET") || transaction) {
            // SET and transaction statements become NoOp statements, which the server answers
            // itself without SQLite.
            st.kind = Statement::NoOp;
            if (isWord(first, "SET")) {
                // Keep the option and its value: "SET FMTONLY ON" matters.
                std::size_t i = skipSpace(t, begin + 1, end);
                // The first Word after SET is the option and the next Word its value, both
                // upper-cased. For example, "set fmtonly on" gives name FMTONLY with args {ON}. A
                // value that is not a Word is not kept.
                if (i < end && t[i].kind == Token::Word) {
                    st.name = upper(t[i].text);
                    i = skipSpace(t, i + 1, end);
                    if (i < end && t[i].kind == Token::Word)
                        st.args.push_back(upper(t[i].text));
                }
            }
            out.push_back(std::move(st));
            // Everything up to the next top-level statement keyword belongs to this statement. So
            // "SET NOCOUNT ON SELECT 1" yields a NoOp followed by a Query.
            begin = nextStatementStart(t, begin + 1, end);
            continue;
        }
        if (isWord(first, "IF")) {
            const std::size_t i = skipSpace(t, begin + 1, end);
            // An IF testing @@TRANCOUNT turns the whole rest of the piece, including its body,
            // into a single NoOp.
            if (i < end && t[i].kind == Token::Variable && equalsIgnoreCase(t[i].text, "@@TRANCOUNT")) {
                st.kind = Statement::NoOp;
                out.push_back(std::move(st));
                return;
            }
        }
        // A query ends where a SET, USE or EXEC statement begins ("SET FMTONLY ON
        // select ... SET FMTONLY OFF"); an UPDATE keeps its own SET.
        std::size_t stop = end;
        // Only SET, USE and EXEC end a query. A SELECT followed by an INSERT without a semicolon
        // stays one Query text. An UPDATE always runs to the end of its piece.
        if (!isWord(first, "UPDATE")) {
            int parens = 0;
            for (std::size_t i = begin + 1; i < end; ++i) {
                if (t[i].kind == Token::Punct && t[i].text == "(")
                    ++parens;
                else if (t[i].kind == Token::Punct && t[i].text == ")")
                    --parens;
                else if (parens == 0 && (isWord(t[i], "SET") || isWord(t[i], "USE") || isWord(t[i], "EXEC")
                                         || isWord(t[i], "EXECUTE"))) {
                    stop = i;
                    break;
                }
            }
        }
        std::size_t last = stop;
        // Trailing spaces and comments are trimmed from the query text. `begin` then moves to
        // `stop`, so the SET, USE or EXEC found there is parsed next.
        while (last > begin && t[last - 1].kind == Token::Space)
            --last;
        st.kind = Statement::Query;
        st.text = textOf(whole, t, begin, last);
        out.push_back(std::move(st));
        begin = stop;
    }
}

} // namespace

std::vector<Statement> splitBatch(std::string_view sql)
{
    // A ';' inside a string, quoted name or comment is part of that token, not a Punct, so it
    // never splits the batch.
    const Tokens t = tokenize(sql);
    std::vector<Statement> out;
    std::size_t begin = 0;
    int depth = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i].kind == Token::Punct) {
            if (t[i].text == "(")
                ++depth;
            else if (t[i].text == ")")
                depth = depth > 0 ? depth - 1 : 0;
        }
        // The extra pass at i == t.size() flushes the last piece. Empty or all-space pieces add
        // nothing, so ";;" yields no statements.
        if (i == t.size() || (depth == 0 && t[i].kind == Token::Punct && t[i].text == ";")) {
            splitPiece(sql, t, begin, i, out);
            begin = i + 1;
        }
    }
    return out;
}

std::string toSqlite(std::string_view tsql, const SessionVariables& vars)
{
    // Two passes. The first finds a leading SELECT [DISTINCT|ALL] TOP n or TOP (n), noting n and
    // which tokens to skip. The second copies the tokens with rewrites and appends LIMIT n at the
    // end. For example, "SELECT TOP (5) a FROM t;" becomes "SELECT a FROM t LIMIT 5".
    const Tokens t = tokenize(tsql);
    std::string out;
    out.reserve(tsql.size() + 16);
    std::string limit;

    // SELECT [ALL|DISTINCT] TOP n | TOP (n)
    std::size_t topAt = t.size();
    std::size_t topEnd = t.size();
    {
        std::size_t i = skipSpace(t, 0, t.size());
        if (i < t.size() && isWord(t[i], "SELECT")) {
            i = skipSpace(t, i + 1, t.size());
            if (i < t.size() && (isWord(t[i], "DISTINCT") || isWord(t[i], "ALL")))
                i = skipSpace(t, i + 1, t.size());
            if (i < t.size() && isWord(t[i], "TOP")) {
                std::size_t k = skipSpace(t, i + 1, t.size());
                const bool paren = k < t.size() && t[k].text == "(";
                if (paren)
                    k = skipSpace(t, k + 1, t.size());
                // Only a numeric literal is taken. TOP with a variable or an expression is left in
                // place untouched.
                if (k < t.size() && t[k].kind == Token::Number) {
                    limit = std::string(t[k].text);
                    std::size_t e = k + 1;
                    if (paren) {
                        e = skipSpace(t, e, t.size());
                        if (e < t.size() && t[e].text == ")")
                            ++e;
                    }
                    topAt = i;
                    // topEnd also skips the spaces after n, so only the space before TOP remains
                    // in the output.
                    topEnd = skipSpace(t, e, t.size());
                }
            }
        }
    }

    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i == topAt) {
            // Jumping to topEnd - 1 lets the loop's ++i land on the first token after TOP n.
            i = topEnd - 1;
            continue;
        }
        const Token& tok = t[i];
        if (tok.kind == Token::String) {
            // A literal that reads as a date-time goes in the shared form, so
            // that '2026-12-10 00:00:00.000' matches the midnight reading.
            const std::string value = unquoteString(tok.text);
            // Only literals of 8 to 40 bytes are tried as date-times. Shorter or longer ones pass
            // through as written.
            const auto dt = value.size() >= 8 && value.size() <= 40 ? parseDateTime(value) : std::nullopt;
            if (dt) {
                // Appended piece by piece: GCC 12 at -O3 reports a false
                // -Wrestrict inside std::string for "literal" + a temporary.
                out += '\'';
                out += formatDateTime(*dt);
                out += '\'';
            } else {
                // Other literals keep their quotes and lose only an N prefix.
                out.append(tok.text[0] == '\'' ? tok.text : tok.text.substr(1));
            }
        } else if (tok.kind == Token::Variable && tok.text.size() > 2 && tok.text[1] == '@') {
            const std::string name = upper(tok.text.substr(2));
            if (name == "VERSION")
                out += "'Velmora sample server (SQLite)'";
            else if (name == "SPID")
                out += std::to_string(vars.spid);
            else if (name == "ROWCOUNT")
                out += std::to_string(vars.rowCount);
            else if (name == "TRANCOUNT" || name == "ERROR")
                out += "0";
            else if (name == "SERVERNAME")
                out += "'VELMORA'";
            else
                out += "NULL";
        } else if ((tok.kind == Token::Word || tok.kind == Token::Quoted) && equalsIgnoreCase(identifierName(tok), "dbo")
                   && i + 1 < t.size() && t[i + 1].text == ".") {
            ++i;  // drop the schema and its dot
        } else if (tok.kind == Token::Word && equalsIgnoreCase(tok.text, "GETDATE")) {
            // GETDATE(), with optional spaces before and inside the parentheses, becomes SQLite's
            // local time. i moves to the ')' so the loop steps past it. Without parentheses the
            // word is kept as written.
            std::size_t k = skipSpace(t, i + 1, t.size());
            if (k + 1 < t.size() && t[k].text == "(" && skipSpace(t, k + 1, t.size()) < t.size()
                && t[skipSpace(t, k + 1, t.size())].text == ")") {
                out += "strftime('%Y-%m-%d %H:%M:%S','now','localtime')";
                i = skipSpace(t, k + 1, t.size());
            } else {
                out.append(tok.text);
            }
        } else if (tok.kind == Token::Quoted && tok.text[0] == '[') {
            // [name]] with a bracket] becomes "name] with a bracket]": SQLite
            // knows brackets but not the doubled closing bracket.
            out += '"';
            // Each '"' inside the name is doubled for SQLite's double-quoted identifier, so [a"b]
            // becomes "a""b". Names already in double quotes pass through the last branch
            // unchanged.
            for (const char c : identifierName(tok)) {
                out += c;
                if (c == '"')
                    out += '"';
            }
            out += '"';
        } else if (tok.kind == Token::Word && equalsIgnoreCase(tok.text, "ISNULL")) {
            // Renamed only as bare words. [LEN] or "ISNULL" as quoted names are kept as written.
            out += "IFNULL";
        } else if (tok.kind == Token::Word && equalsIgnoreCase(tok.text, "LEN")) {
            out += "LENGTH";
        } else {
            out.append(tok.text);
        }
    }
    if (!limit.empty()) {
        // A trailing semicolon and spacing are removed first, so the LIMIT stays inside the
        // statement.
        while (!out.empty() && (out.back() == ';' || std::isspace(static_cast<unsigned char>(out.back()))))
            out.pop_back();
        out += " LIMIT " + limit;
    }
    return out;
}

std::vector<std::string> declaredParameters(std::string_view declaration)
{
    // A Variable counts as a name only as the first non-space token, or right after a comma at
    // depth 0. Commas inside a type such as decimal(10,2) are passed over. For example, "@P1
    // int,@P2 decimal(10,2)" gives @P1 and @P2, each keeping its @.
    const Tokens t = tokenize(declaration);
    std::vector<std::string> names;
    bool expectName = true;
    int depth = 0;
    for (const auto& tok : t) {
        if (tok.kind == Token::Space)
            continue;
        if (tok.text == "(")
            ++depth;
        else if (tok.text == ")")
            --depth;
        if (depth == 0 && tok.text == ",") {
            expectName = true;
            continue;
        }
        if (expectName && tok.kind == Token::Variable)
            names.emplace_back(tok.text);
        expectName = false;
    }
    return names;
}

} // namespace velmora::tds
