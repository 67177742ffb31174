#pragma once
// A main window over a registry file in a temporary folder, with the login
// dialog beside it as the program entry makes them.

#include "platform/data/DataLayer.h"
#include "platform/registry/Registry.h"
#include "shell/Main.h"
#include "shell/Password.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        velmora::registry::Registry::setFileLocation(dir.filePath(QStringLiteral("config/registry.txt")));
    }

    void TearDown() override
    {
        form.reset();
        FPassword = nullptr;
        FChartView = nullptr;
        FDataView = nullptr;
        FStatus = nullptr;
        FSumChartView = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        velmora::registry::Registry::setFileLocation(QString());
    }

    TMainForm& makeForm()
    {
        form = std::make_unique<TMainForm>();
        FPassword = new TFPassword(form.get());
        // A confirmed login dialog connects; no test here has a server, so
        // a connect must give up quickly whatever address was typed.
        for (auto* c : {form->SensorIDConnection, form->DBConnection, form->RawDBConnection})
            c->setLoginTimeout(1);
        return *form;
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
