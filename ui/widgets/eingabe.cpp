#include "ui/widgets/eingabe.h"

#include "core/diagnostics/debuglog.h"
#include "ui/model/layout.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kReturnBild = u"IW_ZQ_RETURN_64"_s;
constexpr double kQueryBreite = 32;
constexpr double kScrollbarBreite = 18;
constexpr double kAnzeigeRand = 2;
// The memo's text keeps this distance (pixels) to its edges; the control's padding does
// the rest.
constexpr int kMemoRand = 2;
constexpr int kMemoMaxZeichen = 10000;
constexpr int kEditMaxZeichen = 1000;

// The toolkit's memo; what is pasted or dropped is made fit for the wire and cut to the
// room left (the memo itself knows no maximum length).
class CZQEingabeMemo final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    int MaxZeichen = kMemoMaxZeichen;

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!source || !source->hasText())
            return;
        const int length = document()->characterCount() - 1;
        const int room = MaxZeichen - length + static_cast<int>(textCursor().selectedText().size());
        QMimeData safe;
        safe.setText(ZQEingabe_WireSafe(source->text()).left(std::max(room, 0)));
        QPlainTextEdit::insertFromMimeData(&safe);
    }
};

// The remaining-characters counter. Its input control places it; a new count only
// repaints it, so that typing never lays out the window around the field.
class CZQEingabeAnzeigeTxt final : public CZQText {
public:
    using CZQText::CZQText;
    void ZQ_NeedResize() override { update(); }
};

// The control's frame paints the background, also behind the editor.
void removeBackground(QWidget* editor)
{
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(palette);
    editor->setAutoFillBackground(false);
}

Qt::InputMethodHints keyboardHints(const RZQEingabeFormat& f)
{
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (f.Keyboard) {
    case TZQEingabeKeyboard::Number:
        hints = Qt::ImhDigitsOnly;
        break;
    case TZQEingabeKeyboard::Decimal:
        hints = Qt::ImhFormattedNumbersOnly;
        break;
    case TZQEingabeKeyboard::Alphabet:
        hints = Qt::ImhPreferLatin;
        break;
    case TZQEingabeKeyboard::Default:
        break;
    }
    if (f.Password)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText;
    return hints;
}

} // namespace

RZQEingabeLocale ZQEingabe_SystemLocale()
{
    const QLocale system = QLocale::system();
    RZQEingabeLocale locale;
    if (const QString point = system.decimalPoint(); point.size() == 1)
        locale.dezimal = point.at(0);
    if (const QString group = system.groupSeparator(); group.size() == 1)
        locale.tausend = group.at(0);
    // One character cannot be both: the number engine would read every group as decimals.
    if (locale.tausend == locale.dezimal)
        locale.tausend = locale.dezimal == u',' ? QChar(u'.') : QChar(u',');
    return locale;
}

CZQEingabe::CZQEingabe(QWidget* parent)
    : CZQCtrl_Base(parent), FEdit(new QLineEdit(this)), FMemo(new CZQEingabeMemo(this)),
      FAnzZeichenTxt(new CZQEingabeAnzeigeTxt(this)), FLocale(ZQEingabe_SystemLocale())
{
    ZQ_SetStyleName(u"Eingabe"_s);
    FECFormat = ZQEingabe_Format(QString(), FLocale);
    FAnzZeichenActive = FECFormat.CounterActive;
    // The first application shows the (empty) value in the format's display form.
    FValueChanged = true;

    FEdit->setFrame(false);
    removeBackground(FEdit);
    FMemo->setFrameShape(QFrame::NoFrame);
    FMemo->viewport()->setAutoFillBackground(false);
    removeBackground(FMemo);
    FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab moves on to the next field, as in the single-line edit.
    FMemo->setTabChangesFocus(true);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FMemo->document()->setDocumentMargin(kMemoRand);
    for (QWidget* editor : {static_cast<QWidget*>(FEdit), static_cast<QWidget*>(FMemo)}) {
        editor->hide();
        editor->setFocusPolicy(Qt::NoFocus);
    }

    FAnzZeichenTxt->ZQ_Frame().Hide();
    CZQCtrl_Text_Props& anzeige = FAnzZeichenTxt->ZQ_Text();
    anzeige.SetGroesse(u"0.8"_s);
    anzeige.SetFarbe(u"120 120 120"_s);
    anzeige.SetAusrichtung(u"R"_s);
    anzeige.SetVertAusrichtung(u"T"_s);
    FAnzZeichenTxt->setAttribute(Qt::WA_TransparentForMouseEvents);
    FAnzZeichenTxt->setFocusPolicy(Qt::NoFocus);
    FAnzZeichenTxt->hide();

    ZQ_AddChild(FEdit);
    ZQ_AddChild(FMemo);

    connect(FEdit, &QLineEdit::textChanged, this, [this] { UpdateCounter(); });
    connect(FEdit, &QLineEdit::textEdited, this, [this](const QString& text) { EditTextEdited(text); });
    connect(FMemo, &QPlainTextEdit::textChanged, this, [this] { MemoTextChanged(); });
    connect(this, &QObject::objectNameChanged, this, [this] { RenameParts(); });
}

