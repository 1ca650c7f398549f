/*
 * Gives a cell style its defaults, writes and reads its stream form, and copies one style into
 * another at two levels, where Assign is AssignLook plus the formats and the minimum height.
 */
#include "report/cellstyle.h"

#include "common/streams.h"

namespace dorvane {

TCellStyle::TCellStyle()
{
    ArtPower.Font.name = QStringLiteral("Arial");
    ArtPower.Color = colors::clWhite;
}

void TCellStyle::WriteToStream(QIODevice &s) const
{
    Frame.write(s);
    ArtPower.WriteToStream(s);
    GradPower.WriteToStream(s);
    WriteShortStr(DisplayFormat, s);
    WriteShortStr(EditFormat, s);
    WriteBool(Transparent, s);
    WriteBool(Visible, s);
    WriteBool(UseMinHeight, s);
    WriteDouble(MinHeight, s);
}

void TCellStyle::ReadFromStream(int version, QIODevice &s)
{
    Q_UNUSED(version) // no version changed the layout
    TCellStyle read;
    read.Frame.read(s);
    read.ArtPower.ReadFromStream(s);
    read.GradPower.ReadFromStream(s);
    read.DisplayFormat = ReadShortStr(s);
    read.EditFormat = ReadShortStr(s);
    read.Transparent = ReadBool(s);
    read.Visible = ReadBool(s);
    read.UseMinHeight = ReadBool(s);
    read.MinHeight = ReadDouble(s);
    Assign(read);
}

void TCellStyle::AssignLook(const TCellStyle &other)
{
    assignFrame(Frame, other.Frame);
    ArtPower.Assign(other.ArtPower);
    GradPower.Assign(other.GradPower);
    Transparent = other.Transparent;
    Visible = other.Visible;
}

void TCellStyle::Assign(const TCellStyle &other)
{
    AssignLook(other);
    EditFormat = other.EditFormat;
    DisplayFormat = other.DisplayFormat;
    UseMinHeight = other.UseMinHeight;
    MinHeight = other.MinHeight;
}

} // namespace dorvane
