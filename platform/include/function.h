/// @file
/// Type-erased callables shared through a reference-counted pointer whose counts live in the host's registry.
#pragma once

#include <cstdio>
#include <exception>
#include <string>
#include <typeinfo>
#include <utility>

#include "RefCount.h"

/// The one exception of the library: thrown by the callable wrapper and its counted pointer.
class QVRuntimeError : public std::exception {
public:
    /// Keeps the text; a null text is kept as "".
    QVRuntimeError(const char* const& text) : m_strMessage(text ? text : "") {}
    ~QVRuntimeError() noexcept override {}
    /// The text given.
    const char* what() const noexcept override { return m_strMessage.c_str(); }

private:
    std::string m_strMessage;
};

template <class R>
/// A callable of no arguments returning R, held by function<R>.
class function_obj_base {
public:
    virtual ~function_obj_base() {}
    /// Calls it.
    virtual R operator()() = 0;
};

template <class R, class F>
/// A callable object F, copied in, as a function_obj_base<R>.
class function_obj : public function_obj_base<R> {
public:
    /// Keeps a copy of fn.
    explicit function_obj(const F& fn) : m_fn(fn) {}
    ~function_obj() override {}
    /// Calls the copy.
    R operator()() override { return m_fn(); }

private:
    F m_fn;
};

template <class R, class T>
/// A member function of no arguments bound to an object.
class bind_funcobj0 {
public:
    /// Binds p_pfnMember to p_pObject, which must outlive it.
    bind_funcobj0(R (T::*p_pfnMember)(), T* p_pObject) : m_pfnMember(p_pfnMember), m_pObject(p_pObject) {}
    /// Calls the member on the object.
    R operator()() { return (m_pObject->*m_pfnMember)(); }

private:
    R (T::*m_pfnMember)();
    T* m_pObject;
};

/// Common base of the counted pointers.
class BaseSafePointer {
public:
    virtual ~BaseSafePointer() noexcept(false) {}
};

template <class T>
/// A pointer shared by count through the host's registry (RefCountManager): the last holder deletes the object. Copies
/// may be made and destroyed on different threads; the registry's lock serialises them. Failures throw QVRuntimeError
/// after printing "SafePointer Report:<type> <text>".
class SafePointer : public BaseSafePointer {
public:
    /// Takes ownership of p; throws for a null p.
    explicit SafePointer(T* p) : m_pObject(p), m_pCount(nullptr)
    {
        if (nullptr == p) report_and_throw("Construct from NULL original pointer");
        m_pCount = RefCountManager::getInstance()->retrieveRefCount(p, typeKey());
    }

    /// Shares other's object; throws when other holds none or its count is gone.
    SafePointer(const SafePointer& other) : m_pObject(nullptr), m_pCount(nullptr)
    {
        if (nullptr == other.m_pObject) report_and_throw("Construct from NULL <T>pointer");
        other.inc_reference();
        m_pObject = other.m_pObject;
        m_pCount = other.m_pCount;
    }

    /// Shares other's object, releasing the one held.
    SafePointer& operator=(const SafePointer& other)
    {
        if (this != &other) {
            SafePointer copy(other);
            std::swap(m_pObject, copy.m_pObject);
            std::swap(m_pCount, copy.m_pCount);
        }
        return *this;
    }

    ~SafePointer() noexcept(false) override { dec_reference(); }

    /// Counts one more holder; throws when the object is already being released.
    void inc_reference() const
    {
        if (nullptr == m_pCount) report_and_throw("Already destructed 1");
        if (0 != m_pCount->lock()) report_and_throw("Already destructed 2");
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

    /// Counts one holder less and deletes the object with the last; harmless when none is held.
    void dec_reference()
    {
        if (nullptr == m_pObject) return;
        ref_count* count = m_pCount;
        count->lock();
        if (count->getPointer() != static_cast<void*>(m_pObject)) {
            count->unLock();
            throw QVRuntimeError("not valid pointer in dec_reference");
        }
        if (0 == count->dec_reference()) {
            delete m_pObject;
            m_pObject = nullptr;
            m_pCount = nullptr;
            // The registry keeps the count usable until it is unlocked below.
            RefCountManager::getInstance()->returnbackRefCount(count, typeKey());
        }
        count->unLock();
    }

    /// The object; nullptr once released.
    T* get() const { return m_pObject; }
    /// The object.
    T* operator->() const { return m_pObject; }
    /// The object.
    T& operator*() const { return *m_pObject; }
    /// Whether an object is held.
    bool valid() const { return nullptr != m_pObject; }

    /// The registry's type key: the run-time type name of T.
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

template <class R>
/// A callable of no arguments returning R (function<int> is the sensor thread's body): a plain function, a bound member
/// function or any function_obj_base, shared by count between copies.
class function {
public:
    /// Wraps a plain function.
    function(R (*p_pfn)()) : m_ptrCallable(new function_obj<R, R (*)()>(p_pfn)) {}

    template <class T>
    /// Wraps p_pfnMember bound to p_pObject, which must outlive every copy.
    function(R (T::*p_pfnMember)(), T* p_pObject)
        : m_ptrCallable(new function_obj<R, bind_funcobj0<R, T>>(bind_funcobj0<R, T>(p_pfnMember, p_pObject)))
    {
    }

    /// Takes ownership of a callable; throws QVRuntimeError for a null one.
    explicit function(function_obj_base<R>* p_pCallable) : m_ptrCallable(p_pCallable) {}

    /// Calls the callable.
    R operator()() const { return (*m_ptrCallable.get())(); }
    /// Whether a callable is held.
    bool valid() const { return m_ptrCallable.valid(); }

private:
    SafePointer<function_obj_base<R>> m_ptrCallable;
};
