#pragma once
// The check the form-stream suites make of bad input: reading the text fails with a read
// error at a line and column, whose message says where and why. Windowless, as the
// suites that use it.

#include "host/Streaming.h"

#include <gtest/gtest.h>

namespace streamtest {

// Reading text into root raises EFormReadError at line and column (0: at any column) whose
// message starts with that position and holds says.
inline ::testing::AssertionResult ReadFailsAt(const host::String& text, host::TComponent* root, int line, int column,
                                              const host::String& says) {
    try {
        host::ReadComponentText(text, root);
    } catch (const host::EFormReadError& e) {
        const host::String& message = e.Message();
        const host::String prefix = host::Format(L"Line %d, column %d: ", {e.Line(), e.Column()});
        if (e.Line() == line && (column == 0 || e.Column() == column) && message.rfind(prefix, 0) == 0 &&
            message.find(says) != host::String::npos)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "expected line " << line << ", column " << column << " and \""
                                             << host::ToUtf8(says) << "\", got: " << host::ToUtf8(message);
    }
    return ::testing::AssertionFailure() << "no error";
}

}  // namespace streamtest
