#pragma once

// A query document never stores its report: the report is generated afresh
// each time, and what the user changed in the report designer is kept as a
// list of report elements in the document (the change list) - one element
// with the full recorded state of every band or control the user added or
// changed, and one deletion marker (a TWBasicCtrl holding only the name) for
// every generated one the user removed.  After each generation the list is
// replayed onto the new report.
//
// The snapshot is the report as the factory made it: one element per band
// and control with an element class, taken right after generation, before
// the list is replayed.  Names compare without regard to case here.

#include "report/reportelements.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dorvane {

class Report;
class ReportPrintable;

// Clears the snapshot and records every component of the report that has an
// element class into it, in the report's component order.
void TakeSnapshot(const Report &report, ElementList &snapshot);

// Appends the changes of the report against the snapshot to out: a new
// element for each placed band or control that has no snapshot element of
// its name or differs from it, then a deletion marker for each snapshot
// element whose band or control is gone.  The snapshot is consumed (pass a
// copy, see CopyElements, to keep it).
void ComputeChanges(const Report &report, ElementList &out, ElementList &snapshot);

// What a replay left out, for the user to read.
struct ReplayNotes
{
    // Removed from the list: the band or control it names, or the band it
    // belongs to, does not exist.
    QStringList dropped;
    // Kept in the list but not applied: a generated control the report
    // does not have now (its column is not printed, its numbering is off).
    QStringList skipped;
};

// Replays the list onto the report: an element whose band or control
// exists is applied to it; an added control is made again in its band; a
// deletion marker takes its control away (with removeDeleted).  Dropped
// from the list: an element of a band or control that does not exist and
// cannot be made (its band is no band of the report), and, with
// dropUnmatchedMarkers, a deletion marker whose control does not exist.  A
// generated control (a name of the factory's forms) is never made again:
// its element is kept for when the control is back.  Last, every placed
// control of the list takes its recorded place among its band's controls.
ReplayNotes ApplyChanges(Report &report, ElementList &list, bool removeDeleted,
                         bool dropUnmatchedMarkers);

// Puts the named bands and controls back as the snapshot has them: a
// changed one takes its recorded state again, an added one is removed, a
// deleted one is made again in its band.
void RevertElements(Report &report, ElementList &snapshot, const QStringList &names);

// A new control of the element's class in the band its ParentName names,
// at its recorded place among the band's controls, with the element's
// state; null when the report has no such band or the element's class has
// no control.
ReportPrintable *RecreateControl(Report &report, const TWPrintable &element);

// Whether a name has one of the forms the report factory gives the bands
// and controls it makes.
bool IsGeneratedName(const QString &name);

// A copy of every element.
ElementList CopyElements(const ElementList &list);

// The stored bytes of a list (as the document stream holds it).
QByteArray ElementListBytes(const ElementList &list);

// The designer's answer when it closes with OK: whether the list computed
// now differs, byte for byte, from the list held when the designer opened
// (or when its changes were last saved).
bool IsModified(const ElementList &computed, const QByteArray &heldAtOpen);

} // namespace dorvane
