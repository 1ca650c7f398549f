#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

namespace dorvane {

class Field;

// A field that holds a picture: a graphic field, or a blob or typed-binary
// field, of a browsing data set that has rows.  With checkContent a blob or
// typed-binary field counts only when its content is a bitmap.
bool isPictureField(const Field *field, bool checkContent = false);
// A memo or formatted-memo field.
bool isMemoField(const Field *field);
// The type test alone, for painting rows other than the current one.
bool isPictureFieldType(const Field *field);

// Draws picture bytes into rect, stretched, or copied 1:1 from the
// picture's top left and clipped to the rect.  Bytes that are not a
// picture draw the word "BLOB".
void drawPictureValue(QPainter &painter, const QByteArray &bytes, const QRect &rect, bool stretch);
// The same for the field's value in the current record.
void DrawPictureField(QPainter &painter, const Field &field, const QRect &rect, bool stretch);

// The picture editor's operations.  Each needs a picture field of an open
// data set and throws Error when the file cannot be read or written.
void savePictureToFile(const Field &field, const QString &fileName);
// Reads a picture file (JPEG, bitmap, GIF, ...), converts it to a bitmap in
// memory, puts the data set into edit state and stores the bitmap.
void loadPictureFromFile(Field &field, const QString &fileName);
void clearPictureField(Field &field);

// "Choose operation": save the picture to a file, load it from a file, or
// delete it.  Returns whether the field was a picture field.
bool EditPictureField(Field &field, QWidget *parent = nullptr);

} // namespace dorvane
