#pragma once

#include "ui/widgets/containers.h"
#include "ui/widgets/scrollbox.h"

#include <QHash>
#include <QPointer>
#include <QSet>

// The first widget named name among parent's children, depth first in child order.
QWidget* ZQ_FindChildByName(const QString& name, QWidget* parent);

// A window the server describes: a scroll box over a flow of rows (or, with
// "FIXKOORD", a plain area), with the switches its options set for the navigation bar
// and the main menu. Main thread.
class ZQ_Fenster : public CZQScrollbox {
public:
    ZQ_Fenster(const QString& name, const QString& options, const QString& titel, QWidget* parent = nullptr);
    ~ZQ_Fenster() override;

    // The space kept above and below a window in the main window's client area.
    static constexpr int Rand = 3;

    QString Titel() const { return FTitel; }
    bool Navi_BACK() const { return F_NaviBack; }
    bool Navi_LOGOUT() const { return F_NaviLogout; }
    bool Navi_MENU() const { return F_NaviMenu; }
    bool Navi_SETTINGS() const { return F_NaviSettings; }
    bool FixKoord() const { return FFix_Koord; }
    // The flow of rows; null for a "FIXKOORD" window.
    CZQContentFlow* Flow() const;

    bool WirdGeloescht() const { return FDeleting; }
    void SetWirdGeloescht() { FDeleting = true; }

    // Remembers the scroll position and the control that has the focus; brings them back.
    void Fenster_Save();
    void Fenster_Restore();
    QWidget* LastCtrlFocus() const { return FLastCtrlFocus; }

    // Objects are being added: the window is neither laid out nor painted until
    // EndUpdate, which the window's next showing calls.
    void BeginUpdate();
    void EndUpdate();
    bool InUpdate() const { return FInUpdate; }
    void ZQ_NeedResize() override;

    // The next tab position of a control in this window (from 5 upwards).
    int NextTabOrder() { return FTabOrder++; }

    // Every object the server creates comes through here; its name goes into the index.
    void ZQ_AddChild(QWidget* child) override;
    // The first widget named name in a depth-first walk of the window's children, as a
    // walk would find it, but from the index: objects are changed by name thousands of
    // times in one batch. Names given twice and names the index does not hold are walked.
    QWidget* FindByName(const QString& name) const;

protected:
    void ZQ_PreResize() override;

private:
    QString FTitel;
    bool F_NaviBack = true;
    bool F_NaviLogout = true;
    bool F_NaviMenu = true;
    bool F_NaviSettings = true;
    bool FFix_Koord = false;
    double FLastViewPos = 0;
    bool FDeleting = false;
    QPointer<QWidget> FLastCtrlFocus;
    int FTabOrder = 5;
    bool FInUpdate = false;
    QHash<QString, QPointer<QWidget>> FNames;
    QSet<QString> FNamesTwice;
};

// A fold box over a flow of its own, a whole row wide (or OBJBREITE objects).
class ZQ_GruppeBox : public CZQKlappbox {
public:
    // d: the object description (0 window, 1 type, 2 name, 3 options, 4 caption, 5 state).
    ZQ_GruppeBox(ZQ_Fenster* window, const QStringList& d);
    CZQContentFlow* ContentFlow() const;
    int ObjBreite() const { return FObjBreite; }

protected:
    void ZQ_PreResize() override;

private:
    int FObjBreite = 0;
};

// A fold box over a vertical stack, one object wide (or OBJBREITE objects).
class ZQ_VertGruppeBox : public CZQKlappbox {
public:
    ZQ_VertGruppeBox(ZQ_Fenster* window, const QStringList& d);
    CZQContentVertical* ContentVertical() const;

protected:
    void ZQ_PreResize() override;

private:
    int FObjBreite = 0;
};

// A vertical stack in the space of one object.
class ZQ_VertGruppe : public CZQContentVertical {
public:
    ZQ_VertGruppe(ZQ_Fenster* window, const QStringList& d);
};

// A plain area at a position of the window, with a size; nothing is placed into it.
class ZQ_KoordLayout : public QWidget {
public:
    ZQ_KoordLayout(ZQ_Fenster* window, const QStringList& d);
    ZQ_Fenster* Fenster() const { return FFenster; }

private:
    QPointer<ZQ_Fenster> FFenster;
};

// The item of an object description, or empty when the description is shorter.
QString ZQ_Item(const QStringList& d, int index);
// Sends a fold box's new state to the server: name {02} value {02}.
void ZQ_KlappChanged(CZQKlappbox* box);
