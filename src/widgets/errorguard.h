#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <concepts>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace dorvane {

// Errors never travel through the toolkit's own frames: every entry point
// the toolkit calls (a slot, a delegate, a model's setData) catches them and
// shows them here, and the program goes on.  The application object's
// notify() does the same as a last resort.

// Shows a message in the exception window: the exception window component
// (TMyExceptionDlg) of parent's window or of the first window above it that
// has one, else a plain one titled with the program's name.  An error raised
// while an exception window is up is written to stderr rather than stacking
// windows.  Never throws.
void showError(const QString &message, QWidget *parent = nullptr);

// Shows a caught exception: the program's errors with their message, any
// other with its what() text.
void showException(const std::exception &error, QWidget *parent = nullptr);
// Shows an exception that is not a std::exception.
void showUnknownException(QWidget *parent = nullptr);

// Runs f() and shows what it throws.  Returns whether f returned normally.
template <class F> bool runGuarded(QWidget *parent, F &&f)
{
    try {
        std::invoke(std::forward<F>(f));
        return true;
    } catch (const std::exception &e) {
        showException(e, parent);
    } catch (...) {
        showUnknownException(parent);
    }
    return false;
}

// A slot that runs a function and shows what it throws (see guarded()).
// It accepts any arguments the function accepts, so that connect() passes
// the signal's arguments on, or as many of them as the function takes.
template <class F> class GuardedSlot
{
public:
    GuardedSlot(QWidget *parent, F f) : m_parent(parent), m_f(std::move(f)) {}

    template <class... Args>
    requires std::invocable<F &, Args...>
    void operator()(Args &&...args)
    {
        runGuarded(m_parent, [&] { std::invoke(m_f, std::forward<Args>(args)...); });
    }

private:
    // The window may be gone when the error comes (the slot closed it).
    QPointer<QWidget> m_parent;
    F m_f;
};

// A member function called on its window.
template <class W, class M> struct BoundMember
{
    W *window;
    M method;

    template <class... Args>
    requires std::invocable<M &, W *, Args...>
    void operator()(Args &&...args) { std::invoke(method, window, std::forward<Args>(args)...); }
};

// A slot for connect() that shows what f throws over parent's window:
//     connect(button, &QPushButton::clicked, this, guarded(this, [this] { ... }));
template <class F>
requires std::negation_v<std::is_member_function_pointer<std::decay_t<F>>>
auto guarded(QWidget *parent, F &&f)
{
    return GuardedSlot<std::decay_t<F>>(parent, std::forward<F>(f));
}

// A member function of a window as a guarded slot:
//     connect(button, &QPushButton::clicked, this, guarded(this, &Form::buttonClick));
template <class W, class M>
requires std::derived_from<W, QWidget> && std::is_member_function_pointer_v<M>
auto guarded(W *window, M method)
{
    return guarded(static_cast<QWidget *>(window), BoundMember<W, M>{window, method});
}

} // namespace dorvane
