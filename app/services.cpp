#include "app/services.h"

#include "app/mainwindow.h"
#include "core/base/appinfo.h"
#include "core/base/textforms.h"
#include "core/diagnostics/language.h"
#include "core/storage/datenbank_sqlcipher.h"
#include "core/tasks/tasks.h"
#include "core/threading/threads.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <future>

using namespace Qt::Literals::StringLiterals;

namespace {

// Plain dialog for the messages the shell itself must show (the end message) until
// the server-styled boxes take over. The dialog is opened without a nested event loop,
// so the blocking hand-off slot stays free while the user reads; the calling task
// waits for the answer and gives up when it is asked to end.
// The answer keys of the predefined button sets; anything else is a plain "OK".
QStringList buttonKeys(QString options)
{
    options.remove(u"SYSTEM,"_s);
    if (const qsizetype tim = options.indexOf(u",TIM="_s); tim >= 0)
        options.truncate(tim);
    static const QHash<QString, QStringList> sets{
        {u"YESNO"_s, {u"YES"_s, u"NO"_s}},
        {u"YESNOCANCEL"_s, {u"YES"_s, u"NO"_s, u"CANCEL"_s}},
        {u"CANCEL"_s, {u"OK"_s, u"CANCEL"_s}},
        {u"RETRYCANCEL"_s, {u"RETRY"_s, u"CANCEL"_s}},
        {u"ABORT"_s, {u"ABORT"_s, u"RETRY"_s, u"IGNORE"_s}},
    };
    return sets.value(options, {u"OK"_s});
}

// Texts of these boxes come from the server or carry paths and error texts; whatever
// looks like markup in them is shown as it is, never interpreted (no links, no
// images, no hidden parts).
QMessageBox* newPlainBox(const QString& title, const QString& text)
{
    auto* box = new QMessageBox(TMain::Instance());
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(ZQ_DisplayText(title));
    box->setText(ZQ_DisplayText(text));
    return box;
}

QString plainMessageBox(const QString& title, const QString& text, const QString& options, const QString& picture,
                        int defaultButton)
{
    QString released = u"!RELEASE!"_s;
    if (ZQTask_IsMainThread())
        return released;
    auto answer = std::make_shared<std::promise<QString>>();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::future<QString> result = answer->get_future();
    auto give = [answer, answered](const QString& value) {
        if (!answered->exchange(true))
            answer->set_value(value);
    };
    const QStringList keys = buttonKeys(options);
    ZQTask_QueueToMain(
        u"TMain.MessageBox"_s,
        [title, text, picture, give, keys, defaultButton] {
            QMessageBox* box = newPlainBox(title, text);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setIcon(picture == u"I"_s ? QMessageBox::Information : QMessageBox::NoIcon);
            QHash<QAbstractButton*, QString> answers;
            for (qsizetype i = 0; i < keys.size(); ++i) {
                // "ABORT" has no text of its own; it reads as cancelling.
                const QString caption = ZQSprache_GetText(keys.at(i) == u"ABORT"_s ? u"CANCEL"_s : keys.at(i));
                QPushButton* button =
                    box->addButton(ZQ_DisplayText(caption.isEmpty() ? keys.at(i) : caption), QMessageBox::ActionRole);
                if (i + 1 == defaultButton)
                    box->setDefaultButton(button);
                answers.insert(button, keys.at(i));
            }
            // Closed without a button (Escape, window close) counts as cancelling.
            QObject::connect(box, &QMessageBox::finished, box,
                             [give, box, answers] { give(answers.value(box->clickedButton(), u"CANCEL"_s)); });
            QObject::connect(box, &QObject::destroyed, [give] { give(u"!RELEASE!"_s); });
            box->open();
        },
        [give](const QString&) { give(u"!RELEASE!"_s); }, false);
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
        // Guarded: the window that owns the box may go while the box waits.
        const QPointer<QMessageBox> box = newPlainBox(appinfo::AppName, text);
        box->setIcon(QMessageBox::Information);
        box->exec();
        delete box.data();
    };
    ui.startProgram = [](const QString& program) { return QProcess::startDetached(program, {}); };
    // TODO(notifications): the notification service takes the notifications away here.
    return ui;
}

} // namespace

TMainServices TMain_DefaultServices()
{
    TMainServices services;
    services.createFileCtrl = [] {
        return std::make_unique<CFileCtrl>(ZQFile_StartInfo(QCoreApplication::arguments()), maintenanceUi());
    };
    services.createDeviceInfo = [] { return std::make_unique<CDeviceInfo>(); };
    services.createSessionClient = [](ZQSessionClientServices s) {
        return std::make_unique<CTCP_vantor_Client>(std::move(s));
    };
    services.createDatenbank = [](const QString& name, const QString& table) -> std::unique_ptr<IZQDatenbank> {
        return std::make_unique<CDatenbank>(name, table);
    };
    services.messageBox = plainMessageBox;
    return services;
}