CZQEingabe::~CZQEingabe()
{
    // The parts outlive this object by a moment (the QWidget base deletes them): they
    // must not call back into it, neither with focus events nor with text changes.
    FEdit->removeEventFilter(this);
    FMemo->removeEventFilter(this);
    FEdit->disconnect(this);
    FMemo->disconnect(this);
    if (FQueryButton)
        FQueryButton->OnButtonClick = nullptr;
}

// --- properties ----------------------------------------------------------------------

void CZQEingabe::SetZQ_Value(const QString& value)
{
    if (!ZQEingabe_EqualValues(FECFormat, FValue, value)) {
        FValueChanged = true;
        ZQ_NeedApplyChanges();
    }
    FValue = value;
}

QString CZQEingabe::GetZQ_Value() const
{
    return FValue;
}

void CZQEingabe::SetZQ_Format(const QString& format)
{
    if (format == FECFormat.Format)
        return;
    SelectFormat(format);
}

void CZQEingabe::SelectFormat(const QString& format)
{
    // This desktop build has no native date and time pickers.
    FECFormat = ZQEingabe_Format(format, FLocale, false);
    FAnzZeichenActive = FECFormat.CounterActive;
    if (!FAnzZeichenActive)
        FAnzZeichenTxt->hide();
    FMaxTextHoehe = 0;
    FValueChanged = true;
    UpdateQuery();
    ZQ_NeedApplyChanges();
    ZQ_NeedResize();
}

void CZQEingabe::SetLocale(const RZQEingabeLocale& locale)
{
    FLocale = locale;
    // The number format's bounds and the display depend on the separators.
    SelectFormat(FECFormat.Format);
}

void CZQEingabe::SetZQ_Prompt(const QString& prompt)
{
    FPrompt = prompt;
    ZQ_NeedApplyChanges();
}

void CZQEingabe::SetZQ_TextFarbe(const QString& colour)
{
    FTextFarbe = colour;
    ZQ_NeedApplyChanges();
}

void CZQEingabe::SetMaxZeilen(int lines)
{
    lines = std::max(lines, 1);
    if (lines == FMaxZeilen)
        return;
    FMaxZeilen = lines;
    FMaxTextHoehe = 0;
    ZQ_NeedResize();
}

void CZQEingabe::SetAnzahlMaxZeichen(int count)
{
    FAnzahlMaxZeichen = std::max(count, 0);
    ZQ_NeedApplyChanges();
}

void CZQEingabe::SetMehrzeiligAlwaysMax(bool on)
{
    if (on == FMehrzeiligAlwaysMax)
        return;
    FMehrzeiligAlwaysMax = on;
    ZQ_NeedResize();
}

void CZQEingabe::ZQ_Query_Set(const QString& bild)
{
    FQueryBild = bild;
    UpdateQuery();
}

void CZQEingabe::UpdateQuery()
{
    QString bild = FQueryBild;
    if (FECFormat.ReturnQuery)
        bild = kReturnBild;
    else if (FECFormat.NoQuery)
        bild.clear();
    const bool active = !bild.isEmpty();
    bool changed = active != FQueryActive;
    if (active && !FQueryButton) {
        FQueryButton = new CZQButton(this);
        FQueryButton->setFocusPolicy(Qt::NoFocus);
        // A click would give the button the focus it cannot take: it stays in the editor.
        FQueryButton->setFocusProxy(FInputObj);
        FQueryButton->ZQ_Frame().Hide();
        FQueryButton->SetNurBildAnzeige(true);
        FQueryButton->ZQ_Text().SetZeilenBegrenzung(1);
        FQueryButton->ZQ_Text().RK_Export = false;
        FQueryButton->hide();
        FQueryButton->OnButtonClick = [this](CZQButton*) { QueryClicked(); };
        RenameParts();
    }
    if (active) {
        const QString value = u"{"_s + bild + u"}"_s;
        if (FQueryButton->GetZQ_Value() != value) {
            FQueryButton->SetZQ_Value(value);
            changed = true;
        }
    }
    FQueryActive = active;
    if (FQueryButton && !active)
        FQueryButton->hide();
    else if (FQueryButton && focused())
        ShowParts();
    if (changed)
        ZQ_NeedResize();
}

