// The listener list of the account and the updater.
#include "platform/listeners/listener_list.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik {
namespace {

TEST(ListenerList, everyListenerHearsInTheOrderAddedUntilRemoved) {
    ListenerList<const std::string&> list;
    std::string heard;
    const int a = list.add([&](const std::string& s) { heard += "a" + s; });
    list.add([&](const std::string& s) { heard += "b" + s; });
    list.notify("1");
    list.remove(a);
    list.remove(a);  // twice is harmless
    // Only b is left to hear this one, which adds "b2" to "a1b1".
    list.notify("2");
    EXPECT_EQ(heard, "a1b1b2");
}

TEST(ListenerList, aListenerMayRemoveItselfWhileHearing) {
    ListenerList<> list;
    int calls = 0;
    int token = 0;
    // The token is known only after add() returns, so the listener captures the variable by
    // reference and reads it when called.
    token = list.add([&] {
        ++calls;
        list.remove(token);
    });
    list.notify();
    // The list is empty by now; the count stays at 1.
    list.notify();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tovik
