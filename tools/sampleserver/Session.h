#pragma once
// One client connection's conversation, apart from its socket: it takes each
// complete request message and writes the response through a MessageWriter.
// The fuzz target drives it the same way the server does.

#include "Database.h"
#include "Packet.h"
#include "Requests.h"
#include "SqlText.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace velmora::tds {

struct ServerConfig {
    std::string user = "User";
    std::string password = "7391";
    int statementTimeLimitMs = 0;  // 0: statements may run as long as they need
};

// SQL Server's answer to a login beyond its connection limit.
std::string connectionLimitMessage(std::size_t limit);

class Session {
public:
    Session(const ServerConfig& config, const Catalog& catalog, MessageWriter::Sink sink, int spid);

    enum class Outcome { Continue, Close };
    // Handles one request message. A malformed message answers with an
    // error and closes; it never throws.
    Outcome handle(std::uint8_t type, const std::vector<std::uint8_t>& payload);

    // Asked now and then while a statement runs or its rows stream out:
    // Cancel when the client has sent an attention that is waiting to be
    // read, ClientGone when it has closed the connection.
    std::function<Interruption()> watchClient;

    // Asked once a login is about to be accepted: empty to let it in, else
    // the text of SQL Server's error 17809, with which it is refused.
    std::function<std::string()> admit;

    // Answers a message that could not even be framed, before the
    // connection closes.
    void reject(const std::string& why);

    bool loggedIn() const { return state_ == State::LoggedIn; }
    const std::string& currentDatabase() const { return db_.current(); }

private:
    enum class State { Start, PreLoginDone, LoggedIn };

    Outcome preLogin(const std::vector<std::uint8_t>& payload);
    Outcome login(const std::vector<std::uint8_t>& payload);
    Outcome batch(const std::vector<std::uint8_t>& payload);
    Outcome rpc(const std::vector<std::uint8_t>& payload);

    class Response;
    // Runs a T-SQL text; results end with DONE inside a batch and with
    // DONEINPROC inside a procedure call. Returns false after an error.
    bool runText(Response& r, const std::string& text, const std::vector<BoundParam>& params, bool inProc);
    // `sqlite`: the statement's SQLite text when it was made ahead; `keep`:
    // its compiled statement stays for the next run.
    bool runStatement(Response& r, const Statement& st, const std::vector<BoundParam>& params, bool inProc,
                      const std::string* sqlite = nullptr, bool keep = false);
    struct Prepared;
    // Runs a prepared text: its statements as split when it was prepared,
    // each query compiled once.
    bool runPrepared(Response& r, const Prepared& prep, const std::vector<BoundParam>& params);
    void helpDb(Response& r, const std::vector<std::string>& args, bool inProc);
    // The procedure call's own work; false when the connection must close.
    bool call(Response& r, const RpcCall& c);
    // Writes one response; `work` returns false when the connection must
    // close after it.
    Outcome respond(const std::function<bool(Response&)>& work);

    const ServerConfig& config_;
    const Catalog& catalog_;
    MessageWriter out_;
    DatabaseSession db_;
    State state_ = State::Start;
    std::uint32_t version_ = kTds74;
    std::string user_;
    SessionVariables vars_;
    bool attentionAnswered_ = false;
    bool formatOnly_ = false;  // SET FMTONLY ON: results without rows

    struct Prepared {
        std::string text;
        std::vector<std::string> names;
        // The text split into statements once, with the SQLite text of each
        // query that reads no session variable (@@ROWCOUNT and the like are
        // read at each run); empty for the others.
        std::vector<Statement> statements;
        std::vector<std::string> sqlite;
        std::size_t bytes = 0;  // what it holds, counted against kMaxPreparedBytes
    };
    Prepared prepare(const std::string& text, const std::string& declaration) const;
    std::map<std::int32_t, Prepared> prepared_;
    std::int32_t nextHandle_ = 1;
    std::size_t preparedBytes_ = 0;
};

} // namespace velmora::tds
