#pragma once

#include "controls/mydatasetlink.h"
#include "controls/navbuttons.h"
#include "controls/navigatoractions.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>

namespace dorvane {

class DataSource;
class TDBLookupGrid;

// A small button of the program's family: a silver-white-silver gradient
// face with a glyph.
class TMyNavButton : public QAbstractButton
{
    Q_OBJECT
public:
    TMyNavButton(TMyNavBtn kind, QWidget *parent);
    TMyNavBtn kind() const { return m_kind; }
    QSize sizeHint() const override { return QSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TMyNavBtn m_kind;
    QPixmap m_glyph;
    QPixmap m_disabledGlyph;
};

// The navigator: a row of up to fourteen buttons that move through and edit
// the data set of a data source.
class TMyNavigator : public QFrame
{
    Q_OBJECT
public:
    explicit TMyNavigator(QWidget *parent = nullptr);
    ~TMyNavigator() override;

    bool showHints() const { return m_showHint; }
    void setShowHints(bool show);
    // One custom hint per button index; buttons without an entry keep
    // their default hint.
    const QStringList &hints() const { return m_hints; }
    void setHints(const QStringList &hints);
    TMyNavButtons visibleButtons() const { return m_visible; }
    void setVisibleButtons(TMyNavButtons buttons);
    DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataSource(DataSource *source);
    // The grid whose visible rows make a page; without it a page is
    // moveBy() rows.
    TDBLookupGrid *lookupGrid() const { return m_lookupGrid; }
    void setLookupGrid(TDBLookupGrid *grid) { m_lookupGrid = grid; }
    quint16 moveBy() const { return m_moveBy; }
    void setMoveBy(quint16 rows) { m_moveBy = rows; }
    bool ctrl3D() const { return m_ctrl3D; }
    void setCtrl3D(bool on);

    // Set handled to keep the button's own action away.
    std::function<void(TMyNavigator &, TMyNavBtn, bool &handled)> onNavBtnClick;
    std::function<void(TMyNavigator &)> onResize;

    // The button, or null while it is not visible.
    TMyNavButton *button(TMyNavBtn kind) const { return m_buttons[size_t(navIndex(kind))]; }
    // The hint the button has (shown as its tool tip while showHints).
    QString hint(TMyNavBtn kind) const { return m_buttonHints[size_t(navIndex(kind))]; }
    // What a click on the button does.
    void click(TMyNavBtn kind);
    qint64 pageStep() const;
    bool bookmarkHeld() const { return m_actions.bookmarkHeld(); }
    // Enables the buttons by the data set's state.
    void updateButtons();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutButtons();
    bool confirmDelete(const QString &question);

    TMyDataSetLink m_link;
    NavigatorActions m_actions;
    std::array<TMyNavButton *, kNavButtonCount> m_buttons{};
    std::array<QString, kNavButtonCount> m_buttonHints;
    TMyNavButtons m_visible = allNavButtons();
    QStringList m_hints;
    QPointer<TDBLookupGrid> m_lookupGrid;
    quint16 m_moveBy = 50;
    bool m_showHint = false;
    bool m_ctrl3D = false;
    bool m_layingOut = false;
};

} // namespace dorvane
