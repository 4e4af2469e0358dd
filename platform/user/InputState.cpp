/*
 * Holds the simulated screen size, cursor position and double-click time in one process-wide State
 * that is allocated once and never freed. Each getter returns a copy under its mutex, and each
 * setter checks its input under the same lock, so the cursor always stays inside the screen.
 */
#include "platform/user/InputState.h"

#include <algorithm>
#include <mutex>

namespace sarnet {
namespace {

struct State {
    std::mutex mutex;
    SIZE screen{InputState::kDefaultScreenWidth, InputState::kDefaultScreenHeight};
    POINT cursor{0, 0};
    UINT doubleClickTime = InputState::kDefaultDoubleClickTime;
};

State& state() {
    static State* instance = new State;
    return *instance;
}

} // namespace

SIZE InputState::screen() {
    std::lock_guard lock(state().mutex);
    return state().screen;
}

void InputState::setScreen(LONG width, LONG height) {
    std::lock_guard lock(state().mutex);
    auto& s = state();
    s.screen = width > 0 && height > 0 ? SIZE{width, height}
                                       : SIZE{kDefaultScreenWidth, kDefaultScreenHeight};
    // Shrinking the screen pulls the cursor in: at 800 x 600, a cursor at (1000, 700) becomes
    // (799, 599).
    s.cursor.x = std::clamp<LONG>(s.cursor.x, 0, s.screen.cx - 1);
    s.cursor.y = std::clamp<LONG>(s.cursor.y, 0, s.screen.cy - 1);
}

POINT InputState::cursor() {
    std::lock_guard lock(state().mutex);
    return state().cursor;
}

void InputState::setCursor(LONG x, LONG y) {
    std::lock_guard lock(state().mutex);
    auto& s = state();
    s.cursor =
        POINT{std::clamp<LONG>(x, 0, s.screen.cx - 1), std::clamp<LONG>(y, 0, s.screen.cy - 1)};
}

UINT InputState::doubleClickTime() {
    std::lock_guard lock(state().mutex);
    return state().doubleClickTime;
}

void InputState::setDoubleClickTime(UINT milliseconds) {
    std::lock_guard lock(state().mutex);
    // 0 gives kDefaultDoubleClickTime, and 9000 gives 5000.
    state().doubleClickTime =
        milliseconds == 0 ? kDefaultDoubleClickTime : std::min<UINT>(milliseconds, 5000);
}

} // namespace sarnet
