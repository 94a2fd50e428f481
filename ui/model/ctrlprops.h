#pragma once

#include "core/base/textforms.h"
#include "ui/model/style.h"

#include <QColor>
#include <QString>

// The property groups of a control: frame, text, picture and tooltip. A change only
// marks the group; the control applies its changed groups once, when it is painted
// next. Main thread.

// What a group tells its control: it has something new to apply.
class IZQPropsOwner {
public:
    virtual ~IZQPropsOwner() = default;
    virtual void ZQ_NeedApplyChanges() = 0;
    // The inner gap the frame keeps when this one is set on it (-1: not set). A control
    // may put the gap elsewhere: a scroll box gives it to its viewport and keeps none, a
    // fold box shares it out between its header and its content and keeps 0.
    virtual int ZQ_InnerGapKept(int gap) { return gap; }
};

class CZQCtrl_Base_Props {
public:
    // owner may be null (a working copy, or a group before its control exists).
    explicit CZQCtrl_Base_Props(IZQPropsOwner* owner = nullptr) : FBaseCtrl(owner) {}
    virtual ~CZQCtrl_Base_Props() = default;

    // Marking a group that was unchanged tells its control.
    void SetChanged(bool changed);
    bool GetChanged() const { return FChanged; }
    // The style row the group was applied with; another row marks it changed.
    void SetCurrentStyle(const QString& style);
    QString GetCurrentStyle() const { return FCurrentStyle; }

protected:
    IZQPropsOwner* owner() const { return FBaseCtrl; }
    CZQCtrl_Base_Props(const CZQCtrl_Base_Props&) = default;
    CZQCtrl_Base_Props& operator=(const CZQCtrl_Base_Props&) = default;

    // Stores value and marks the group changed when it differs.
    template <typename T> void change(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        SetChanged(true);
    }

private:
    IZQPropsOwner* FBaseCtrl;
    bool FChanged = true;
    QString FCurrentStyle;
};

// The widest border a frame draws.
inline constexpr double MaxRandDicke = 50;

// Takes a frame's border or fill colour instead of the frame (a table keeps them as its
// cells' defaults). It may change the value; true when it took it and the frame stores
// nothing.
class IZQFrameFarbenZiel {
public:
    virtual ~IZQFrameFarbenZiel() = default;
    virtual bool FrameRandFarbe(QString& value) = 0;
    virtual bool FrameFuellFarbe(QString& value) = 0;
};

class CZQCtrl_Frame_Props : public CZQCtrl_Base_Props {
public:
    using CZQCtrl_Base_Props::CZQCtrl_Base_Props;

    QString RandDicke;    // border thickness as decimal text; empty: 1
    QString RandSichtbar; // visible sides: "O" top, "L" left, "U" bottom, "R" right

    void SetRandFarbe(const QString& value);
    QString GetRandFarbe() const { return FRandFarbe; }
    // Inner spacing; every negative value is "not set" (-1).
    void SetRandAbstand(int value);
    int GetRandAbstand() const { return FRandAbstand; }
    // "TRANSP" is stored as "NONE".
    void SetFuellFarbe(const QString& value);
    QString GetFuellFarbe() const { return FFuellFarbe; }
    void SetFuellFarbeVerlauf(const QString& value) { change(FFuellFarbeVerlauf, value); }
    QString GetFuellFarbeVerlauf() const { return FFuellFarbeVerlauf; }
    void SetTransparenz(int value) { change(FTransparenz, value); }
    int GetTransparenz() const { return FTransparenz; }

    // No border, no spacing, no fill (content areas start like this).
    void Hide();
    // Copies all seven values (the owner stays).
    void Assign(const CZQCtrl_Frame_Props& other);
    // Where the colours go from now on; null: into the frame.
    void SetFarbenZiel(IZQFrameFarbenZiel* ziel) { FFarbenZiel = ziel; }

private:
    IZQFrameFarbenZiel* FFarbenZiel = nullptr;
    QString FRandFarbe;
    int FRandAbstand = -1;
    QString FFuellFarbe;
    QString FFuellFarbeVerlauf;
    int FTransparenz = 0;
};

// Whether texts offer their content for export on a right click, for text groups made
// from now on; the server sets it ("ZQCTRL_TextRKAutoExport"). Any thread.
void ZQ_SetTextRKExportDefault(bool on);
bool ZQ_TextRKExportDefault();

