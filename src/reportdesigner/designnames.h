#pragma once

// How the report designer names and lists the bands and controls of a
// report: the short class names its lists and captions show, the names it
// gives new and copied controls, and the names it refuses.

#include <QString>
#include <QStringList>

namespace dorvane {

class Report;
class ReportComponent;

namespace designnames {

// A class name without the prefix of its family: "TOvQRLabel" gives
// "Label", "TQRShape" "Shape", "TFoo" "Foo", and the engine's own classes
// lose "Report" ("ReportBand" gives "Band", "ReportGroup" "Group",
// "ReportChildBand" "ChildBand").
QString shortClassName(const QString &className);

// "name: class" as the designer's lists show a component, and "name:class"
// as its status bar does.
QString listEntry(const ReportComponent &component);
QString statusEntry(const ReportComponent &component);
// The name an entry of a list stands for (the text before ": ").
QString entryName(const QString &entry);

// The report's placed printable controls and its bands as list entries,
// each list sorted without regard to case.
QStringList controlEntries(const Report &report);
QStringList bandEntries(const Report &report);

// base with every character other than a letter, a digit or "_" made "_"
// and a leading digit made "_".
QString sanitized(const QString &base);

// The base followed by the first number from 1 upward that no component of
// the report has (without regard to case) and that is not one of the forms
// the report factory names its own components with (a base that makes such
// a form with any number gets a "_" before it).
QString uniqueName(const Report &report, const QString &base);

// Raises the message the user reads when a name cannot be a component's:
// an empty name or one that starts with anything but a letter or "_", a
// character other than a letter, a digit or "_", or a name another
// component has (without regard to case).
void checkName(const Report &report, const ReportComponent &component, const QString &name);

} // namespace designnames

} // namespace dorvane
