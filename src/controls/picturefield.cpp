#include "controls/picturefield.h"

#include "common/errors.h"
#include "common/picture.h"
#include "dialogs/inputdlg.h"
#include "engine/dataset.h"
#include "engine/field.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>

namespace dorvane {

namespace {

void editIfNeeded(DataSet &ds)
{
    if (ds.state() != DataSetState::Edit && ds.state() != DataSetState::Insert)
        ds.edit();
}

QImage decode(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

} // namespace

bool isPictureFieldType(const Field *field)
{
    if (!field)
        return false;
    const FieldType t = field->dataType();
    return t == FieldType::Graphic || t == FieldType::Blob || t == FieldType::TypedBinary;
}

bool isPictureField(const Field *field, bool checkContent)
{
    if (!isPictureFieldType(field))
        return false;
    DataSet *ds = field->dataSet();
    if (!ds || ds->state() != DataSetState::Browse || ds->isEmpty())
        return false;
    if (checkContent && field->dataType() != FieldType::Graphic)
        return !decode(field->asBytes()).isNull();
    return true;
}

bool isMemoField(const Field *field)
{
    return field && isMemoType(field->dataType());
}

void drawPictureValue(QPainter &painter, const QByteArray &bytes, const QRect &rect, bool stretch)
{
    const QImage image = decode(bytes);
    if (image.isNull()) {
        if (Picture::sniff(bytes) == Picture::Metafile) {
            Picture(Picture::Metafile, bytes).draw(painter, rect, false);
            return;
        }
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         QStringLiteral("BLOB"));
        return;
    }
    if (stretch) {
        painter.drawImage(rect, image);
        return;
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawImage(rect.topLeft(), image, QRect(QPoint(0, 0), rect.size()));
    painter.restore();
}

void DrawPictureField(QPainter &painter, const Field &field, const QRect &rect, bool stretch)
{
    QByteArray bytes;
    try {
        bytes = field.asBytes();
    } catch (const Error &) {
    }
    drawPictureValue(painter, bytes, rect, stretch);
}

void savePictureToFile(const Field &field, const QString &fileName)
{
    const QByteArray bytes = field.asBytes();
    QByteArray out = bytes;
    if (Picture::sniff(bytes) != Picture::Bitmap) {
        const Picture bitmap = Picture::fromImage(decode(bytes));
        if (bitmap.isEmpty())
            throw Error(QStringLiteral("The field holds no picture"));
        out = bitmap.bytes();
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        throw Error(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
}

void loadPictureFromFile(Field &field, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    // Converted here rather than through the clipboard, which belongs to
    // the user.
    const Picture bitmap = Picture::fromImage(decode(file.readAll()));
    if (bitmap.isEmpty())
        throw Error(QStringLiteral("Unknown picture format in \"%1\"").arg(fileName));
    editIfNeeded(*field.dataSet());
    field.setAsBytes(bitmap.bytes());
}

void clearPictureField(Field &field)
{
    editIfNeeded(*field.dataSet());
    field.clear();
}

bool EditPictureField(Field &field, QWidget *parent)
{
    if (!isPictureField(&field, true))
        return false;
    TInputDLG dlg;
    dlg.setFormCaption(QStringLiteral("Choose operation"));
    dlg.setCaption(field.displayLabel());
    dlg.addRadio(QStringLiteral("IO"), QStringLiteral("Operation"), false, 300, 0,
                 QStringLiteral("Save image to file;Load image from file;Delete image"));
    if (!dlg.execute())
        return true;
    switch (dlg.asInteger(QStringLiteral("IO"))) {
    case 0: {
        QFileDialog chooser(parent, QStringLiteral("Save image"), QString(),
                            QStringLiteral("Windows Bitmap Images     (*.bmp)"));
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        chooser.setDefaultSuffix(QStringLiteral("BMP"));
        if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
            savePictureToFile(field, chooser.selectedFiles().constFirst());
        break;
    }
    case 1: {
        const QString fileName = QFileDialog::getOpenFileName(
            parent, QStringLiteral("Open image"), QString(),
            QStringLiteral("JPEG images    (*.jpg);;Windows Bitmap Images     (*.bmp);;"
                           "GIF images (*.gif)"));
        if (!fileName.isEmpty())
            loadPictureFromFile(field, fileName);
        break;
    }
    case 2:
        if (QMessageBox::question(parent, QStringLiteral("Choose operation"),
                                  QStringLiteral("Delete image. Are you sure?"),
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            clearPictureField(field);
        break;
    default:
        break;
    }
    return true;
}

} // namespace dorvane
