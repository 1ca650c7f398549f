/*
 * Copies variable-length values into shared 1 MiB chunks filled front to back, or into a chunk of
 * their own when a value is a quarter chunk or longer; release frees only those own chunks.
 */
#include "engine/memory/memoryvarstore.h"

#include "common/errors.h"

#include <QString>
#include <cstring>

namespace dorvane {

VarRef MemoryVarStore::store(const void *data, std::size_t length)
{
    if (length > 0xFFFFFFFFu)
        throw DatabaseError(QStringLiteral("Value too large for an in-memory table"));
    VarRef ref;
    ref.length = quint32(length);
    // Empty values take no space; release skips them by their length.
    if (length == 0)
        return ref;
    if (length >= kOwnChunkThreshold) {
        m_chunks.push_back(std::make_unique<char[]>(length));
        m_ownChunk.push_back(true);
        ref.chunk = quint32(m_chunks.size() - 1);
        std::memcpy(m_chunks.back().get(), data, length);
        return ref;
    }
    // Keep offsets 8-aligned so that UTF-16 text is always aligned.
    const std::size_t aligned = (m_used + 7) & ~std::size_t(7);
    // SIZE_MAX means no shared chunk exists yet; when the value does not fit, a new chunk starts
    // at offset 0 and the rest of the old one stays unused.
    if (m_current == SIZE_MAX || aligned + length > kChunkSize) {
        m_chunks.push_back(std::make_unique<char[]>(kChunkSize));
        m_ownChunk.push_back(false);
        m_current = m_chunks.size() - 1;
        m_used = 0;
    } else {
        m_used = aligned;
    }
    ref.chunk = quint32(m_current);
    ref.offset = quint32(m_used);
    std::memcpy(m_chunks[m_current].get() + m_used, data, length);
    m_used += length;
    return ref;
}

void MemoryVarStore::release(const VarRef &ref)
{
    if (ref.length > 0 && m_ownChunk[ref.chunk])
        m_chunks[ref.chunk].reset();
}

void MemoryVarStore::clear()
{
    m_chunks.clear();
    m_ownChunk.clear();
    m_current = SIZE_MAX;
    m_used = 0;
}

} // namespace dorvane
