#pragma once

#include "ui/model/eingabeformat.h"
#include "ui/widgets/button.h"

#include <QPointer>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;

// The input control: edits a value in one of its formats (free text, multi-line,
// masked, password, number, date, time in hours or minutes; HTML is edited as plain
// multi-line text for now). The value is kept in wire form; the user sees and types the
// display form, checked by the mask or number engine while typing. A committed value is
// reported with "ENTER" or "EXIT". Main thread.
class CZQEingabe : public CZQCtrl_Base, public IZQCtrl_Value, public IZQCtrl_ScrollBounds {
public:
    explicit CZQEingabe(QWidget* parent = nullptr);
    ~CZQEingabe() override;

    // The value in wire form. Setting shows it at the next application of changes
    // (display form, formatted, caret at the start) unless it equals the current value.
    void SetZQ_Value(const QString& value) override;
    QString GetZQ_Value() const override;

    void SetZQ_Format(const QString& format);
    QString ZQ_Format() const { return FECFormat.Format; }
    const RZQEingabeFormat& Format() const { return FECFormat; }
    void SetZQ_Prompt(const QString& prompt);
    void SetZQ_TextFarbe(const QString& colour);
    void SetMaxZeilen(int lines);
    int MaxZeilen() const { return FMaxZeilen; }
    void SetAnzahlMaxZeichen(int count);
    void SetNoEnterTabOut(bool on) { FNoEnterTabOut = on; }
    void SetMehrzeiligAlwaysMax(bool on);
    // The query button's picture; empty removes the button (multi-line: always the
    // return picture).
    void ZQ_Query_Set(const QString& bild);

    // Commits what the user typed and reports it (virtual for the boxes that use it).
    virtual void ZQ_SendValueChanged(QObject* sender, const QString& event);
    // The last commit succeeded.
    bool SendOk() const { return FSendOk; }

    // A committed value: (this, "ENTER" or "EXIT").
    std::function<void(CZQEingabe*, const QString& event)> OnValueChanged;
    std::function<void(CZQEingabe*)> OnQueryClicked;

    // The inner editor in use (the line edit or the memo), the query button and the
    // remaining-characters counter, for the boxes and for tests.
    QWidget* InputObj() const { return FInputObj; }
    QLineEdit* Edit() const { return FEdit; }
    QPlainTextEdit* Memo() const { return FMemo; }
    CZQButton* QueryButton() const { return FQueryButton; }
    CZQText* Counter() const { return FAnzZeichenTxt; }
    // What the user sees in the editor now.
    QString DisplayText() const;

    void ZQ_ApplyChanges() override;
    void ZQ_AddChild(QWidget* child) override;
    // The memo's own scrolling: while the field has the focus it holds the wheel; else
    // the window scrolls on once the memo's text is at its top or bottom. A single line
    // never scrolls.
    int GetScrollBounds() const override;
    void ZQ_ScrollByWheel(QWheelEvent* event) override;

protected:
    double ZQ_DoResize() override;
    void ZQ_DoFocus() override;
    void ZQ_DoExit(QObject* sender) override;
    void ZQ_ValueApplyChanges() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> FInputObj;
    QLineEdit* FEdit = nullptr;
    QPlainTextEdit* FMemo = nullptr;
    CZQButton* FQueryButton = nullptr;
    bool FQueryActive = false;
    CZQText* FAnzZeichenTxt = nullptr;
    bool FAnzZeichenActive = true;
    bool FSendForce = false;
    bool FSendOk = true;
    QString FMerkOrigTooltip_Text;
    QString FMerkOrigTooltip_Hinweis;
    double FMaxTextHoehe = 0;
    double FLastTextHoehe = 0;
    int FMaxZeilen = 5;
    int FInputMaxLength = 0;
    int FAnzahlMaxZeichen = 0;
    bool FMehrzeiligAlwaysMax = false;
    QString FPrompt;
    QString FTextFarbe;
    bool FNoEnterTabOut = false;
    bool FValueChanged = false;
    QString FValue;
    RZQEingabeFormat FECFormat;

    // Tests reach the locale and the process-wide hint state through this.
    friend struct ZQEingabe_TestAccess;

    void SetLocale(const RZQEingabeLocale& locale);
    void SelectFormat(const QString& format);
    bool UsesMemo() const;
    bool IsTabStop() const;
    void RenameParts();
    void SelectInputObj();
    void ApplyEditorLook();
    void ShowParts();
    void ShowText(const QString& display, bool caretAtStart);
    int TextLength() const;
    void UpdateCounter();
    void UpdateQuery();
    void UpdateHints();
    void QueryClicked();
    void ReportEnter(QObject* sender);
    void FocusBack();
    bool SameDisplay(const QString& display, const QString& wire) const;
    void MemoTextChanged();
    void EditTextEdited(const QString& text);
    double EditZeilenHoehe();
    double MemoZeilenHoehe();
    double MemoTextHoehe(double breite);
    double MemoFeldHoehe(double textHoehe) const;
    bool EditKeyPress(QKeyEvent* event);
    bool MemoKeyPress(QKeyEvent* event);
    bool KeyRelease(QObject* watched, QKeyEvent* event);
    RZQEditState EditState() const;
    void EngineKey(TZQEditKey key, QChar typed = {});
    void PasteIntoFormat();
    void SetEditState(const RZQEditState& before, const RZQEditState& after);

    // The separators the display uses: the system's.
    RZQEingabeLocale FLocale;
    // The query picture the owner asked for (the format may force another or none).
    QString FQueryBild;
    double FEditZeilenHoehe = 0;
    double FMemoZeilenHoehe = 0;
    double FTextBreite = 0;
    double FFontScale = 1;
    bool FEnterDown = false;
    bool FStrgEnterDown = false;
    bool FPopupOut = false;
    bool FSwitching = false;
    bool FShowingText = false;
    // No Ctrl+Enter used in this process yet: multi-line fields teach it in their hint.
    static inline bool FStrgEnterBenutzt = false;
};

// The locale separators the display uses (the system's).
RZQEingabeLocale ZQEingabe_SystemLocale();
