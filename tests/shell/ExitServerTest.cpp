// Leaving the program while connected, against the sample server.

#include "ShellFixture.h"

#include "platform/data/Connection.h"
#include "support/SampleServer.h"

#include <QAction>
#include <QMdiSubWindow>


TEST_F(ShellTest, ExitWhileConnectedClosesTheThreeConnections)
{
    velmora::test::SampleServer server;
    TMainForm& f = makeForm();
    f.site->ServerAddress = server.serverText();
    f.site->UserID = server.user();
    f.site->LoginPassword = server.password();
    // ConnectServer uses the address, user and password set just above. The asserts confirm both
    // site flags and each of the three connections before exit is tried.
    f.ConnectServer();
    ASSERT_TRUE(f.site->ServerConnected);
    ASSERT_TRUE(f.site->DBReady);
    for (auto* c : {f.site->SensorIDConnection, f.site->DBConnection, f.site->RawDBConnection})
        ASSERT_TRUE(c->connected());

    f.show();
    int closes = 0;
    (new CountingChild(closes, f.mdiArea()))->create();
    f.Chart_ViewExecute();
    f.Data_ViewExecute();
    f.Status_ViewClick();
    const int open = int(f.openChildren().size());
    // The four children are the counting child, a chart view, a data view and a status board.
    ASSERT_EQ(open, 4);

    f.findChild<QAction*>("SpTBX_Close")->trigger();
    EXPECT_FALSE(f.isVisible());
    for (auto* c : {f.site->SensorIDConnection, f.site->DBConnection, f.site->RawDBConnection})
        EXPECT_FALSE(c->connected()) << c->objectName().toStdString();
    // Exit hides the frame and drops the three connections, but the children stay open. They go
    // only when the form is reset and pending deletes are processed, and even then none runs its
    // close step.
    EXPECT_EQ(f.openChildren().size(), open) << "the children are not closed one by one";
    form.reset();
    processDeletes();
    EXPECT_EQ(closes, 0) << "no child ran its close step";
}
