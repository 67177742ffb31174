#pragma once
// A main window over a registry file in a temporary folder, with the login
// dialog beside it as the program entry makes them.

#include "platform/data/Connection.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/ChildForm.h"
#include "shell/Main.h"
#include "shell/Password.h"
#include "site/Site.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A child window that counts its close steps.
class CountingChild : public ChildForm {
public:
    CountingChild(int& closes, QMdiArea* area) : ChildForm(area, QStringLiteral("FCounting")), closes_(closes) {}

protected:
    void FormClose() override { ++closes_; }

private:
    int& closes_;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        velmora::registry::Registry::setFileLocation(dir.filePath(QStringLiteral("config/registry.txt")));
    }

    void TearDown() override
    {
        form.reset();  // the windows and the login dialog with it: the globals turn null
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        velmora::registry::Registry::setFileLocation(QString());
    }

    TMainForm& makeForm()
    {
        form = std::make_unique<TMainForm>();
        FPassword = new TFPassword(form.get());
        return *form;
    }

    // For tests without a server: a connect that a confirmed login dialog
    // starts gives up quickly, whatever address was typed.
    void connectsGiveUpQuickly()
    {
        for (auto* c : {form->site->SensorIDConnection, form->site->DBConnection, form->site->RawDBConnection})
            c->setLoginTimeout(1);
    }

    // A registry object with the given key open (created when missing).
    static std::unique_ptr<velmora::registry::Registry> key(const QString& path)
    {
        auto reg = std::make_unique<velmora::registry::Registry>();
        reg->openKey(path, true);
        return reg;
    }

    // Lets closed windows be freed.
    static void processDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
};
