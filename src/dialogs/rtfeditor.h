#pragma once

#include "dialogs/rtfeditorcore.h"
#include "dialogs/rtffinddialog.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QStatusBar;
class QTextCharFormat;
class QTextEdit;
class QToolBar;

namespace dorvane {

class RtfRuler;

// The rich text editor: a small word processor window over RtfEditorCore
// (tool bar, ruler, the text, status bar; files, printing, find and
// replace).  Created by the caller of an edit call, shown by it, freed by
// the caller afterwards:
//     TRTFEditor editor(parent);
//     if (editor.EditLines(lines, 2)) ...
class TRTFEditor : public QDialog
{
    Q_OBJECT

public:
    explicit TRTFEditor(QWidget *parent = nullptr);
    ~TRTFEditor() override;

    RtfEditorCore &core() { return *m_core; }
    QTextEdit *editor() const;
    RtfRuler *ruler() const { return m_ruler; }
    RtfFindDialog *findDialog() const { return m_find; }

    // Edits a string list in place (see RtfEditorCore::editLines).
    bool EditLines(QStringList &lines, int mode);
    // Shows the window maximized and modal; true when it closed with OK.
    bool execute();

    // The tool bar's buttons by their names ("BoldButton", ...).
    QAction *action(const QString &name) const;
    // The font size typed so far is applied (as leaving its edit does).
    void applyFontSize();
    // The file the document prints into where no printer is there; empty
    // asks with a file window.
    void setPdfFileName(const QString &path) { m_pdfFileName = path; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

public slots:
    void reject() override;

private:
    class Prompts;
    class TextEdit;

    void buildToolBar();
    QAction *addAction(const char *name, const QString &text, const QString &hint,
                       const QIcon &icon = QIcon(), bool checkable = false);
    void updateToolBar();
    void updateRuler();
    void updateCaption();
    void updatePaste();
    void mergeFormat(const QTextCharFormat &format);
    void setAlignment(Qt::Alignment alignment);

    void okClicked();
    void newClicked();
    void openClicked();
    void loadDroppedFile(const QString &path);
    void printClicked();
    void fontDialogClicked();
    void colourClicked(bool highlight);
    void searchClicked();
    void findNextClicked();
    void replaceClicked();
    void replaceAllClicked();
    void markerDropped(RtfEditorCore::Marker marker, int x);

    std::unique_ptr<Prompts> m_prompts;
    std::unique_ptr<RtfEditorCore> m_core;
    QToolBar *m_toolBar = nullptr;
    QToolBar *m_formatBar = nullptr;
    QToolBar *m_bar = nullptr; // the one buttons are added to while building
    RtfRuler *m_ruler = nullptr;
    TextEdit *m_editor = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_rowColumn = nullptr;
    QLabel *m_modified = nullptr;
    QLabel *m_third = nullptr;
    QComboBox *m_fontName = nullptr;
    QLineEdit *m_fontSize = nullptr;
    QPointer<RtfFindDialog> m_find;
    QString m_pdfFileName;
    // Set while the tool bar is brought in line with the selection: its
    // handlers then do nothing.
    bool m_updating = false;
};

} // namespace dorvane
