// Binding and unbinding over the life of a window and of its object, for
// each kind of framework window: whichever goes first, nothing reaches a dead
// object and nothing is left bound to a dead window.

#include "framework/controls.h"
#include "framework/dialog.h"
#include "framework/subclass.h"
#include "win_test_ids.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

constexpr UINT kMsgPing = WM_APP + 71;
const wchar_t kLifetimeClass[] = L"VeyraTestLifetime";

struct Counters {
    int finalDestroys = 0;
    int pings = 0;
    int destructed = 0;
};

// Deleted objects are poisoned and kept mapped, so any later call through a
// stale pointer jumps through a garbage vtable and crashes right there
// instead of quietly reading a reused block.
struct Quarantined {
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* p, size_t size) { std::memset(p, 0xDD, size); }
};

template <typename Base>
class Tracked : public Base, public Quarantined {
public:
    template <typename... Args>
    Tracked(Counters& counters, bool deleteOnFinalDestroy, Args&&... args)
        : Base(std::forward<Args>(args)...), counters_(counters), selfDelete_(deleteOnFinalDestroy) {}
    ~Tracked() override { ++counters_.destructed; }
    using Quarantined::operator new;
    using Quarantined::operator delete;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
        if (msg == kMsgPing) {
            ++counters_.pings;
            result = 1;
            return true;
        }
        return Base::OnMessage(msg, wp, lp, result);
    }
    void OnFinalDestroy() override {
        ++counters_.finalDestroys;
        if (selfDelete_) delete this;
    }

private:
    Counters& counters_;
    bool selfDelete_;
};

enum class Kind { kSubclassedControl, kCustomWindow, kFormView };

// Makes a window of the kind with a new Tracked object bound to it, inside
// `parent`.
HWND Make(Kind kind, HWND parent, Counters& counters, bool selfDelete, fw::Window*& object) {
    switch (kind) {
        case Kind::kSubclassedControl: {
            HWND control = ::CreateWindowExW(0, L"STATIC", L"control", WS_CHILD, 0, 0, 50, 20, parent,
                                             nullptr, ::GetModuleHandleW(nullptr), nullptr);
            auto* o = new Tracked<fw::SubclassedWindow>(counters, selfDelete);
            object = o;
            return o->Attach(control) ? control : nullptr;
        }
        case Kind::kCustomWindow: {
            fw::CustomWindow::Register(kLifetimeClass);
            auto* o = new Tracked<fw::CustomWindow>(counters, selfDelete);
            object = o;
            return o->Create(kLifetimeClass, L"custom", WS_CHILD, 0, 0, 0, 50, 20, parent, nullptr);
        }
        case Kind::kFormView: {
            auto* o = new Tracked<fw::FormView>(counters, selfDelete, IDD_T_VIEW);
            object = o;
            return o->Create(parent) ? o->hwnd() : nullptr;
        }
    }
    return nullptr;
}

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::kSubclassedControl: return "SubclassedControl";
        case Kind::kCustomWindow: return "CustomWindow";
        case Kind::kFormView: return "FormView";
    }
    return "?";
}

class Lifetime : public ::testing::TestWithParam<Kind> {
protected:
    wintest::PlainWindow parent;
    Counters counters;
};

TEST_P(Lifetime, WindowDestroyedFirstUnbinds) {
    fw::Window* object = nullptr;
    HWND hwnd = Make(GetParam(), parent.get(), counters, false, object);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_EQ(fw::Window::FromHandle(hwnd), object);
    EXPECT_EQ(::SendMessageW(hwnd, kMsgPing, 0, 0), 1);

    ASSERT_TRUE(::DestroyWindow(hwnd));
    EXPECT_EQ(counters.finalDestroys, 1);
    EXPECT_EQ(object->hwnd(), nullptr);
    EXPECT_EQ(fw::Window::FromHandle(hwnd), nullptr);

    delete object;  // after the window: must not touch it
    EXPECT_EQ(counters.destructed, 1);
    EXPECT_EQ(counters.pings, 1);
}

