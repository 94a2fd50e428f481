#include "app/services.h"

#include "app/mainwindow.h"
#include "core/appinfo.h"
#include "core/datenbank_sqlcipher.h"
#include "core/tasks.h"
#include "core/textforms.h"
#include "core/threads.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <future>

using namespace Qt::Literals::StringLiterals;

namespace {

// Plain dialog for the messages the shell itself must show (the end message) until
// the server-styled boxes take over. The dialog is opened without a nested event loop,
// so the blocking hand-off slot stays free while the user reads; the calling task
// waits for the answer and gives up when it is asked to end.
QString plainMessageBox(const QString& title, const QString& text, const QString&, const QString& picture, int)
{
    const QString released = u"!RELEASE!"_s;
    if (ZQTask_IsMainThread())
        return released;
    auto answer = std::make_shared<std::promise<QString>>();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::future<QString> result = answer->get_future();
    auto give = [answer, answered](const QString& value) {
        if (!answered->exchange(true))
            answer->set_value(value);
    };
    ZQTask_QueueToMain(u"TMain.MessageBox"_s, [title, text, picture, give] {
        auto* box = new QMessageBox(TMain::Instance());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(ZQ_DisplayText(title));
        box->setText(ZQ_DisplayText(text));
        box->setIcon(picture == u"I"_s ? QMessageBox::Information : QMessageBox::NoIcon);
        box->setStandardButtons(QMessageBox::Ok);
        QObject::connect(box, &QMessageBox::finished, box, [give] { give(u"OK"_s); });
        QObject::connect(box, &QObject::destroyed, [give] { give(u"!RELEASE!"_s); });
        box->open();
    }, [give](const QString&) { give(u"!RELEASE!"_s); }, false);
    TZQTask* const task = TZQTask::CurrentTask();
    while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (task && task->GetEndFlag())
            return released;
    }
    return result.get();
}

ZQMaintenanceUi maintenanceUi()
{
    ZQMaintenanceUi ui;
    ui.plainMessage = [](const QString& text) {
        QMessageBox::information(TMain::Instance(), appinfo::AppName, ZQ_DisplayText(text));
    };
    ui.startProgram = [](const QString& program) { return QProcess::startDetached(program, {}); };
    // The notifications are taken away here once the notification service exists.
    return ui;
}

}  // namespace

TMainServices TMain_DefaultServices()
{
    TMainServices services;
    services.createFileCtrl = [] {
        return std::make_unique<CFileCtrl>(ZQFile_StartInfo(QCoreApplication::arguments()), maintenanceUi());
    };
    services.createDeviceInfo = [] { return std::make_unique<CDeviceInfo>(); };
    services.createConnection = [] { return std::make_unique<CTCP_Client>(u"vantor"_s); };
    services.createDatenbank = [](const QString& name, const QString& table) -> std::unique_ptr<IZQDatenbank> {
        return std::make_unique<CDatenbank>(name, table);
    };
    services.messageBox = plainMessageBox;
    return services;
}
