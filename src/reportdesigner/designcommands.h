#pragma once

// The report designer's edits as undo commands.  Every edit of the report
// is one command on the designer's undo stack; settings are written by
// property name through the report model's property description, so one
// command serves every setting of every class.  A band or control an edit
// takes out of the report (delete, cut, an add undone) is held by the
// commands that took it out, with its place and the links other bands had
// to it, and goes back exactly there.

#include "report/reportelements.h"

#include <QByteArray>
#include <QUndoCommand>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace dorvane {

class Report;
class ReportBand;
class ReportComponent;
class ReportPrintable;
class TOvQRChart;
class TTolmarDoc;

// A band or control that edits take out of the report and put back.  Taken
// out, it is in no band and no registry (its name is free, other bands no
// longer link to it, a chart is off the document's chart list) and this
// object owns it; put back, it is where it was, with the links it had, and
// the report owns it again.
class HeldComponent
{
public:
    // component: placed in the report now.  doc: takes the charts back into
    // its chart list (may be null).
    HeldComponent(Report &report, TTolmarDoc *doc, ReportComponent *component);
    ~HeldComponent();
    HeldComponent(const HeldComponent &) = delete;
    HeldComponent &operator=(const HeldComponent &) = delete;

    ReportComponent *component() const { return m_component; }
    bool isOut() const { return m_out; }
    void takeOut();
    void putBack();

private:
    struct Links
    {
        ReportBand *band;
        ReportBand *link;
        ReportBand *footer;
        ReportBand *child;
    };
    void unregister(ReportComponent *component);

    Report &m_report;
    TTolmarDoc *m_doc;
    ReportComponent *m_component;
    bool m_out = false;
    ReportBand *m_band = nullptr; // a control's band
    int m_index = -1;             // among the band's controls, or the report's bands
    std::vector<Links> m_links;
    std::vector<TOvQRChart *> m_charts;
};

// One setting of a component, before and after.
struct PropertyChange
{
    QByteArray property;
    QVariant before;
    QVariant after;
};

// Told after an edit changed which bands and controls the report has, or
// their order.
using StructureChanged = std::function<void()>;

// Settings of one component.  Consecutive commands of the same merge kind
// on the same component merge into one step (the keyboard's nudges).
class PropertyCommand : public QUndoCommand
{
public:
    enum MergeKind { NoMerge = -1, Nudge = 1, KeySize = 2 };

    // changed: told after the settings were written (a name changed).
    PropertyCommand(ReportComponent *component, std::vector<PropertyChange> changes,
                    const QString &text, int mergeKind = NoMerge, QUndoCommand *parent = nullptr,
                    std::function<void()> changed = nullptr);
    void redo() override;
    void undo() override;
    int id() const override { return m_mergeKind; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    void write(bool after);

    ReportComponent *m_component;
    std::vector<PropertyChange> m_changes;
    int m_mergeKind;
    std::function<void()> m_changed;
};

// A component put into the report (place) or taken out of it (not place).
// A component made by the edit is placed before the command is pushed.
class PlaceCommand : public QUndoCommand
{
public:
    PlaceCommand(std::shared_ptr<HeldComponent> held, bool place, const QString &text,
                 StructureChanged changed, QUndoCommand *parent = nullptr);
    void redo() override;
    void undo() override;

private:
    void set(bool placed);

    std::shared_ptr<HeldComponent> m_held;
    bool m_place;
    StructureChanged m_changed;
};

// A control brought to the front or sent to the back of its band.
class ZOrderCommand : public QUndoCommand
{
public:
    ZOrderCommand(ReportPrintable *control, bool toFront, StructureChanged changed,
                  QUndoCommand *parent = nullptr);
    void redo() override;
    void undo() override;

private:
    ReportPrintable *m_control;
    bool m_toFront;
    int m_before = -1;
    StructureChanged m_changed;
};

// A component given the recorded state of an element (a cancelled change
// put back as the generated report had it).
class ElementStateCommand : public QUndoCommand
{
public:
    ElementStateCommand(ReportComponent *component, std::unique_ptr<TWBasicCtrl> state,
                        StructureChanged changed, QUndoCommand *parent = nullptr);
    void redo() override;
    void undo() override;

private:
    ReportComponent *m_component;
    std::unique_ptr<TWBasicCtrl> m_before;
    std::unique_ptr<TWBasicCtrl> m_after;
    StructureChanged m_changed;
};

// What Cut and Copy leave for Paste: the recorded state of a control, or a
// band that was cut (held by the cut).
struct DesignClipboard
{
    std::shared_ptr<const TWBasicCtrl> control;
    std::shared_ptr<HeldComponent> band;

    bool isEmpty() const { return !control && !band; }
};

// The clipboard's content replaced by an edit (a cut, a band pasted), and
// what it held before put back when the edit is undone.
class ClipboardCommand : public QUndoCommand
{
public:
    ClipboardCommand(DesignClipboard &clipboard, DesignClipboard content,
                     std::function<void()> changed, QUndoCommand *parent = nullptr);
    void redo() override { set(m_after); }
    void undo() override { set(m_before); }

private:
    void set(const DesignClipboard &content);

    DesignClipboard &m_clipboard;
    DesignClipboard m_before;
    DesignClipboard m_after;
    std::function<void()> m_changed;
};

} // namespace dorvane
