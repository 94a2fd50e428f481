#include "app/services.h"

#include "app/mainwindow.h"
#include "core/tasks.h"
#include "core/textforms.h"

#include <QMessageBox>

using namespace Qt::Literals::StringLiterals;

namespace {

// Plain dialog for messages the shell itself must show (the end message) until the
// server-styled boxes take over. Blocks the calling task, not the main loop.
QString plainMessageBox(const QString& title, const QString& text, const QString&, const QString& picture, int)
{
    QString answer = u"!RELEASE!"_s;
    ZQTask_SyncToMain(u"TMain.MessageBox"_s, [&] {
        QMessageBox box(TMain::Instance());
        box.setWindowTitle(ZQ_DisplayText(title));
        box.setText(ZQ_DisplayText(text));
        box.setIcon(picture == u"I"_s ? QMessageBox::Information : QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        answer = u"OK"_s;
    });
    return answer;
}

}  // namespace

TMainServices TMain_DefaultServices()
{
    TMainServices services;
    services.messageBox = plainMessageBox;
    return services;
}
