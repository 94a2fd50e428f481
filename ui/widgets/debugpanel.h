#pragma once

#include "core/diagnostics/shellhooks.h"
#include "ui/model/mainmodel.h"

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

// The debug panel at the top of the main window: a head line, the log memo and, in the
// same place, the list of debug categories; a footer with "+++", "Optionen", "Reset" and
// "---". Support staff watch the log here while a debug mode runs. Its buttons take no
// focus, so the server's windows keep theirs. Main thread.
class CZQDebugPanel : public QWidget {
    Q_OBJECT

public:
    explicit CZQDebugPanel(QWidget* parent);

    // Shows the parts a state asks for (not the panel's own visibility or height).
    void Anwenden(const ZQDebugPanelAnsicht& ansicht);
    // The height of head and footer together.
    int KopfFussHoehe() const;
    // Appends a log line; a line beyond the memo's limit clears it first.
    void AddLine(const QString& line);
    void ClearMemo();
    // Finds the category's entry or adds it, and sets its check mark.
    void SetOption(const CZQDebug_Option& option);

    QPlainTextEdit* Memo() const { return FMDebug; }
    QListWidget* Options() const { return FLBDebug_Options; }
    QPushButton* MoreButton() const { return FBDebug_More; }
    QPushButton* LessButton() const { return FBDebug_Less; }
    QPushButton* OptionsButton() const { return FBDebug_Options; }
    QPushButton* ResetButton() const { return FBDebug_Reset; }

    std::function<void()> OnMore;
    std::function<void()> OnLess;
    std::function<void()> OnOptions;
    std::function<void()> OnReset;
    // The user checked or unchecked a category.
    std::function<void(const QString& kennung, bool aktiv)> OnOptionChecked;

private:
    void scrollToEnd();

    QLabel* FHead;
    QPlainTextEdit* FMDebug;
    QListWidget* FLBDebug_Options;
    QWidget* FFooter;
    QPushButton* FBDebug_More;
    QPushButton* FBDebug_Options;
    QPushButton* FBDebug_Reset;
    QPushButton* FBDebug_Less;
    // While the panel itself sets a check mark, the change is not the user's.
    bool FSetting = false;
};
