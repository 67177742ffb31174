/*
 * Turns one connection's decoded client messages into response token streams, moving from
 * pre-login to login to requests. handle() checks the state and dispatches. SQL batches and RPC
 * calls both go through respond(), which wraps the work in a Response that holds back each
 * statement's DONE so its more-follows bit can be set, and which turns a cancel into a single
 * attention DONE. Statements reach the database through runStatement(), whose TokenSink streams
 * the rows. Prepared statements are kept per session by handle, translated once, and limited in
 * both count and total bytes.
 */
#include "Session.h"

#include <cstdio>
#include <ctime>
#include <optional>

namespace velmora::tds {

// What one connection may keep prepared.
constexpr std::size_t kMaxPrepared = 1024;
// 16 MiB, counted over each statement's text plus its translated form and summed over every
// handle.
constexpr std::size_t kMaxPreparedBytes = 16u << 20;

// The response being written: tokens, with the DONE that ends each statement
// held back until we know whether more follows (its MORE bit).
class Session::Response {
public:
    Response(MessageWriter& out, std::uint32_t version) : out_(out), tokens_(out, version) {}

    TokenWriter& tokens()
    {
        // Any held DONE is written first, with its MORE bit set, because more tokens are about to
        // follow it.
        flushPending(true);
        return tokens_;
    }
    void done(DoneToken token, std::uint16_t status, std::uint16_t command, std::uint64_t rows)
    {
        flushPending(true);
        // Held rather than written, so the last statement's DONE can later go out without MORE.
        pending_ = Pending{token, status, command, rows};
    }
    void error(const SqlError& e)
    {
        tokens().error(e.number, 1, std::uint8_t(e.severity), e.what());
    }
    void finish()
    {
        // The last held DONE is written without MORE; when none is held, a plain final DONE ends
        // the message.
        if (pending_)
            flushPending(false);
        else
            tokens_.done(Done, DoneFinal, 0, 0);
        out_.finish();
    }
    // Ends the message at once after a cancel: the client discards what
    // came before and waits for this DONE.
    void finishCancelled()
    {
        // The held DONE is dropped, and the attention DONE becomes the end of the message.
        pending_.reset();
        tokens_.done(Done, DoneAttention, 0, 0);
        out_.finish();
    }

private:
    struct Pending {
        DoneToken token;
        std::uint16_t status, command;
        std::uint64_t rows;
    };
    void flushPending(bool more)
    {
        if (!pending_)
            return;
        const Pending p = *pending_;
        pending_.reset();
        // For two queries in one batch, the first DONE goes out with DoneCount|DoneMore when the
        // second one's metadata starts, and the second goes out with DoneCount alone at finish().
        tokens_.done(p.token, std::uint16_t(p.status | (more ? DoneMore : 0)), p.command, p.rows);
    }

