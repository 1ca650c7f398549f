#pragma once

#include <QtGlobal>
#include <cstddef>
#include <memory>
#include <vector>

namespace dorvane {

// Where a variable-length value (text, bytes, blob) of an in-memory table
// lives: chunk, offset and byte length in a MemoryVarStore.
struct VarRef
{
    quint32 chunk = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

// The heap of an in-memory table's variable-length values: large chunks
// filled in order, so ten million short strings cost their bytes and not ten
// million allocations.  Chunks never move, so a pointer stays good until the
// value is released.  Space of released values inside a shared chunk is not
// reused; a value too large to share a chunk gets its own, which is freed
// when the value is released.
class MemoryVarStore
{
public:
    VarRef store(const void *data, std::size_t length);
    void release(const VarRef &ref);
    const char *data(const VarRef &ref) const { return m_chunks[ref.chunk].get() + ref.offset; }
    void clear();

private:
    static constexpr std::size_t kChunkSize = 1 << 20;
    static constexpr std::size_t kOwnChunkThreshold = kChunkSize / 4;

    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::vector<bool> m_ownChunk;
    std::size_t m_current = SIZE_MAX; // chunk being filled
    std::size_t m_used = 0;
};

} // namespace dorvane
