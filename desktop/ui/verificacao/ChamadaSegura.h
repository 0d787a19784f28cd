#pragma once
// One server call read through the wrappers, for the verification windows'
// models.

#include <exception>

namespace orv::desktop::ui {

// Any failure of a server call reads as an empty text or a default: the
// windows swallowed these, the model does the same one call at a time.
template <class F>
auto seguro(F&& f, decltype(f()) padrao = {}) -> decltype(f()) {
    try {
        return f();
    } catch (const std::exception&) {
        return padrao;
    }
}

}  // namespace orv::desktop::ui
