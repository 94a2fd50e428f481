#include "app/services.h"

#include "app/mainwindow.h"
#include "core/base/appinfo.h"
#include "core/base/textforms.h"
#include "core/storage/datenbank_sqlcipher.h"
#include "ui/widgets/boxservice.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace {

// Texts of these boxes carry paths and error texts; whatever looks like markup in them
// is shown as it is, never interpreted (no links, no images, no hidden parts).
QMessageBox* newPlainBox(const QString& title, const QString& text)
{
    auto* box = new QMessageBox(TMain::Instance());
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(ZQ_DisplayText(title));
    box->setText(ZQ_DisplayText(text));
    return box;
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
    services.boxes = std::make_shared<CZQBoxService>();
    return services;
}
