#pragma once

#include "common/colors.h"

#include <QFont>
#include <QString>

namespace dorvane {

// A font as the program stores it: colour, height in pixels (negative for
// character height), pitch, point size, face name and styles.  Height and
// size describe the same thing at the logical resolution of 96 pixels per
// inch; setting one recomputes the other, so the one set last decides.
class FontSpec
{
public:
    enum Pitch { Default = 0, Variable = 1, Fixed = 2 };
    static constexpr int kPixelsPerInch = 96;

    TColor color = colors::clWindowText;
    qint32 pitch = Default;
    QString name = QStringLiteral("MS Sans Serif");
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    qint32 height() const { return m_height; }
    qint32 size() const { return m_size; }
    void setHeight(qint32 height);
    void setSize(qint32 points);

    // Style letters in the order B, I, U, S; and back (any order, unknown
    // letters ignored).
    QString styleLetters() const;
    void setStyleLetters(const QString &letters);

    // The Qt font this stands for.  The face names of the original desktop
    // fonts are mapped to fonts a Linux desktop has.
    QFont toQFont() const;
    static FontSpec fromQFont(const QFont &font, TColor color = colors::clWindowText);
    static QString substituteFamily(const QString &name);

    bool operator==(const FontSpec &other) const;

private:
    qint32 m_height = -11;
    qint32 m_size = 8;
};

} // namespace dorvane
