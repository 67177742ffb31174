#pragma once
// The statements the client sends to its three databases, with parameter
// values that find rows in the generated sample: "?" marks a parameter.

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <vector>

namespace velmora::test {

class SampleServer;

struct ClientStatement {
    QString db;
    QString sql;
    std::vector<QVariant> params;  // int, QString or QDateTime
};

std::vector<ClientStatement> clientStatements(const SampleServer& server);

// Midnight `daysAgo` days before today.
QDateTime midnight(int daysAgo);
// A parameter as SQLite is given it: date-times in the stored form.
QString sqliteText(const QVariant& v);
// The statement with its parameters written in as T-SQL literals.
QString withLiterals(const ClientStatement& s);
QString sampleFile(const SampleServer& server, const QString& db);

} // namespace velmora::test

#include <gtest/gtest.h>
#include <memory>

namespace velmora::test {

// One sample server shared by the tests of a suite (started before the
// first, stopped after the last).
class SharedSampleServer : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static SampleServer* server;
};

} // namespace velmora::test