QString CZQEingabe::DisplayText() const
{
    if (FInputObj && FInputObj == FMemo) {
        QString text = FMemo->toPlainText();
        text.replace(QChar::LineSeparator, u'\n');
        // Multi-line text has CR LF in display form; HTML is the editor's text as it is.
        if (FECFormat.FormatType == TZQEingabeFormatType::teef_mehrzeilig)
            text.replace(u"\n"_s, u"\r\n"_s);
        return text;
    }
    return FEdit->text();
}

// --- applying ------------------------------------------------------------------------

bool CZQEingabe::UsesMemo() const
{
    // Until there is a browser pane, HTML is edited as plain text in the memo.
    return FECFormat.FormatType == TZQEingabeFormatType::teef_mehrzeilig ||
           FECFormat.FormatType == TZQEingabeFormatType::teef_html;
}

bool CZQEingabe::IsTabStop() const
{
    // Owners make the control a tab stop with its focus policy, as with every control of
    // the kit; the editor in use carries it.
    return (focusPolicy() & Qt::TabFocus) != 0;
}

void CZQEingabe::RenameParts()
{
    const QString name = objectName();
    FEdit->setObjectName(name + u"_Edit"_s);
    FMemo->setObjectName(name + u"_Memo"_s);
    FAnzZeichenTxt->setObjectName(name + u"_AnzZeichen"_s);
    if (FQueryButton)
        FQueryButton->setObjectName(name + u"_Query"_s);
}

void CZQEingabe::ZQ_AddChild(QWidget* child)
{
    CZQCtrl_Base::ZQ_AddChild(child);
    RenameParts();
}

void CZQEingabe::ZQ_ApplyChanges()
{
    RenameParts();
    SelectInputObj();
    CZQCtrl_Base::ZQ_ApplyChanges();
    // The colour depends on the style row, which the base has just chosen.
    ApplyEditorLook();
}

void CZQEingabe::SelectInputObj()
{
    QWidget* wanted = UsesMemo() ? static_cast<QWidget*>(FMemo) : static_cast<QWidget*>(FEdit);
    if (FInputObj != wanted) {
        QWidget* old = FInputObj;
        const bool hadFocus = old && old->hasFocus();
        FSwitching = true;
        FInputObj = wanted;
        setFocusProxy(wanted);
        if (FQueryButton)
            FQueryButton->setFocusProxy(wanted);
        wanted->show();
        if (hadFocus)
            wanted->setFocus(Qt::OtherFocusReason);
        if (old) {
            old->hide();
            old->setFocusPolicy(Qt::NoFocus);
        }
        FSwitching = false;
        FValueChanged = true;
        FMaxTextHoehe = 0;
        ZQ_NeedResize();
    }
    wanted->setFocusPolicy(IsTabStop() ? Qt::StrongFocus : Qt::ClickFocus);

    if (FECFormat.MaxLength > 0)
        FInputMaxLength = FECFormat.MaxLength;
    else if (FAnzahlMaxZeichen > 0)
        FInputMaxLength = FAnzahlMaxZeichen;
    else
        FInputMaxLength = UsesMemo() ? kMemoMaxZeichen : kEditMaxZeichen;
    static_cast<CZQEingabeMemo*>(FMemo)->MaxZeichen = FInputMaxLength;
    // Applied on every focus change: setting an unchanged length again would drop the
    // selection the focus just made.
    if (FEdit->maxLength() != FInputMaxLength)
        FEdit->setMaxLength(FInputMaxLength);

    FEdit->setReadOnly(false);
    if (const auto echo = FECFormat.Password ? QLineEdit::Password : QLineEdit::Normal; FEdit->echoMode() != echo)
        FEdit->setEchoMode(echo);
    FEdit->setAlignment((FECFormat.AlignTrailing ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
    FEdit->setInputMethodHints(keyboardHints(FECFormat));
    FEdit->setPlaceholderText(FPrompt);
    FMemo->setPlaceholderText(FPrompt);
}

void CZQEingabe::ApplyEditorLook()
{
    QString colour = ZQ_StyleGet(u"Text_Farbe"_s, QString(), false);
    const QString row = FZQBase.Style.StyleZusatz;
    if (!FTextFarbe.isEmpty() && (row == u".."_s || row.isEmpty()))
        colour = FTextFarbe;
    const QColor text =
        colour.isEmpty() || colour == u"NONE"_s ? QApplication::palette().color(QPalette::Text) : ZQStyle_Farbe(colour);
    for (QWidget* editor : {static_cast<QWidget*>(FEdit), static_cast<QWidget*>(FMemo)}) {
        if (editor->palette().color(QPalette::Text) == text)
            continue;
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Text, text);
        editor->setPalette(palette);
    }

    // The editors are no controls of the kit: zoomed content scales their font here.
    const double scale = ZQ_Scale();
    if (scale != FFontScale) {
        QFont font;
        if (scale != 1) {
            font = QApplication::font();
            if (font.pointSizeF() > 0)
                font.setPointSizeF(font.pointSizeF() * scale);
            else
                font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * scale)));
        }
        FEdit->setFont(font);
        FMemo->setFont(font);
        FFontScale = scale;
        FEditZeilenHoehe = 0;
        FMemoZeilenHoehe = 0;
        FMaxTextHoehe = 0;
        ZQ_NeedResize();
    }
}

