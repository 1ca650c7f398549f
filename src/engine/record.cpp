#include "engine/record.h"

#include <cstring>

namespace dorvane {

void assignText(QVariant &slot, QStringView text)
{
    if (slot.metaType() == QMetaType::fromType<QString>()) {
        auto *s = static_cast<QString *>(slot.data());
        if (s->isDetached() && s->capacity() >= text.size()) {
            s->resize(text.size());
            if (!text.isEmpty())
                std::memcpy(s->data(), text.data(), size_t(text.size()) * sizeof(QChar));
            return;
        }
        *s = text.toString();
        return;
    }
    slot = QVariant(text.toString());
}

void assignBytes(QVariant &slot, const char *data, qsizetype size)
{
    if (slot.metaType() == QMetaType::fromType<QByteArray>()) {
        auto *b = static_cast<QByteArray *>(slot.data());
        if (b->isDetached() && b->capacity() >= size) {
            b->resize(size);
            if (size > 0)
                std::memcpy(b->data(), data, size_t(size));
            return;
        }
        *b = QByteArray(data, size);
        return;
    }
    slot = QVariant(QByteArray(data, size));
}

} // namespace dorvane
