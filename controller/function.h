// Type-erased callables shared through a reference-counted pointer whose counts live in the host's registry.
#pragma once

#include <cstdio>
#include <exception>
#include <string>
#include <typeinfo>
#include <utility>

#include "RefCount.h"

// Wraps a plain function, a member function bound to an object, or a ready-made callable object
// behind one call without arguments. A call on function passes through its SafePointer to the
// virtual operator() of function_obj_base, and function_obj forwards it to the stored callable.
// Copies of a function share that one callable; the count from RefCountManager decides which
// SafePointer deletes it. Failed pointer and count checks are raised as QVRuntimeError.
class QVRuntimeError : public std::exception {
public:
    // The text is copied, so what() stays valid after the caller's buffer is gone;
    // report_and_throw depends on this, as it passes a local string. A null text gives an empty
    // message.
    QVRuntimeError(const char* const& text) : m_strMessage(text ? text : "") {}
    ~QVRuntimeError() noexcept override {}
    const char* what() const noexcept override { return m_strMessage.c_str(); }

private:
    std::string m_strMessage;
};

// The virtual destructor lets SafePointer delete a callable through this base without knowing the
// stored type F.
template <class R>
class function_obj_base {
public:
    virtual ~function_obj_base() {}
    virtual R operator()() = 0;
};

template <class R, class F>
class function_obj : public function_obj_base<R> {
public:
    explicit function_obj(const F& fn) : m_fn(fn) {}
    ~function_obj() override {}
    R operator()() override { return m_fn(); }

private:
    F m_fn;
};

template <class R, class T>
class bind_funcobj0 {
public:
    // Only the raw address is kept, so the object must outlive every function bound to it.
    bind_funcobj0(R (T::*p_pfnMember)(), T* p_pObject) : m_pfnMember(p_pfnMember), m_pObject(p_pObject) {}
    R operator()() { return (m_pObject->*m_pfnMember)(); }

private:
    R (T::*m_pfnMember)();
    T* m_pObject;
};

class BaseSafePointer {
public:
    // An overriding destructor may not allow more exceptions than its base, so this one has to
    // permit throwing for ~SafePointer to do so.
    virtual ~BaseSafePointer() noexcept(false) {}
};

template <class T>
class SafePointer : public BaseSafePointer {
public:
    explicit SafePointer(T* p) : m_pObject(p), m_pCount(nullptr)
    {
        if (nullptr == p) report_and_throw("Construct from NULL original pointer");
        // The count is requested by address and type key; dec_reference hands it back under the
        // same key.
        m_pCount = RefCountManager::getInstance()->retrieveRefCount(p, typeKey());
    }

    SafePointer(const SafePointer& other) : m_pObject(nullptr), m_pCount(nullptr)
    {
        if (nullptr == other.m_pObject) report_and_throw("Construct from NULL <T>pointer");
        // The reference is taken before the pointers are copied, so a throw here leaves no second
        // owner without a count.
        other.inc_reference();
        m_pObject = other.m_pObject;
        m_pCount = other.m_pCount;
    }

    SafePointer& operator=(const SafePointer& other)
    {
        if (this != &other) {
            // The new reference is taken first: if that throws, this pointer still holds its old
            // object. After the swap the old reference belongs to copy, whose destructor drops it.
            SafePointer copy(other);
            std::swap(m_pObject, copy.m_pObject);
            std::swap(m_pCount, copy.m_pCount);
        }
        return *this;
    }

    // dec_reference can throw, and in a destructor without noexcept(false) that would end the
    // program.
    ~SafePointer() noexcept(false) override { dec_reference(); }

    // Works on the count under its lock and unlocks before each throw that follows a successful
    // lock, so a failure does not leave the count locked for other owners.
    void inc_reference() const
    {
        if (nullptr == m_pCount) report_and_throw("Already destructed 1");
        if (0 != m_pCount->lock()) report_and_throw("Already destructed 2");
        // The count must still stand for this object; a different address means it cannot be used
        // for this pointer.
        if (m_pCount->getPointer() != static_cast<void*>(m_pObject)) {
            m_pCount->unLock();
            throw QVRuntimeError("not valid pointer in inc_reference ");
        }
        if (0 == m_pCount->inc_reference()) {
            m_pCount->unLock();
            report_and_throw("Already destructed 3");
        }
        m_pCount->unLock();
    }

    void dec_reference()
    {
        if (nullptr == m_pObject) return;
        // The local copy is needed for the unlock at the end, since m_pCount is cleared when the
        // last reference goes.
        ref_count* count = m_pCount;
        count->lock();
        if (count->getPointer() != static_cast<void*>(m_pObject)) {
            count->unLock();
            throw QVRuntimeError("not valid pointer in dec_reference");
        }
        // A result of 0 marks the last owner. The object is deleted and the count handed back
        // while the lock is still held.
        if (0 == count->dec_reference()) {
            delete m_pObject;
            m_pObject = nullptr;
            m_pCount = nullptr;
            // The registry keeps the count usable until it is unlocked below.
            RefCountManager::getInstance()->returnbackRefCount(count, typeKey());
        }
        count->unLock();
    }

    // Adds no reference: the raw pointer is good only while some SafePointer still owns the
    // object.
    T* get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    bool valid() const { return nullptr != m_pObject; }

    // The registry's type key: the run-time type name of T.
    static const char* typeKey() { return typeid(T).name(); }

private:
    // Prints "SafePointer Report:<type key> <text>" and throws the same text.
    static void report_and_throw(const char* text)
    {
        std::string strReport = std::string("SafePointer Report:") + typeKey() + " " + text;
        printf("%s\n", strReport.c_str());
        const char* szReport = strReport.c_str();
        throw QVRuntimeError(szReport);
    }

    T* m_pObject;
    ref_count* m_pCount;
};

// Copying a function copies the SafePointer and not the callable, so state kept inside the
// callable is shared by the copies.
template <class R>
class function {
public:
    function(R (*p_pfn)()) : m_ptrCallable(new function_obj<R, R (*)()>(p_pfn)) {}

    template <class T>
    function(R (T::*p_pfnMember)(), T* p_pObject)
        : m_ptrCallable(new function_obj<R, bind_funcobj0<R, T>>(bind_funcobj0<R, T>(p_pfnMember, p_pObject)))
    {
    }

    // Takes ownership: the callable must come from new, because the last SafePointer deletes it. A
    // null pointer throws QVRuntimeError.
    explicit function(function_obj_base<R>* p_pCallable) : m_ptrCallable(p_pCallable) {}

    R operator()() const { return (*m_ptrCallable.get())(); }
    bool valid() const { return m_ptrCallable.valid(); }

private:
    SafePointer<function_obj_base<R>> m_ptrCallable;
};