    MessageWriter& out_;
    TokenWriter tokens_;
    std::optional<Pending> pending_;
};

std::string connectionLimitMessage(std::size_t limit)
{
    return "Could not connect because the maximum number of '" + std::to_string(limit)
        + "' user connections has already been reached. The connection has been closed.";
}

namespace {

// Streams one statement's rows as tokens.
class TokenSink : public ResultSink {
public:
    TokenSink(std::function<TokenWriter&()> tokens, std::function<void(std::uint64_t, bool)> onDone,
              std::function<void()> between)
        : tokens_(std::move(tokens)), onDone_(std::move(onDone)), between_(std::move(between))
    {
    }
    void columns(const std::vector<Column>& c) override
    {
        // Keeps only the address of the caller's column list, so columns() must come before any
        // row and the list must outlive the statement's rows.
        columns_ = &c;
        tokens_().columnMetadata(c);
    }
    void row(const std::vector<Value>& values) override
    {
        try {
            // The callback lets the database check for interruptions while a single long value is
            // still being sent.
            tokens_().row(*columns_, values, between_);
        } catch (const ConversionError& e) {
            // Conversion failures become severity-16 SQL errors, so runStatement reports them to
            // the client instead of ending the connection.
            throw SqlError(e.number, 16, e.what());
        }
    }
    void done(std::uint64_t rows, bool hadColumns) override { onDone_(rows, hadColumns); }

private:
    std::function<TokenWriter&()> tokens_;
    const std::vector<Column>* columns_ = nullptr;
    std::function<void(std::uint64_t, bool)> onDone_;
    std::function<void()> between_;  // between the chunks of a long value
};

std::uint32_t negotiatedVersion(std::uint32_t client)
{
    // Picks the highest known version that does not exceed the client's; a client value between
    // kTds73B and kTds74 gets kTds73B.
    if (client >= kTds74)
        return kTds74;
    if (client >= kTds73B)
        return kTds73B;
    if (client >= kTds73A)
        return kTds73A;
    if (client >= kTds72)
        return kTds72;
    return kTds71;
}

std::string procedureName(const RpcCall& c)
{
    // The procedures a client may call by number; this server runs those
    // of prepared and parameterised statements, not server cursors.
    static const char* const byNumber[] = {nullptr,         "sp_cursor",        "sp_cursoropen",
                                           "sp_cursorprepare", "sp_cursorexecute", "sp_cursorprepexec",
                                           "sp_cursorunprepare", "sp_cursorfetch", "sp_cursoroption",
                                           "sp_cursorclose", "sp_executesql",     "sp_prepare",
                                           "sp_execute",     "sp_prepexec",       "sp_prepexecrpc",
                                           "sp_unprepare"};
    // A nonzero procId takes the place of the name; slot 0 is unused, and an id past the table
    // becomes '#' plus the number (20 gives "#20"), which call() then reports as unknown.
    if (c.procId != 0) {
        if (c.procId < std::size(byNumber))
            return byNumber[c.procId];
        // Not "#" + std::to_string(...): GCC 12 at -O3 reports a false
        // -Wrestrict inside std::string for "literal" + a temporary.
        std::string unknown = std::to_string(c.procId);
        unknown.insert(unknown.begin(), '#');
        return unknown;
    }
    std::string name = c.procName;
    // Only the last dotted part is kept, then its brackets are stripped: "sys.[sp_executesql]"
    // gives "sp_executesql", while a bare "[]" is left as it is.
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
        name = name.substr(dot + 1);
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    return name;
}

std::string fileDate(const std::filesystem::path& p)
{
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(p, ec);
    // A file whose time cannot be read gets an empty date rather than an error.
    if (ec)
        return "";
    // file_time_type's clock need not be system_clock, so the time is shifted by the difference
    // between the two clocks' current readings.
    const auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        t - std::filesystem::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::time_t tt = std::chrono::system_clock::to_time_t(sys);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%b %d %Y", &tm);
    return buf;
}

std::optional<std::int32_t> intOf(const Value& v)
{
    // Integers outside the int32 range and values of any other kind give nothing, so sp_execute
    // and sp_unprepare treat such a handle as not found.
    if (v.kind == Value::Kind::Int && v.i >= INT32_MIN && v.i <= INT32_MAX)
        return std::int32_t(v.i);
    return std::nullopt;
}

std::string textOf(const RpcParam& p)
{
    // A parameter that is not text reads as an empty string.
    return p.value.kind == Value::Kind::Text ? p.value.s : std::string();
}

} // namespace

Session::Session(const ServerConfig& config, const Catalog& catalog, MessageWriter::Sink sink, int spid)
    : config_(config), catalog_(catalog), out_(std::move(sink), 4096), db_(catalog)
{
    vars_.spid = spid;
    db_.setTimeLimit(config.statementTimeLimitMs);
    // Lets a running statement notice a cancel or a vanished client; an empty watchClient means
    // nothing ever interrupts.
    db_.setWatch([this] { return watchClient ? watchClient() : Interruption::None; });
}

Session::Outcome Session::handle(std::uint8_t type, const std::vector<std::uint8_t>& payload)
{
    try {
        switch (type) {
        case PreLogin:
            // Pre-login is accepted only as the very first message.
            if (state_ != State::Start)
                throw ProtocolError("pre-login after the login");
            return preLogin(payload);
        case Login7:
            // A login without a pre-login is accepted; only a second login is refused.
            if (state_ == State::LoggedIn)
                throw ProtocolError("second login on one connection");
            return login(payload);
        default:
            break;
        }
        if (state_ != State::LoggedIn)
            throw ProtocolError("request before the login");
        switch (type) {
        case SqlBatch: return batch(payload);
        case Rpc: return rpc(payload);
        case Attention: {
            // The attention packet that caused a cancel stays in the stream, because watchSocket
            // only peeked at it. It is consumed here without a second reply, since its DONE was
            // already sent.
            if (attentionAnswered_) {
                attentionAnswered_ = false;  // its DONE went out with the cancelled result
                return Outcome::Continue;
            }
            // An attention that arrives between requests still gets its own acknowledging DONE.
            TokenWriter(out_, version_).done(Done, DoneAttention, 0, 0);
            out_.finish();
            return Outcome::Continue;
        }
        case TransactionManager: {
            // Transaction-manager requests get only an empty final DONE.
            TokenWriter(out_, version_).done(Done, DoneFinal, 0, 0);
            out_.finish();
            return Outcome::Continue;
        }
        default:
            throw ProtocolError("unexpected message type " + std::to_string(type));
        }
    } catch (const ProtocolError& e) {
        // A protocol error thrown by any handler ends the connection after an error reply.
        reject(e.what());
        return Outcome::Close;
    }
}

void Session::reject(const std::string& why)
{
    // Whatever was half written is cut off: the connection ends here.
    TokenWriter t(out_, version_);
    // The error is followed by a DONE and the message is ended, so the client receives it before
    // the connection closes.
    t.error(4002, 1, 16, "The incoming tabular data stream (TDS) protocol stream is incorrect: " + why);
    t.done(Done, DoneError, 0, 0);
    out_.finish();
}

Session::Outcome Session::preLogin(const std::vector<std::uint8_t>& payload)
{
    const auto reply = preLoginResponse(payload.data(), payload.size());
    // The pre-login reply is written as raw bytes, not as tokens.
    out_.bytes(reply);
    out_.finish();
    state_ = State::PreLoginDone;
    return Outcome::Continue;
}

Session::Outcome Session::login(const std::vector<std::uint8_t>& payload)
{
    const LoginRequest l = parseLogin7(payload.data(), payload.size());
    // Checked before negotiation, so every session uses version 7.1 or later.
    if (l.tdsVersion < kTds71)
        throw ProtocolError("TDS versions before 7.1 are not served");
    version_ = negotiatedVersion(l.tdsVersion);
    TokenWriter t(out_, version_);
    auto refuse = [&](std::optional<SqlError> first) {
        if (first)
            t.error(first->number, 1, std::uint8_t(first->severity), first->what());
        // Every refusal ends with error 18456, preceded by a more specific error when one is
        // given.
        t.error(18456, 1, 14, "Login failed for user '" + l.userName + "'.");
        t.done(Done, DoneError, 0, 0);
        out_.finish();
        return Outcome::Close;
    };
    // User names are compared without regard to case; passwords must match exactly.
    if (!equalsIgnoreCase(l.userName, config_.user) || l.password != config_.password)
        return refuse(std::nullopt);
    if (!l.database.empty()) {
        try {
            // The database is opened before admission, so a bad name is refused without taking a
            // session slot.
            db_.use(l.database);
        } catch (const SqlError&) {
            return refuse(SqlError(4060, 11, "Cannot open database \"" + l.database
                                                 + "\" requested by the login. The login failed."));
        }
    }
    // Admission comes only after the credential and database checks; once it succeeds, the session
    // counts against the limit until the connection ends.
    if (admit) {
        const std::string full = admit();
        if (!full.empty()) {
            t.error(17809, 1, 20, full);
            t.done(Done, DoneError, 0, 0);
            out_.finish();
            return Outcome::Close;
        }
    }
    user_ = l.userName;
    // A requested size of 0 means 4096; other sizes are clamped, so 100 becomes 512.
    const std::size_t packetSize = l.packetSize == 0 ? 4096 : std::clamp<std::size_t>(l.packetSize, 512, kMaxPacketSize);
    t.envChange(1, db_.current(), "master");
    t.info(5701, 2, 0, "Changed database context to '" + db_.current() + "'.");
    t.envChange(2, "us_english", "");
    t.info(5703, 1, 0, "Changed language setting to us_english.");
    t.envChangeCollation();
    t.loginAck("Microsoft SQL Server");
    t.envChange(4, std::to_string(packetSize), "4096");
    t.done(Done, DoneFinal, 0, 0);
    out_.finish();
    // The new packet size applies only after this login reply has gone out at the old size.
    out_.setPacketSize(packetSize);
    state_ = State::LoggedIn;
    return Outcome::Continue;
}

Session::Outcome Session::respond(const std::function<bool(Response&)>& work)
{
    Response r(out_, version_);
    bool keepOpen = true;
    try {
        keepOpen = work(r);
    } catch (const StatementInterrupted& e) {
        if (e.why == Interruption::ClientGone)
            return Outcome::Close;  // nobody is left to answer
        // Remembered so that when the attention packet behind this cancel is read next, it gets no
        // second DONE.
        attentionAnswered_ = true;
        r.finishCancelled();
        return Outcome::Continue;
    }
    r.finish();
    // A false from work (an unknown procedure) still finishes the message before the connection
    // closes.
    return keepOpen ? Outcome::Continue : Outcome::Close;
}

Session::Outcome Session::batch(const std::vector<std::uint8_t>& payload)
{
    const std::string text = parseSqlBatch(payload.data(), payload.size(), version_);
    return respond([&](Response& r) {
        // A failing statement stops the rest of the batch, but the connection stays open.
        runText(r, text, {}, false);
        return true;
    });
}

bool Session::runText(Response& r, const std::string& text, const std::vector<BoundParam>& params, bool inProc)
{
    const auto statements = splitBatch(text);
    for (const auto& st : statements)
        if (!runStatement(r, st, params, inProc))
            return false;
    return true;
}

Session::Prepared Session::prepare(const std::string& text, const std::string& declaration) const
{
    // bytes starts at the raw text size and grows by each statement's text and its translation;
    // the per-connection byte limit counts this sum.
    Prepared prep{text, declaredParameters(declaration), splitBatch(text), {}, text.size()};
    for (const Statement& st : prep.statements) {
        std::string sqlite;
        // Statements that mention @@ are left untranslated (empty), so runStatement translates
        // them at each run against the session's current variables.
        if (st.kind == Statement::Query && st.text.find("@@") == std::string::npos)
            sqlite = toSqlite(st.text, vars_);
        prep.bytes += st.text.size() + sqlite.size();
        prep.sqlite.push_back(std::move(sqlite));
    }
    return prep;
}

bool Session::runPrepared(Response& r, const Prepared& prep, const std::vector<BoundParam>& params)
{
    for (std::size_t i = 0; i < prep.statements.size(); ++i) {
        const std::string& sqlite = prep.sqlite[i];
        // Unlike the statements of a batch, these are run with keep set to true, which is passed
        // on to db_.run.
        if (!runStatement(r, prep.statements[i], params, true, sqlite.empty() ? nullptr : &sqlite, true))
            return false;
    }
    return true;
}

bool Session::runStatement(Response& r, const Statement& st, const std::vector<BoundParam>& params, bool inProc,
                           const std::string* sqlite, bool keep)
{
    const DoneToken doneToken = inProc ? DoneInProc : Done;
    try {
        switch (st.kind) {
        case Statement::NoOp:
            // A FMTONLY statement with an argument sets formatOnly_ when the argument is ON and
            // clears it otherwise; every no-op answers with a final DONE.
            if (st.name == "FMTONLY" && !st.args.empty())
                formatOnly_ = st.args[0] == "ON";
            r.done(doneToken, DoneFinal, 0, 0);
            return true;
        case Statement::Use: {
            const std::string before = db_.current();
            db_.use(st.name);
            // The environment change carries both the new and the old database name.
            r.tokens().envChange(1, db_.current(), before);
            r.tokens().info(5701, 1, 0, "Changed database context to '" + db_.current() + "'.");
            r.done(doneToken, DoneFinal, 0, 0);
            return true;
        }
        case Statement::Exec: {
            if (equalsIgnoreCase(st.name, "sp_helpdb")) {
                helpDb(r, st.args, true);
                r.tokens().returnStatus(0);
                // At top level this is a procedure DONE; inside another procedure it is an
                // in-procedure DONE.
                r.done(inProc ? DoneInProc : DoneProc, DoneFinal, 0, 0);
                return true;
            }
            throw SqlError(2812, 16, "Could not find stored procedure '" + st.name + "'.");
        }
        case Statement::Query: {
            // A prepared statement's text was translated once, when it was prepared.
            std::string translated;
            // translated is declared outside the expression so that the reference stays valid
            // while the query runs.
            const std::string& sql = sqlite ? *sqlite : (translated = toSqlite(st.text, vars_));
            TokenSink sink(
                [&r]() -> TokenWriter& { return r.tokens(); },
                [&](std::uint64_t rows, bool hadColumns) {
                    // Kept in vars_ so that later statements are translated with this row count.
                    vars_.rowCount = std::int64_t(rows);
                    // A statement without a result set reports its row count with command 0.
                    r.done(doneToken, DoneCount, hadColumns ? kCmdSelect : 0, rows);
                },
                [this] { db_.checkWhileSending(); });
            db_.run(sql, params, sink, formatOnly_, keep);
            return true;
        }
        }
    } catch (const SqlError& e) {
        // A SQL error ends only this statement; returning false stops the remaining statements of
        // the batch or procedure.
        r.error(e);
        r.done(doneToken, DoneError, 0, 0);
        return false;
    }
    return true;
}

void Session::helpDb(Response& r, const std::vector<std::string>& args, bool inProc)
{
    std::vector<const Catalog::Entry*> list;
    if (!args.empty()) {
        const auto* e = catalog_.find(args[0]);
        if (!e)
            throw SqlError(15010, 16, "The database '" + args[0]
                                          + "' does not exist. Supply a valid database name. To see available databases, use sys.databases.");
        list.push_back(e);
    } else {
        for (const auto& e : catalog_.databases())
            list.push_back(&e);
    }
    const std::vector<Column> cols = {{"name", ColumnType::NVarChar},   {"db_size", ColumnType::NVarChar},
                                      {"owner", ColumnType::NVarChar},  {"dbid", ColumnType::Int},
                                      {"created", ColumnType::NVarChar}, {"status", ColumnType::NVarChar},
                                      {"compatibility_level", ColumnType::Int}};
    r.tokens().columnMetadata(cols);
    // Ids start at 5 and follow the order of the list, so a single named database always shows 5.
    int dbid = 5;
    for (const auto* e : list) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(e->path, ec);
        char size[32];
        // A size that cannot be read shows as 0.00 MB; 3145728 bytes shows as "      3.00 MB"
        // (padded to a width of ten).
        std::snprintf(size, sizeof size, "%10.2f MB", ec ? 0.0 : double(bytes) / 1048576.0);
        r.tokens().row(cols, {Value::text(e->name), Value::text(size), Value::text("sa"), Value::integer(dbid++),
                              Value::text(fileDate(e->path)),
                              Value::text("Status=ONLINE, Updateability=READ_ONLY, UserAccess=MULTI_USER"),
                              Value::integer(150)});
    }
    r.done(inProc ? DoneInProc : Done, DoneCount, kCmdSelect, list.size());
}

