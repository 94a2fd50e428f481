#pragma once

#include "core/diagnostics/knownfolders.h"
#include "tests/support/shellfixture.h"
#include "ui/model/style.h"
#include "ui/widgets/objctrl.h"

#include <QWidget>

#include <memory>

// The object controller over a stand-in main window of 1024 by 700, with the built-in
// style; windows fill the stand-in's client area. Server commands go through call.
class ObjCtrlFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // A test environment shows the reports' own texts instead of the general message.
        ZQMain_SetTestUmgebung(QStringLiteral("TEST"));
        knownfolders::setResourcesFolder(QString());
        ASSERT_TRUE(Style_Laden(QStringLiteral("STANDARD")));
        FHost.resize(1024, 700);
        FHost.show();
        ZQObjCtrlServices services;
        services.host = &FHost;
        services.clientRect = [this] { return QRect(0, 0, FHost.width(), FHost.height()); };
        services.resetKeepAlive = [this] { ++FKeepAliveResets; };
        services.setCaption = [this](const QString& caption) { FCaption = caption; };
        FCtrl = std::make_unique<CZQObjCtrl>(services);
    }
    void TearDown() override
    {
        FCtrl.reset();
        ZQMain_SetTestUmgebung(QString());
        Style_Freigeben();
        ShellFixture::TearDown();
    }

    QString call(const QString& command, const QStringList& data) { return FCtrl->TCPFunctions(command, data); }
    // The first object of that name in any window, as T.
    template <typename T> T* object(const QString& name)
    {
        for (int i = 0; i < FCtrl->Window_Anz(); ++i)
            if (QWidget* found = CZQObjCtrl::GetObjektByName(name, FCtrl->Window(i)))
                return dynamic_cast<T*>(found);
        return nullptr;
    }

    QWidget FHost;
    std::unique_ptr<CZQObjCtrl> FCtrl;
    int FKeepAliveResets = 0;
    QString FCaption;
};
