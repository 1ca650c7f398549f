#pragma once

#include "common/colors.h"

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace dorvane {

class TInputDLG;
struct FormatSettings;
struct DlgControlContext;

// Item kinds, numbered as AddDefaultItem and KindName take them.
enum class DlgItemKind {
    Panel = 0,
    Spin,
    Slider,
    Button,
    Label,
    Radio,
    Check,
    Combo,
    Edit,
    Memo,
    Line,
    ListBox,
    LookupGrid,
    Image
};
inline constexpr int kDlgItemKindCount = 14;

enum class DlgControlEvent { Change, Click, DblClick, Enter, Exit, KeyPress, MouseMove };

// One item of an input dialog: what it is, where it sits on its page and the
// text of its value.  The item makes its control(s) when the dialog runs
// (dlgcontrols.cpp); everything else here works without a window.
class TDLGItem
{
public:
    virtual ~TDLGItem();
    virtual DlgItemKind kind() const = 0;

    TInputDLG *dialog() const { return m_dialog; }

    QString ctrlName() const { return m_ctrlName; }
    // Names are unique in a dialog without regard to case; an empty name
    // (separator lines) is never a duplicate.
    void setCtrlName(const QString &name);

    bool visible() const { return m_visible; }
    // An invisible item leaves the layout; its tab is laid out again.
    void setVisible(bool visible);

    QString hint() const { return m_hint; }
    void setHint(const QString &hint);

    // The item's own font, or the dialog's control font while it uses its
    // parent's font.
    QFont font() const;
    void setFont(const QFont &font);
    bool useParentFont() const { return !m_font.has_value(); }
    void setUseParentFont(bool use);

    int height() const { return m_height; }
    // Moves the items below it in the same tab and column by the difference.
    void setHeight(int height);

    bool enabled = true;
    bool showHint = false;
    int left = 0;
    int top = 0;
    int width = 300;
    // Moves the control without moving the column's next free row.
    int deltaY = 0;
    int tab = 0;
    int col = 0;
    QString caption;
    bool required = false;
    bool boldRequired = true;
    bool transparent = true;

    // The value as text: refreshed from the control on OK and before every
    // control event; kept after the run until the dialog is cleared.
    QString valueText() const { return m_valueText; }
    void setValueText(const QString &text) { m_valueText = text; }
    // The value of an item that hides what is typed is wiped once a caller
    // has read it after the run.
    virtual bool hidesValue() const { return false; }
    QString takeValueText();

    // The empty string when the value passes, else the message the user reads.
    virtual QString validate(const FormatSettings &fs) const;
    // The caption or, when it is empty, the name: what messages call it.
    QString displayName() const;

    // Layout: what the item adds to the column beyond its height.
    virtual int topGap() const { return 0; }
    virtual int bottomGap() const { return 3; }
    // The height the item takes when added, from its given height (below 1
    // it is already the text height) and the text height of its font.
    virtual int placedHeight(int height, int textHeight) const { return height; }

    // Control side, while the dialog runs.
    QWidget *control() const { return m_control; }
    virtual QWidget *createControl(DlgControlContext &context) = 0;
    virtual QString readControl() const { return m_valueText; }
    // Takes the value text (and what else the control changes) from the control.
    virtual void refreshFromControl() { m_valueText = readControl(); }
    virtual void writeControl(const QString &text) {}
    virtual void dropControl();
    // A control event first reaches its item; true means handled, and the
    // dialog's own event is then not fired.  The base items handle nothing.
    virtual bool handleControlEvent(DlgControlEvent event, QWidget *control) { return false; }

protected:
    friend class TInputDLG;
    QString m_valueText;
    QPointer<QWidget> m_control;

private:
    TInputDLG *m_dialog = nullptr;
    QString m_ctrlName;
    QString m_hint;
    std::optional<QFont> m_font;
    bool m_visible = true;
    int m_height = 0;
};

class TPanelItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::Panel; }
    QWidget *createControl(DlgControlContext &context) override;

    TColor color = colors::clBtnFace;
};

class TSpinItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::Spin; }
    int placedHeight(int height, int textHeight) const override;
    QWidget *createControl(DlgControlContext &context) override;
    QString readControl() const override;
    void writeControl(const QString &text) override;

    int min = 0;
    int max = 100;
    int value = 0;
    int spinWidth = 50;
};

class TRXSliderItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::Slider; }
    QWidget *createControl(DlgControlContext &context) override;

    int min = 0;
    int max = 100;
    int value = 0;
};

class TButtonItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::Button; }
    QWidget *createControl(DlgControlContext &context) override;

    // A flat speed button takes no focus; a focusable button is not flat.
    bool flat() const { return m_flat; }
    void setFlat(bool flat) { m_flat = flat; }
    bool tabStop() const { return !m_flat; }
    void setTabStop(bool tabStop) { m_flat = !tabStop; }
    QPixmap glyph;

private:
    bool m_flat = true;
};

class TLabelItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::Label; }
    int placedHeight(int height, int textHeight) const override;
    QWidget *createControl(DlgControlContext &context) override;

    bool wordWrap = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    Qt::Alignment layout = Qt::AlignTop;
    bool singleBorder = false;
    TColor color = colors::clWindowText; // the text colour
};

class TRadioItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::Radio; }
    int bottomGap() const override { return 6; }
    int placedHeight(int height, int textHeight) const override;
    QString validate(const FormatSettings &fs) const override;
    QWidget *createControl(DlgControlContext &context) override;
    QString readControl() const override;
    void writeControl(const QString &text) override;

    int itemIndex = -1;
    QStringList items;
    TColor color = colors::clBtnFace;
    int columns = 1;
};

class TCheckItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::Check; }
    int placedHeight(int height, int textHeight) const override;
    QWidget *createControl(DlgControlContext &context) override;
    QString readControl() const override;
    void writeControl(const QString &text) override;

    bool checked = false;
};

class TComboItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::Combo; }
    int placedHeight(int height, int textHeight) const override;
    QString validate(const FormatSettings &fs) const override;
    QWidget *createControl(DlgControlContext &context) override;
    QString readControl() const override;
    void writeControl(const QString &text) override;
    void dropControl() override;

    QString defaultItem;
    QStringList items;
    int comboWidth = 100;
    // A drop-down list that cannot be typed into.
    bool limitToList = false;

private:
    QPointer<QWidget> m_label;
};

enum TEditDataType { TDString = 0, TDNumeric = 1, TDDate = 2 };

class DlgEdit;

class TEditItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::Edit; }
    int placedHeight(int height, int textHeight) const override;
    QString validate(const FormatSettings &fs) const override;
    bool hidesValue() const override { return !passwordChar.isNull(); }
    QWidget *createControl(DlgControlContext &context) override;
    QString readControl() const override;
    void writeControl(const QString &text) override;
    void dropControl() override;

    // The hint built from the limits (" Min:=1.000 Max:=9.000"); empty when
    // no limit is set.
    QString minMaxHint(const FormatSettings &fs) const;

    bool showEditButton() const { return m_showEditButton; }
    void setShowEditButton(bool show);

    TEditDataType dataType = TDString;
    // When not empty, the only characters the edit accepts.
    QString allowedChars;
    // Limits: numbers, or dates as day numbers (days since 1899-12-30).
    double min = 0;
    double max = 0;
    bool limitMin = false;
    bool limitMax = false;
    QString defaultValue;
    int decimals = 3;
    int editWidth = 100;
    bool useMinMaxHint = true;
    int maxLength = 0;
    bool readOnly = false;
    bool multiline = false;
    int editButtonWidth = 20;
    Qt::Alignment alignment = Qt::AlignLeft;
    // When set, what is typed shows as this character and the value is wiped
    // once read after the run.
    QChar passwordChar;
    // An edit mask ("!99/99/0000;1;_"), and the display format a numeric or
    // date value shows in while the edit has no focus.
    QString editMask;
    QString displayFormat;
    std::function<void(TEditItem &)> onEditButtonClick;

private:
    bool m_showEditButton = false;
    QPointer<QWidget> m_label;
};

class TMemoItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::Memo; }
    int placedHeight(int height, int textHeight) const override;
    QString validate(const FormatSettings &fs) const override;
    QWidget *createControl(DlgControlContext &context) override;
    QString readControl() const override;
    void refreshFromControl() override;
    void writeControl(const QString &text) override;

    TColor color = colors::clBtnFace;
    bool readOnly = false;
    bool withFrame = false;
    int memoLinesCount = 3;
    QStringList lines;
};

class TLineItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::Line; }
    int topGap() const override { return 2; }
    int placedHeight(int height, int textHeight) const override;
    QWidget *createControl(DlgControlContext &context) override;

    bool raised = false;
};

class TListBoxItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::ListBox; }
    QString validate(const FormatSettings &fs) const override;
    QWidget *createControl(DlgControlContext &context) override;
    QString readControl() const override;
    void writeControl(const QString &text) override;

    // Replaces the lines (in the list too while the dialog runs), none
    // selected.
    void setLines(const QStringList &lines);

    int itemIndex = -1;
    QStringList items;
};

enum LookupGridOption {
    goEditing = 0x1,
    goRowSelect = 0x2,
    goRowMoving = 0x4,
    goColSizing = 0x8,
};

class TLookupGridItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::LookupGrid; }
    QWidget *createControl(DlgControlContext &context) override;
    QString readControl() const override;
    void refreshFromControl() override;

    int options = 0;
    int rowCount = 0;
    int colCount = 0;
    int fixedRowCount = 0;
    int fixedColCount = 0;
    int defaultRowHeight = 20;
    int defaultColWidth = 64;
    // One entry a row, cells separated by ";"; refreshed from the grid (in
    // the order the rows are shown) with the value text.
    QStringList rows;
};

class TImageItem : public TDLGItem
{
public:
    DlgItemKind kind() const override { return DlgItemKind::Image; }
    QWidget *createControl(DlgControlContext &context) override;

    bool autoSize = false;
    bool center = false;
    bool stretch = false;
    QPixmap picture;
};

// Dates as day numbers, the way edit limits hold them.
double dayNumberOf(const QDateTime &value);
QDateTime dateTimeOfDayNumber(double dayNumber);

} // namespace dorvane
