#include "host/Classes.h"

#include <gtest/gtest.h>

using namespace host;

TEST(CommaText, WritesQuotedOnlyWhenNeeded) {
    TStringList l;
    l.Add(L"Red");
    l.Add(L"Dark Blue");
    EXPECT_EQ(l.CommaText(), L"Red,\"Dark Blue\"");
}
