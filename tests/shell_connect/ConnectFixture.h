/*
 * Builds on the shell fixture with a sample server that the whole test suite shares: it is created
 * once before the first test and deleted after the last. Each willLogIn or willCancel call queues
 * one handler on the recorder that answers the next showing of the login dialog, so calls must be
 * queued in the order the dialog will be shown. willLogIn fills the three edits and the period and
 * confirms, and willCancel optionally records what the dialog showed before cancelling. boards
 * collects the status windows among the open children, and panel0 and stored read back the status
 * text and stored registry strings.
 */
#pragma once
// A main window and the sample server, with the login dialog answered as a
// user would answer it.

#include "platform/widgets/StatusBar.h"
#include "shell/Password.h"
#include "shell/ShellFixture.h"
#include "shell/Status.h"
#include "support/RecordingPrompts.h"
#include "support/SampleServer.h"

#include <QSpinBox>
#include <QLineEdit>
#include <QMdiSubWindow>

class ConnectTest : public ShellTest {
protected:
    // A single server for the suite spares each test from starting its own.
    static void SetUpTestSuite() { shared = new velmora::test::SampleServer; }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }

    // The next showing of the login dialog is confirmed with these settings.
    static void willLogIn(const QString& address, const QString& user, const QString& password, int period = 0)
    {
        velmora::test::recorder().dialogHandlers.push_back([=](QDialog& d) {
            auto& p = static_cast<TFPassword&>(d);
            p.Server1->setText(address);
            p.ElEdit1->setText(user);
            p.ElEdit2->setText(password);
            p.ElSpinEdit1->setValue(period);
            // Calls the click slot directly rather than clicking the button, then returns whatever
            // result it set.
            p.Button1Click();
            return d.result();
        });
    }
    static void willLogIn(const velmora::test::SampleServer& server, int period = 0)
    {
        // Fills the dialog from the server's own address and account.
        willLogIn(server.serverText(), server.user(), server.password(), period);
    }
    // The next showing is cancelled, after looking at what it showed.
    static void willCancel(QStringList* shown = nullptr)
    {
        velmora::test::recorder().dialogHandlers.push_back([=](QDialog& d) {
            auto& p = static_cast<TFPassword&>(d);
            // When no list is given the showing is cancelled without recording anything.
            if (shown)
                *shown = {p.Server1->text(), p.ElEdit1->text(), p.ElEdit2->text()};
            p.Button3Click();
            return d.result();
        });
    }

    QList<TFStatus*> boards() const
    {
        QList<TFStatus*> out;
        // Open children that are not status windows are skipped by qobject_cast.
        for (QMdiSubWindow* w : form->openChildren())
            if (auto* b = qobject_cast<TFStatus*>(w))
                out << b;
        return out;
    }
    QString panel0() const { return form->AdvOfficeStatusBar1->panelText(0); }
    // The parameter named key hides the fixture's key function, hence this->; that function opens
    // the key with creation allowed, so reading a missing key creates it.
    QString stored(const QString& key, const QString& name) const { return this->key(key)->readString(name); }

    static velmora::test::SampleServer* shared;
};

// An inline static member is defined once for every test file that includes this header.
inline velmora::test::SampleServer* ConnectTest::shared = nullptr;

// The failure text that the connect tests compare with what the recorder caught.
inline const QString kFailure = QString::fromUtf8("시스템 데이터 베이스에 연결 할 수 없습니다.. 연결 설정을 확인 바랍니다.");
inline const QString kEthernet = QStringLiteral("\\VelmoraQRTClient\\EThernet");
inline const QString kClient = QStringLiteral("\\VelmoraQRTClient");