void CZQEingabe::ZQ_ValueApplyChanges()
{
    if (!FValueChanged || !FInputObj)
        return;
    FValueChanged = false;
    const QString display = ZQEingabe_WireToDisplay(FECFormat, FValue, FLocale);
    ShowText(ZQEingabe_FormatDisplay(FECFormat, display, FLocale), true);
}

void CZQEingabe::ShowText(const QString& display, bool caretAtStart)
{
    FShowingText = true;
    if (FInputObj == FMemo) {
        FMemo->setPlainText(display);
        FMemo->moveCursor(caretAtStart ? QTextCursor::Start : QTextCursor::End);
    } else {
        const int caret = FEdit->cursorPosition();
        FEdit->setText(display);
        FEdit->setCursorPosition(caretAtStart ? 0 : std::min(caret, static_cast<int>(display.size())));
    }
    FShowingText = false;
    UpdateCounter();
}

int CZQEingabe::TextLength() const
{
    if (FInputObj && FInputObj == FMemo)
        return FMemo->document()->characterCount() - 1;
    return static_cast<int>(FEdit->text().size());
}

void CZQEingabe::UpdateCounter()
{
    if (!FAnzZeichenActive)
        return;
    FAnzZeichenTxt->ZQ_Text().SetText(QString::number(std::max(0, FInputMaxLength - TextLength())));
}

// --- layout --------------------------------------------------------------------------

double CZQEingabe::EditZeilenHoehe()
{
    if (FEditZeilenHoehe == 0)
        FEditZeilenHoehe = std::ceil(FEdit->sizeHint().height() / ZQ_Scale());
    return FEditZeilenHoehe;
}

double CZQEingabe::MemoZeilenHoehe()
{
    if (FMemoZeilenHoehe == 0) {
        const QFontMetricsF metrics(FMemo->font());
        FMemoZeilenHoehe = std::ceil(std::max(metrics.height(), metrics.lineSpacing()) / ZQ_Scale()) + 1;
    }
    return FMemoZeilenHoehe;
}

double CZQEingabe::MemoTextHoehe(double breite)
{
    const double zeile = MemoZeilenHoehe();
    // Lines beyond the limit only tell that the memo scrolls: counting stops there, so
    // that a long text costs no more per keystroke than a short one.
    const int limit = FMaxZeilen + 1;
    const double available = std::max(1.0, breite * ZQ_Scale() - 2 * kMemoRand);
    // A space at both ends: the field grows a moment before the memo would scroll.
    QString text = FMemo->toPlainText();
    text.replace(QChar::LineSeparator, u'\n');
    text = u" "_s + text + u" "_s;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    for (const QStringView paragraph : QStringView(text).tokenize(u'\n')) {
        if (paragraph.isEmpty()) {
            ++lines;
        } else {
            QTextLayout layout(paragraph.toString(), FMemo->font());
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid() && lines < limit; line = layout.createLine()) {
                line.setLineWidth(available);
                ++lines;
            }
            layout.endLayout();
        }
        if (lines >= limit)
            break;
    }
    return std::max(lines, 1) * zeile;
}

