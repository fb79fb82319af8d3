// Constant-time lookup of a key's first position in an array of records (a scheme row, the key-command map).
#pragma once

#include <cstddef>
#include <vector>

#include "SensorTypes.h"

// Built from the array as it is; a lookup answers what a scan from the front would: the first position that
// holds the key, or -1. An index built for another array or count rebuilds itself, and a hit whose record no
// longer holds the key falls back to the scan, so a stale index never answers a wrong position.
class KeyPositionIndex {
public:
    template <class Record>
    void build(const Record* p_pRecords, u32 p_nCount)
    {
        m_pRecords = p_pRecords;
        m_nCount = p_nCount;
        unsigned nBits = 4;
        while ((size_t(1) << nBits) < 2 * static_cast<size_t>(p_nCount)) ++nBits;
        m_vecSlots.assign(size_t(1) << nBits, Slot{0, -1});
        m_nMask = (size_t(1) << nBits) - 1;
        m_nShift = 32 - nBits;
        for (u32 i = 0; p_pRecords && i < p_nCount; ++i) {
            size_t s = slotOf(p_pRecords[i].key);
            while (m_vecSlots[s].nPos >= 0 && m_vecSlots[s].nKey != p_pRecords[i].key) s = (s + 1) & m_nMask;
            // The first occurrence stays.
            if (m_vecSlots[s].nPos < 0) m_vecSlots[s] = Slot{p_pRecords[i].key, static_cast<int>(i)};
        }
    }

    void clear()
    {
        m_pRecords = nullptr;
        m_nCount = 0;
        m_vecSlots.clear();
    }

    template <class Record>
    int find(const Record* p_pRecords, u32 p_nCount, u32 p_nKey)
    {
        if (nullptr == p_pRecords) return -1;
        if (p_pRecords != m_pRecords || p_nCount != m_nCount || m_vecSlots.empty()) build(p_pRecords, p_nCount);
        for (size_t s = slotOf(p_nKey);; s = (s + 1) & m_nMask) {
            const Slot& slot = m_vecSlots[s];
            if (slot.nPos < 0) return -1;
            if (slot.nKey == p_nKey) {
                if (p_pRecords[slot.nPos].key == p_nKey) return slot.nPos;
                // The array changed under the index: scan, and index it as it is now.
                build(p_pRecords, p_nCount);
                return scan(p_pRecords, p_nCount, p_nKey);
            }
        }
    }

private:
    struct Slot {
        u32 nKey;
        int nPos;  // -1: empty
    };

    // Multiplicative hashing: the high bits of the product spread neighbouring keys apart.
    size_t slotOf(u32 p_nKey) const { return static_cast<u32>(p_nKey * 0x9E3779B1u) >> m_nShift; }

    template <class Record>
    static int scan(const Record* p_pRecords, u32 p_nCount, u32 p_nKey)
    {
        for (u32 i = 0; i < p_nCount; ++i)
            if (p_pRecords[i].key == p_nKey) return static_cast<int>(i);
        return -1;
    }

    const void* m_pRecords = nullptr;
    u32 m_nCount = 0;
    size_t m_nMask = 0;
    unsigned m_nShift = 28;
    std::vector<Slot> m_vecSlots;
};
