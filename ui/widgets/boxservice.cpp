/*
 * Forwards each box request to the matching ZQBox_ function, unpacking the request's fields in the
 * order that function takes them, and returns its string result unchanged; IsOpen passes on the
 * answer of ZQBox_IsOpen.
 */
#include "ui/widgets/boxservice.h"

#include "ui/widgets/auswahlbox.h"
#include "ui/widgets/box.h"
#include "ui/widgets/eingabebox.h"
#include "ui/widgets/messagebox.h"

QString CZQBoxService::Meldung(const ZQMeldungRequest& request)
{
    return ZQBox_Meldung(request.titel, request.text, request.buttons, request.standard, request.bild);
}

QString CZQBoxService::Eingabe(const ZQEingabeRequest& request)
{
    return ZQBox_Eingabe(request.titel, request.text, request.format, request.wert, request.prompt);
}

QString CZQBoxService::Auswahl(const ZQAuswahlRequest& request)
{
    return ZQBox_Auswahl(request.titel, request.liste, request.eintrag, request.suche, request.spezial);
}

bool CZQBoxService::IsOpen() const
{
    return ZQBox_IsOpen();
}
