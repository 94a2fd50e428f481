#pragma once

#include <QStringList>
#include <QStringView>

#include <span>

class CZQContentFlow;
class CZQContentGrid;
class QObject;
class ZQ_Fenster;

// Where an object description is made: its window, the window's flow of rows (null
// for a window of fixed coordinates) and the element group or grid the flow has open.
struct ZQObjMake {
    ZQ_Fenster* window;
    CZQContentFlow* flow;
    CZQContentGrid* openGrid;
    const QStringList& d;
};

// One object type of a window. make returns what it created or acted on (the control,
// or the container a row or end mark went to); null means nothing resulted.
struct ZQObjTypeRow {
    enum Need : unsigned {
        // Made only in a window whose content is the flow of rows.
        NeedsFlow = 1U << 0U,
        // Made only while the flow has an element group or grid open.
        NeedsOpenGrid = 1U << 1U,
    };
    QStringView name;
    QObject* (*make)(const ZQObjMake& m);
    unsigned needs;

    bool Has(Need need) const { return (needs & need) != 0; }
};

// Builds the objects the server describes, by the type item of the description. Main
// thread.
class CZQObjFactory {
public:
    // Every object type, each name once.
    static std::span<const ZQObjTypeRow> Types();
    // The row of type (exact case), or null.
    static const ZQObjTypeRow* Find(QStringView type);
    // Creates one description (item 0 window, 1 type, 2 name) in window. Throws
    // "Objekt-Typ unbekannt oder Fehler beim Erstellen!" when nothing resulted: an
    // unknown type, an end or row mark without its open container, or a type that
    // needs the flow in a window without one.
    static QObject* Create(ZQ_Fenster* window, const QStringList& d);
};
