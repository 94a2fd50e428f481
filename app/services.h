#pragma once

#include "commands/boxes.h"
#include "commands/deviceinfo.h"
#include "commands/filectrl.h"
#include "commands/sessionclient.h"
#include "core/storage/datenbank.h"

#include <QString>

#include <functional>
#include <memory>

// How the main window obtains the services its start queue brings up. Each service
// fills its factory when it exists; an empty factory means the step only shows its
// progress. Tests put fakes here.
struct TMainServices {
    // Creates the file controller, whose creation runs the start-up maintenance.
    std::function<std::unique_ptr<CFileCtrl>()> createFileCtrl;

    // Collects the device information (throws when no device id can be found).
    std::function<std::unique_ptr<CDeviceInfo>()> createDeviceInfo;

    // Creates the session client with what the window gives it (it connects only at
    // the login).
    std::function<std::unique_ptr<CTCP_vantor_Client>(ZQSessionClientServices)> createSessionClient;

    // Opens (without connecting) the local database with the given name and table.
    std::function<std::unique_ptr<IZQDatenbank>(const QString& name, const QString& table)> createDatenbank;

    // The boxes that ask the user (the session's questions, the end question, the end
    // message); null shows none.
    std::shared_ptr<IZQBoxes> boxes;
};

// The services of the real program.
TMainServices TMain_DefaultServices();
