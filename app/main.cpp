#include "app/application.h"
#include "app/mainwindow.h"
#include "core/diagnostics/language.h"
#include "ui/model/style.h"

#include <memory>

// Qt's automatic mnemonics would give every "&" in a server text a keyboard meaning;
// the client's controls never rely on accelerator keys.
extern Q_GUI_EXPORT void qt_set_sequence_auto_mnemonic(bool enable);

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    qt_set_sequence_auto_mnemonic(false);
    app.setHintsShown(false);

    // The start queue loads the texts again and reports a failure; loading them here
    // only keeps the first status text readable instead of a placeholder.
    try {
        ZQSprache_Laden(ZQSprache_SystemSprache());
    } catch (const std::exception&) {
    }
    try {
        Style_Laden(QStringLiteral("STANDARD"));
    } catch (const std::exception&) {
    }

    QStringList arguments = TApplication::arguments();
    arguments.removeFirst();
    auto window = std::make_unique<TMain>(arguments, TMain_DefaultServices());
    window->showMaximized();
    window->activateWindow();
    const int code = TApplication::exec();
    window.reset();
    return code;
}
