#pragma once
// The guard every COM method puts around its body: no exception crosses a
// COM interface. `guarded` runs the body and gives its value; when an
// exception escapes, it gives the method's error value instead: a fixed
// value, a fixed value for running out of memory beside one for anything
// else, or what a mapping makes of the exception (one table per family of
// status codes).
//
// The out-parameter forms add the other half of the convention: E_POINTER
// for a null out-parameter, else the body's (or the error's) value stored
// and S_OK.

#include <concepts>
#include <exception>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com/HResult.h"

namespace orv::com {

// `body()`, or `onError` when it throws.
template <class Body, class R>
    requires(!std::invocable<R, std::exception_ptr>) && std::convertible_to<std::invoke_result_t<Body>, R>
R guarded(Body&& body, R onError) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return onError;
    }
}

// `body()`, or `map(exception)` when it throws. `map` must not throw.
template <class Body, class Map>
    requires std::invocable<Map, std::exception_ptr>
std::invoke_result_t<Map, std::exception_ptr> guarded(Body&& body, Map&& map) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return std::forward<Map>(map)(std::current_exception());
    }
}

// `body()`, `onNoMemory` when it runs out of memory, `onError` for any
// other exception.
template <class Body, class R>
R guarded(Body&& body, R onError, R onNoMemory) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return onNoMemory;
    } catch (...) {
        return onError;
    }
}

// Stores `guarded(body, errors...)` in *out: E_POINTER for a null `out`,
// else S_OK.
template <class T, class Body, class... Errors>
HRESULT guardedOut(T* out, Body&& body, Errors&&... errors) noexcept {
    if (!out) return E_POINTER;
    *out = guarded(std::forward<Body>(body), std::forward<Errors>(errors)...);
    return S_OK;
}

// For a method handing out an interface pointer: *out starts null, the
// body fills it (and may return early with S_OK); an exception leaves it
// null. E_POINTER for a null `out`, else S_OK.
template <class I, class Body>
HRESULT guardedObject(I** out, Body&& body) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    return guarded(std::forward<Body>(body), [out](std::exception_ptr) noexcept {
        *out = nullptr;
        return S_OK;
    });
}

}  // namespace orv::com