class CZQCtrl_Text_Props : public CZQCtrl_Base_Props {
public:
    using CZQCtrl_Base_Props::CZQCtrl_Base_Props;

    // Right-click export of the text; starts as the default of its time.
    bool RK_Export = ZQ_TextRKExportDefault();

    // Stores the display form (ZQ_DisplayText).
    void SetText(const QString& value) { change(FText, ZQ_DisplayText(value)); }
    QString GetText() const { return FText; }
    void SetSchriftart(const QString& value) { change(FSchriftart, value); }
    QString GetSchriftart() const { return FSchriftart; }
    // Factor of the standard size as decimal text; negative: an absolute size.
    void SetGroesse(const QString& value) { change(FGroesse, value); }
    QString GetGroesse() const { return FGroesse; }
    void SetFarbe(const QString& value) { change(FFarbe, value); }
    QString GetFarbe() const { return FFarbe; }
    void SetFett(bool value) { change(FFett, value); }
    bool GetFett() const { return FFett; }
    void SetKursiv(bool value) { change(FKursiv, value); }
    bool GetKursiv() const { return FKursiv; }
    void SetUnterstrichen(bool value) { change(FUnterstrichen, value); }
    bool GetUnterstrichen() const { return FUnterstrichen; }
    // "L", "C", "R".
    void SetAusrichtung(const QString& value) { change(FAusrichtung, value); }
    QString GetAusrichtung() const { return FAusrichtung; }
    // "H" top, "M" middle, "T" bottom.
    void SetVertAusrichtung(const QString& value) { change(FVertAusrichtung, value); }
    QString GetVertAusrichtung() const { return FVertAusrichtung; }
    // Most lines shown; 0 without limit.
    void SetZeilenBegrenzung(int value) { change(FZeilenBegrenzung, value); }
    int GetZeilenBegrenzung() const { return FZeilenBegrenzung; }

    void Assign(const CZQCtrl_Text_Props& other);
    // Letters switch on: "L"/"C"/"R" alignment, "H"/"M"/"T" vertical alignment, "B"
    // bold, "K" italic, "U" underlined. Nothing is switched off.
    void SchnellFormat(const QString& format);

private:
    QString FText;
    QString FSchriftart;
    QString FGroesse;
    QString FFarbe;
    bool FFett = false;
    bool FKursiv = false;
    bool FUnterstrichen = false;
    QString FAusrichtung;
    QString FVertAusrichtung;
    int FZeilenBegrenzung = 0;
};

class CZQCtrl_Bild_Props : public CZQCtrl_Base_Props {
public:
    using CZQCtrl_Base_Props::CZQCtrl_Base_Props;

    void SetBild(const QString& value) { change(FBild, value); }
    QString GetBild() const { return FBild; }
    void SetTransparent(bool value) { change(FTransparent, value); }
    bool GetTransparent() const { return FTransparent; }

private:
    QString FBild;
    bool FTransparent = false;
};

class CZQCtrl_BildAligned_Props : public CZQCtrl_Bild_Props {
public:
    using CZQCtrl_Bild_Props::CZQCtrl_Bild_Props;

    // "R" puts the picture on the right.
    void SetAusrichtung(const QString& value) { change(FAusrichtung, value); }
    QString GetAusrichtung() const { return FAusrichtung; }

private:
    QString FAusrichtung;
};

// The tooltip's texts; no group, nothing to apply.
class CZQCtrl_Tooltip_Props {
public:
    void SetText(const QString& value) { FText = ZQ_DisplayText(value); }
    QString GetText() const { return FText; }
    void SetHinweis(const QString& value) { FHinweis = ZQ_DisplayText(value); }
    QString GetHinweis() const { return FHinweis; }

private:
    QString FText;
    QString FHinweis;
};

// A frame as it is painted: the control's own values merged with its style.
struct TZQFrameLook {
    QColor fill;     // invalid: no fill
    QColor gradient; // invalid: a solid fill
    QColor border;   // invalid: no border
    double borderWidth = 1;
    bool top = false, left = false, bottom = false, right = false;
    int padding = 0;
    double opacity = 1;
};

// Merges the control's own frame values with the style of the control (its class and
// row in state, for its focus and hover). The server's own values win, except that a
// focus or hover row's fill colour replaces the control's own.
TZQFrameLook ZQ_FrameLook(const CZQCtrl_Frame_Props& own, TZQStyleState& state, bool focused, bool hovered);
