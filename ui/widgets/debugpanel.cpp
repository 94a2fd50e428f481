/*
 * Builds the debug panel and connects its buttons and category list to the std::function handlers
 * its owner sets. The constructor places a head label, then the memo and the options list in one
 * shared body, then a six-column footer. Anwenden only switches which of these parts show. AddLine
 * appends a line and scrolls to it. SetOption creates or updates a list entry and raises FSetting
 * around its own changes, so that only the user's clicks reach OnOptionChecked.
 */
#include "ui/widgets/debugpanel.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// Shown in the head and again in both outer columns of the footer.
const QString HeadText = u"***** DEBUG ***** DEBUG ***** DEBUG *****"_s;
constexpr int FooterHeight = 23;
// The category id is kept apart from the shown text "Kennung: Beschreibung", so SetOption can find
// an entry by the id alone.
constexpr int KennungRole = Qt::UserRole;

QLabel* headLabel(QWidget* parent)
{
    auto* label = new QLabel(HeadText, parent);
    QFont font = label->font();
    font.setPointSize(8);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* footerButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::NoFocus);
    // Ignored size policy: the footer's columns share the width by stretch, not by the length of
    // the button texts.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return button;
}
} // namespace

CZQDebugPanel::CZQDebugPanel(QWidget* parent)
    : QWidget(parent), FHead(headLabel(this)), FMDebug(new QPlainTextEdit(this)),
      FLBDebug_Options(new QListWidget(this)), FFooter(new QWidget(this)),
      FBDebug_More(footerButton(u"+++"_s, FFooter)), FBDebug_Options(footerButton(u"Optionen"_s, FFooter)),
      FBDebug_Reset(footerButton(u"Reset"_s, FFooter)), FBDebug_Less(footerButton(u"---"_s, FFooter))
{
    setObjectName(u"LDebug"_s);
    setAutoFillBackground(true);
    FMDebug->setObjectName(u"MDebug"_s);
    FMDebug->setReadOnly(true);
    // Not a tab stop, but a click lets the user select and copy a line.
    FMDebug->setFocusPolicy(Qt::ClickFocus);
    FMDebug->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FMDebug->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QFont mono(u"Courier New"_s, 11);
    mono.setStyleHint(QFont::Monospace);
    FMDebug->setFont(mono);
    FLBDebug_Options->setObjectName(u"LBDebug_Options"_s);
    FLBDebug_Options->hide();

    FBDebug_More->setObjectName(u"BDebug_More"_s);
    FBDebug_Options->setObjectName(u"BDebug_Options"_s);
    FBDebug_Reset->setObjectName(u"BDebug_Reset"_s);
    FBDebug_Less->setObjectName(u"BDebug_Less"_s);
    FFooter->setFixedHeight(FooterHeight);
    auto* footer = new QGridLayout(FFooter);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(0);
    // Six columns, each with stretch 1, so each gets a sixth of the width; the two outer labels
    // flank the four buttons.
    QWidget* const columns[] = {headLabel(FFooter), FBDebug_More, FBDebug_Options,
                                FBDebug_Reset,      FBDebug_Less, headLabel(FFooter)};
    for (int i = 0; i < 6; ++i) {
        footer->addWidget(columns[i], 0, i);
        footer->setColumnStretch(i, 1);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FHead);
    // Memo and list share one place, 10 px in from the sides.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->setSpacing(0);
    body->addWidget(FMDebug);
    body->addWidget(FLBDebug_Options);
    layout->addLayout(body, 1);
    layout->addWidget(FFooter);

    // A handler the owner has not set is an empty std::function; calling it would throw
    // std::bad_function_call, so it is skipped.
    const auto forward = [](const std::function<void()>& handler) {
        if (handler)
            handler();
    };
    // The handler is read at click time, so one assigned after the constructor still gets called.
    connect(FBDebug_More, &QPushButton::clicked, this, [this, forward] { forward(OnMore); });
    connect(FBDebug_Less, &QPushButton::clicked, this, [this, forward] { forward(OnLess); });
    connect(FBDebug_Options, &QPushButton::clicked, this, [this, forward] { forward(OnOptions); });
    connect(FBDebug_Reset, &QPushButton::clicked, this, [this, forward] { forward(OnReset); });
    connect(FLBDebug_Options, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // While SetOption changes an entry, FSetting is true and the change is not passed on as a
        // user's choice.
        if (!FSetting && OnOptionChecked)
            OnOptionChecked(item->data(KennungRole).toString(), item->checkState() == Qt::Checked);
    });
}

void CZQDebugPanel::Anwenden(const ZQDebugPanelAnsicht& ansicht)
{
    FMDebug->setVisible(ansicht.Memo);
    FLBDebug_Options->setVisible(ansicht.Liste);
    FBDebug_Options->setVisible(ansicht.Optionen);
    FBDebug_Options->setText(ansicht.OptionenText);
    FBDebug_Reset->setVisible(ansicht.Reset);
    FBDebug_More->setVisible(ansicht.MehrWeniger);
    FBDebug_Less->setVisible(ansicht.MehrWeniger);
    // The scroll happens only when the memo is shown.
    if (ansicht.Memo)
        scrollToEnd();
}

int CZQDebugPanel::KopfFussHoehe() const
{
    // Uses the head's size hint, not its current height, so the value holds before the first
    // layout.
    return FHead->sizeHint().height() + FooterHeight;
}

void CZQDebugPanel::AddLine(const QString& line)
{
    // Past the limit the memo is wiped whole, not trimmed: with a limit of 1000, a call that finds
    // 1001 blocks leaves only the new line.
    if (FMDebug->document()->blockCount() > ZQDebugMemo_MaxZeilen)
        FMDebug->clear();
    FMDebug->appendPlainText(line);
    scrollToEnd();
}

void CZQDebugPanel::ClearMemo()
{
    FMDebug->clear();
}

void CZQDebugPanel::SetOption(const CZQDebug_Option& option)
{
    QListWidgetItem* item = nullptr;
    // Stops at the first entry whose id matches.
    for (int i = 0; i < FLBDebug_Options->count() && !item; ++i)
        if (FLBDebug_Options->item(i)->data(KennungRole).toString() == option.Kennung)
            item = FLBDebug_Options->item(i);
    // Raised before the item is created, since setData, setFlags and setCheckState on a listed
    // item can emit itemChanged.
    FSetting = true;
    if (!item) {
        item = new QListWidgetItem(option.Kennung + u": "_s + option.Beschreibung, FLBDebug_Options);
        item->setData(KennungRole, option.Kennung);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    // An existing entry keeps its first text; only its check mark follows the option.
    item->setCheckState(option.Aktiv ? Qt::Checked : Qt::Unchecked);
    FSetting = false;
}

void CZQDebugPanel::scrollToEnd()
{
    QScrollBar* bar = FMDebug->verticalScrollBar();
    bar->setValue(bar->maximum());
}