TEST_P(Lifetime, ObjectMayDeleteItselfOnFinalDestroy) {
    fw::Window* object = nullptr;
    HWND hwnd = Make(GetParam(), parent.get(), counters, true, object);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(::DestroyWindow(hwnd));
    EXPECT_EQ(counters.finalDestroys, 1);
    EXPECT_EQ(counters.destructed, 1);
    // The parent's own end must not reach the deleted object either.
    ::DestroyWindow(parent.get());
}

TEST_P(Lifetime, ObjectDestroyedFirstDetaches) {
    fw::Window* object = nullptr;
    const Kind kind = GetParam();
    HWND hwnd = Make(kind, parent.get(), counters, false, object);
    ASSERT_NE(hwnd, nullptr);

    delete object;
    EXPECT_EQ(fw::Window::FromHandle(hwnd), nullptr);
    ASSERT_TRUE(::IsWindow(hwnd));

    // The window lives on with its own behaviour; none of it reaches the
    // deleted (poisoned) object.
    EXPECT_EQ(::SendMessageW(hwnd, kMsgPing, 0, 0), 0);
    ::SetWindowTextW(hwnd, L"still here");
    EXPECT_EQ(fw::WindowText(hwnd), L"still here");
    EXPECT_EQ(counters.pings, 0);
    ASSERT_TRUE(::DestroyWindow(hwnd));
    EXPECT_EQ(counters.finalDestroys, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Lifetime,
                         ::testing::Values(Kind::kSubclassedControl, Kind::kCustomWindow,
                                           Kind::kFormView),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(KindName(info.param));
                         });

// A taken-over control given back: its own window procedure is in place
// again and another object can take it over.
TEST(SubclassedWindow, DetachRestoresTheControl) {
    wintest::PlainWindow parent;
    wintest::PlainWindow control(WS_CHILD, parent.get());
    const LONG_PTR ownProc = ::GetWindowLongPtrW(control.get(), GWLP_WNDPROC);
    Counters first, second;
    {
        Tracked<fw::SubclassedWindow> object(first, false);
        ASSERT_TRUE(object.Attach(control.get()));
        Tracked<fw::SubclassedWindow> rival(second, false);
        EXPECT_FALSE(rival.Attach(control.get())) << "two objects bound to one window";
        EXPECT_EQ(::SendMessageW(control.get(), kMsgPing, 0, 0), 1);
    }
    EXPECT_EQ(::GetWindowLongPtrW(control.get(), GWLP_WNDPROC), ownProc)
        << "the subclass is still in place after the object went";
    EXPECT_EQ(fw::Window::FromHandle(control.get()), nullptr);

    Tracked<fw::SubclassedWindow> next(second, false);
    EXPECT_TRUE(next.Attach(control.get()));
    EXPECT_EQ(::SendMessageW(control.get(), kMsgPing, 0, 0), 1);
    next.Detach();
    EXPECT_EQ(next.hwnd(), nullptr);
    EXPECT_EQ(::SendMessageW(control.get(), kMsgPing, 0, 0), 0);
    EXPECT_EQ(first.pings, 1);
    EXPECT_EQ(second.pings, 1);
    // A detached object hears nothing of the window's end.
    ::DestroyWindow(control.get());
    EXPECT_EQ(second.finalDestroys, 0);
}

TEST(SubclassedWindow, AttachRefusesNullAndBoundWindows) {
    Counters counters;
    Tracked<fw::SubclassedWindow> object(counters, false);
    EXPECT_FALSE(object.Attach(nullptr));
    fw::FormView view(IDD_T_VIEW);
    wintest::PlainWindow host;
    ASSERT_TRUE(view.Create(host.get()));
    EXPECT_FALSE(object.Attach(view.hwnd())) << "took over a window bound to a form view";
    EXPECT_EQ(fw::Window::FromHandle(view.hwnd()), &view);
}

}  // namespace
