// The registry of shared reference counts, one per pointer value.
#include <map>
#include <mutex>
#include <vector>

#include "RefCount.h"

ref_count::ref_count(void* p) : m_pObject(p), m_nCount(1) {}

int ref_count::lock()
{
    m_objLock.lock();
    return 0;
}

int ref_count::unLock()
{
    m_objLock.unlock();
    return 0;
}

int ref_count::inc_reference() const
{
    int n = m_nCount.load();
    // A count that reached 0 belongs to an object being released; it takes no new holder.
    while (n > 0)
        if (m_nCount.compare_exchange_weak(n, n + 1)) return n + 1;
    return 0;
}

int ref_count::dec_reference()
{
    int n = m_nCount.load();
    while (n > 0)
        if (m_nCount.compare_exchange_weak(n, n - 1)) return n - 1;
    return 0;
}

void* ref_count::getPointer()
{
    return m_pObject;
}

void ref_count::reset(void* p)
{
    m_pObject = p;
    m_nCount = 1;
}

namespace {
struct Registry {
    std::mutex lock;
    std::map<void*, ref_count*> mapCounts;
    // Handed-back counts stay alive: their releaser still unlocks them after handing them back.
    std::vector<ref_count*> vecPool;
};

// Never destroyed: holders released during static destruction still find it.
Registry& registry()
{
    static Registry* s_pRegistry = new Registry;
    return *s_pRegistry;
}
}  // namespace

RefCountManager* RefCountManager::getInstance()
{
    static RefCountManager s_objManager;
    return &s_objManager;
}

ref_count* RefCountManager::retrieveRefCount(void* p, const char*)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.mapCounts.find(p);
    // A count at 0 is an old object at the same address, not yet handed back: the new one gets its own.
    if (it != r.mapCounts.end() && 0 != it->second->inc_reference()) return it->second;
    ref_count* count = nullptr;
    if (!r.vecPool.empty()) {
        count = r.vecPool.back();
        r.vecPool.pop_back();
        count->reset(p);
    } else {
        count = new ref_count(p);
    }
    r.mapCounts[p] = count;
    return count;
}

void RefCountManager::returnbackRefCount(ref_count* count, const char*)
{
    if (nullptr == count) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.mapCounts.find(count->getPointer());
    if (it != r.mapCounts.end() && it->second == count) r.mapCounts.erase(it);
    for (ref_count* pooled : r.vecPool)
        if (pooled == count) return;
    r.vecPool.push_back(count);
}