Session::Outcome Session::rpc(const std::vector<std::uint8_t>& payload)
{
    // All calls in the message are parsed first, so a malformed one fails before any of them runs.
    const auto calls = parseRpc(payload.data(), payload.size(), version_);
    return respond([&](Response& r) {
        for (const auto& c : calls)
            if (!call(r, c))
                return false;
        return true;
    });
}

bool Session::call(Response& r, const RpcCall& c)
{
    const std::string name = procedureName(c);
    const auto& p = c.params;
    auto endProc = [&](std::uint16_t status) { r.done(DoneProc, status, 0, 0); };
    auto fail = [&](const SqlError& e) {
        r.error(e);
        endProc(DoneError);
    };
    // Parameters after the first `skip`, by their own names or, unnamed, by
    // the declared names in order.
    auto bound = [&](std::size_t skip, const std::vector<std::string>& declared) {
        std::vector<BoundParam> out;
        for (std::size_t i = skip; i < p.size(); ++i) {
            std::string n = p[i].name;
            // Unnamed values take the declared names in order: with declared names @a and @b, the
            // first two unnamed values after skip get @a and @b, and any further ones keep an
            // empty name.
            if (n.empty() && i - skip < declared.size())
                n = declared[i - skip];
            out.push_back({n, p[i].value});
        }
        return out;
    };
    try {
        if (name == "sp_executesql") {
            if (p.empty() || p[0].value.kind != Value::Kind::Text)
                throw SqlError(214, 16, "Procedure expects parameter '@statement' of type 'ntext/nchar/nvarchar'.");
            const auto declared = p.size() > 1 ? declaredParameters(textOf(p[1])) : std::vector<std::string>{};
            const bool ok = runText(r, p[0].value.s, bound(2, declared), true);
            // A return status of -6 marks a statement that failed inside; the procedure itself
            // still ends with its own DONE.
            r.tokens().returnStatus(ok ? 0 : -6);
            endProc(ok ? DoneFinal : DoneError);
            return true;
        }
        if (name == "sp_prepare" || name == "sp_prepexec") {
            if (p.size() < 3 || p[2].value.kind != Value::Kind::Text)
                throw SqlError(8144, 16, "Procedure or function " + name + " has too many or too few arguments.");
            const auto refuseBeyondLimits = [&](std::size_t bytes) {
                if (prepared_.size() >= kMaxPrepared || preparedBytes_ + bytes > kMaxPreparedBytes)
                    throw SqlError(8179, 16, "Too many prepared statements on this connection.");
            };
            refuseBeyondLimits(p[2].value.s.size());  // before the text is split and translated
            Prepared made = prepare(p[2].value.s, textOf(p[1]));
            // Checked again with the full byte count, since the translations can push it past the
            // limit.
            refuseBeyondLimits(made.bytes);
            // Handles come from a per-session counter and are never reused.
            const std::int32_t handle = nextHandle_++;
            // The reference points into the map, which std::map keeps stable while other entries
            // are added.
            const Prepared& prep = prepared_[handle] = std::move(made);
            preparedBytes_ += prep.bytes;
            // The output value is returned under the client's own name for the parameter, or
            // @handle when it is unnamed.
            const std::string handleName = p[0].name.empty() ? "@handle" : p[0].name;
            bool ok = true;
            if (name == "sp_prepexec") {
                try {
                    ok = runPrepared(r, prep, bound(3, prep.names));
                } catch (const StatementInterrupted&) {
                    // The client cancelled the rows, not the statement: it
                    // still needs the handle to execute it again.
                    r.tokens().returnValueInt(0, handleName, handle);
                    // Rethrown so that respond() ends the message as cancelled, after the handle.
                    throw;
                }
            } else {
                // The result's columns, without rows, as SQL Server describes a
                // prepared statement (the driver answers SQLNumResultCols and
                // SQLDescribeCol before the first execution from them).
                std::vector<BoundParam> nulls;
                for (const auto& n : prep.names)
                    nulls.push_back({n, Value::null()});
                const bool wasFormatOnly = formatOnly_;
                formatOnly_ = true;
                ok = runPrepared(r, prep, nulls);
                // Restored so that the session's own FMTONLY setting carries on after the
                // description.
                formatOnly_ = wasFormatOnly;
            }
            r.tokens().returnStatus(ok ? 0 : -6);
            r.tokens().returnValueInt(0, handleName, handle);
            endProc(ok ? DoneFinal : DoneError);
            return true;
        }
        if (name == "sp_execute") {
            const auto handle = p.empty() ? std::nullopt : intOf(p[0].value);
            const auto it = handle ? prepared_.find(*handle) : prepared_.end();
            if (it == prepared_.end())
                throw SqlError(8179, 16, "Could not find prepared statement with handle "
                                             + (handle ? std::to_string(*handle) : std::string("(none)")) + ".");
            const Prepared& prep = it->second;
            const bool ok = runPrepared(r, prep, bound(1, prep.names));
            r.tokens().returnStatus(ok ? 0 : -6);
            endProc(ok ? DoneFinal : DoneError);
            return true;
        }
        if (name == "sp_unprepare") {
            const auto handle = p.empty() ? std::nullopt : intOf(p[0].value);
            const auto it = handle ? prepared_.find(*handle) : prepared_.end();
            // An unknown or missing handle is ignored and still reports success.
            if (it != prepared_.end()) {
                preparedBytes_ -= it->second.bytes;
                prepared_.erase(it);
            }
            r.tokens().returnStatus(0);
            endProc(DoneFinal);
            return true;
        }
        // Unlike the other procedure names, this one is matched regardless of case.
        if (equalsIgnoreCase(name, "sp_helpdb")) {
            std::vector<std::string> args;
            if (!p.empty() && p[0].value.kind == Value::Kind::Text)
                args.push_back(p[0].value.s);
            helpDb(r, args, true);
            r.tokens().returnStatus(0);
            endProc(DoneFinal);
            return true;
        }
    } catch (const SqlError& e) {
        // A SQL error ends the procedure with an error DONE but keeps the connection and the later
        // calls.
        fail(e);
        return true;
    }
    // A procedure this server does not know: say so and end the connection.
    fail(SqlError(2812, 16, "Could not find stored procedure '" + name + "'."));
    // false makes respond() finish the message and then close the connection.
    return false;
}

} // namespace velmora::tds
