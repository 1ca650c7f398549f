// Whether a field holds a picture: apart from the other field helpers, so
// that a program using those does not load the image libraries.
#include "common/picture.h"
#include "dbaccess/fieldutils.h"
#include "engine/dataset.h"
#include "engine/field.h"

namespace dorvane {

bool IsPictureField(Field *field, bool checkContent)
{
    if (!field)
        return false;
    const FieldType t = field->dataType();
    if (t == FieldType::Graphic)
        return true;
    if (t != FieldType::Blob && t != FieldType::TypedBinary)
        return false;
    DataSet *ds = field->dataSet();
    if (!ds || ds->state() != DataSetState::Browse || ds->isEmpty())
        return false;
    if (!checkContent)
        return true;
    return !Picture::fromFileBytes(field->asBytes()).isEmpty();
}

} // namespace dorvane