double CZQEingabe::MemoFeldHoehe(double textHoehe) const
{
    double hoehe = textHoehe;
    if (FMehrzeiligAlwaysMax)
        hoehe = std::max(hoehe, FMaxTextHoehe);
    return std::min(hoehe, FMaxTextHoehe);
}

void CZQEingabe::MemoTextChanged()
{
    UpdateCounter();
    if (FInputObj != FMemo || FTextBreite <= 0 || FMaxTextHoehe <= 0)
        return;
    const double hoehe = MemoTextHoehe(FTextBreite);
    if (hoehe == FLastTextHoehe)
        return;
    // Only a new field height or the scroll bar coming or going moves anything.
    const bool relayout = MemoFeldHoehe(hoehe) != MemoFeldHoehe(FLastTextHoehe) ||
                          (hoehe > FMaxTextHoehe) != (FLastTextHoehe > FMaxTextHoehe);
    FLastTextHoehe = hoehe;
    if (!relayout)
        return;
    // A value shown while the control is applied or laid out joins that layout.
    if (HasState(TZQBaseState::tzqbs_Resizing) || HasState(TZQBaseState::tzqbs_ApplyChanges))
        ZQ_NeedResize();
    else
        ZQ_ResizeNow(false);
}

double CZQEingabe::ZQ_DoResize()
{
    const double scale = ZQ_Scale();
    const QMarginsF m = ZQ_Padding();
    const double inner = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    const bool query = FQueryActive && FQueryButton;
    double anzeigeRechts = kAnzeigeRand;
    double breite = inner;
    if (query) {
        breite = std::max(1.0, inner - kQueryBreite);
        anzeigeRechts += kQueryBreite;
    }
    FTextBreite = breite;

    double hoehe = 0;
    if (FInputObj == FMemo) {
        if (FMaxTextHoehe == 0)
            FMaxTextHoehe = FMaxZeilen * MemoZeilenHoehe();
        FLastTextHoehe = MemoTextHoehe(breite);
        const bool scrollt = FLastTextHoehe > FMaxTextHoehe;
        if (scrollt)
            anzeigeRechts += kScrollbarBreite;
        FMemo->setVerticalScrollBarPolicy(scrollt ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        hoehe = MemoFeldHoehe(FLastTextHoehe) + 2.0 * kMemoRand / scale;
    } else {
        if (FMaxTextHoehe == 0)
            FMaxTextHoehe = EditZeilenHoehe();
        hoehe = FMaxTextHoehe;
    }
    if (FInputObj)
        ZQ_PlaceInLayoutUnits(FInputObj, scale, m.left(), m.top(), breite, hoehe);
    if (query) {
        FQueryButton->ZQ_Resize(kQueryBreite, -1);
        FQueryButton->ZQ_Move(m.left() + breite, m.top());
        FQueryButton->ZQ_SetSize(kQueryBreite, hoehe);
    }
    const double anzeigeBreite = std::max(1.0, inner - anzeigeRechts);
    FAnzZeichenTxt->ZQ_Resize(anzeigeBreite, -1);
    FAnzZeichenTxt->ZQ_Move(m.left(), m.top());
    FAnzZeichenTxt->ZQ_SetSize(anzeigeBreite, hoehe);
    return m.top() + hoehe + m.bottom();
}

// --- focus ---------------------------------------------------------------------------

void CZQEingabe::ShowParts()
{
    if (FQueryActive && FQueryButton) {
        FQueryButton->show();
        FQueryButton->raise();
    }
    if (FAnzZeichenActive) {
        UpdateCounter();
        FAnzZeichenTxt->show();
        FAnzZeichenTxt->raise();
    }
}

void CZQEingabe::ZQ_DoFocus()
{
    // A value set just before (the server shows a window and focuses a field at once)
    // must be in the editor before its text is selected.
    if (!FInputObj || HasState(TZQBaseState::tzqbs_NeedApplyChanges))
        ZQ_ApplyChanges();
    ShowParts();
    if (FInputObj == FEdit) {
        const int length = static_cast<int>(FEdit->text().size());
        if (!FEdit->isReadOnly() && !(length > 0 && FEdit->selectionLength() == length))
            FEdit->setSelection(length, -length);
    } else if (!FMemo->isReadOnly()) {
        FMemo->moveCursor(QTextCursor::End);
    }
    EU_Ctrl_Focus(u"|CZQEingabe.ZQ_DoFocus"_s, FInputObj);
    UpdateHints();
}

int CZQEingabe::GetScrollBounds() const
{
    constexpr int everyBound = ZQAtTop | ZQAtLeft | ZQAtBottom | ZQAtRight;
    if (!UsesMemo())
        return everyBound;
    if (focused())
        return 0;
    return ZQ_VerticalScrollBounds(FMemo->verticalScrollBar());
}

void CZQEingabe::ZQ_ScrollByWheel(QWheelEvent* event)
{
    if (UsesMemo())
        QApplication::sendEvent(FMemo->verticalScrollBar(), event);
}

void CZQEingabe::ZQ_DoExit(QObject* sender)
{
    if (FQueryButton)
        FQueryButton->hide();
    FAnzZeichenTxt->hide();
    ZQ_SendValueChanged(sender, u"EXIT"_s);
}

void CZQEingabe::FocusBack()
{
    // Later, not inside the focus change that may be under way; a focus that the control
    // the user went to still waits for gives way.
    QTimer::singleShot(0, this, [this] {
        EU_Ctrl_FocusCancel();
        EU_Ctrl_Focus(u"|CZQEingabe.ZQ_SendValueChanged"_s, this);
    });
}

// --- commit --------------------------------------------------------------------------

bool CZQEingabe::SameDisplay(const QString& display, const QString& wire) const
{
    QString shown = ZQEingabe_FormatDisplay(FECFormat, ZQEingabe_WireToDisplay(FECFormat, wire, FLocale), FLocale);
    QString other = display;
    if (UsesMemo()) {
        // The memo knows only bare line feeds.
        shown.replace(u"\r\n"_s, u"\n"_s);
        other.replace(u"\r\n"_s, u"\n"_s);
    }
    return shown == other;
}

void CZQEingabe::ZQ_SendValueChanged(QObject* sender, const QString& event)
{
    const bool forced = std::exchange(FSendForce, false);
    FSendOk = true;
    if (!FInputObj)
        ZQ_ApplyChanges();
    // A value set but not shown yet wins over what the editor still holds.
    if (FValueChanged)
        ZQ_ValueApplyChanges();

    const QString typed = DisplayText();
    const RZQEingabeCommit commit = ZQEingabe_Commit(FECFormat, typed, FLocale);
    if (commit.display != typed)
        ShowText(commit.display, false);
    if (!commit.ok) {
        // The user sees the correction before it can be reported.
        FSendOk = false;
        ZQDebug_Write(u"CTRL"_s, u"CZQEingabe.ZQ_SendValueChanged"_s,
                      objectName() + u" korrigiert: "_s + typed + u" -> "_s + commit.display);
        FocusBack();
        return;
    }
    if (ZQEingabe_EqualValues(FECFormat, FValue, commit.wire)) {
        // The same value in the spelling of the commit ("1234.5" becomes "1,234.50").
        FValue = commit.wire;
    } else if (!SameDisplay(commit.display, FValue)) {
        FValueChanged = true;
        FValue = commit.wire;
    }
    // Else the user left the value's own display untouched: the value stays as it came,
    // also where its display does not lead back to it (a line marker shown as "|" in a
    // single line, the date "99999999", a mask value without its literals).
    if (!FValueChanged && !forced)
        return;
    FValueChanged = false;
    ZQDebug_Write(u"CTRL"_s, u"CZQEingabe.ZQ_SendValueChanged"_s,
                  objectName() + u" "_s + event + (sender ? u" <- "_s + sender->objectName() : QString()));
    if (OnValueChanged)
        OnValueChanged(this, event);
}

void CZQEingabe::ReportEnter(QObject* sender)
{
    const QPointer<CZQEingabe> self(this);
    FSendForce = true;
    ZQ_SendValueChanged(sender, u"ENTER"_s);
    if (!self || !FSendOk || FNoEnterTabOut || !IsTabStop())
        return;
    ZQ_Focus_Next(true);
}

void CZQEingabe::QueryClicked()
{
    if (UsesMemo()) {
        // The return picture confirms the text, as Ctrl+Enter does.
        ReportEnter(FQueryButton);
        return;
    }
    const QPointer<CZQEingabe> self(this);
    ZQ_SendValueChanged(FQueryButton, u"EXIT"_s);
    // The query goes out even when the text had to be corrected: the server answers
    // the question with the value it holds.
    if (!self)
        return;
    if (OnQueryClicked)
        OnQueryClicked(this);
}
