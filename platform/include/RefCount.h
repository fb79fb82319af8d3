// Host registry of shared reference counts, one per pointer value.
#pragma once

#include <atomic>
#include <mutex>

class ref_count {
public:
    explicit ref_count(void* p);
    // 0 on success.
    int lock();
    int unLock();
    // The new count; 0 when the object is already being released.
    int inc_reference() const;
    // The count left.
    int dec_reference();
    void* getPointer();
    // Registry bookkeeping.
    void reset(void* p);

private:
    void* m_pObject;
    mutable std::atomic<int> m_nCount;
    std::recursive_mutex m_objLock;
};

class RefCountManager {
public:
    static RefCountManager* getInstance();
    // The count of p, already accounting for the new holder.
    ref_count* retrieveRefCount(void* p, const char* type);
    void returnbackRefCount(ref_count* count, const char* type);
};
