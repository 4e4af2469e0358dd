// The process's answerer of message boxes.
#pragma once

#include "platform/user/MessageBox.h"

#include <functional>
#include <string>

namespace sarnet {

class MessageBoxHandler {
public:
    using Function = std::function<int(HWND owner, const std::string& caption,
                                       const std::string& text, UINT type)>;

    // An empty function restores the default answerer.
    static void install(Function handler);
    // Caption and text in UTF-8.
    static int show(HWND owner, const std::string& caption, const std::string& text, UINT type);
    // The answer of the box's default button.
    static int defaultAnswer(UINT type);
};

} // namespace sarnet
