// The key rules of the Windows console, tested anywhere through a console
// input queue that holds records as the console would report them.
#include "driver/console_key.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace quintora {
namespace {

// Virtual-key codes, as Windows numbers them.
constexpr std::uint16_t keyReturn = 0x0D;
constexpr std::uint16_t keyShift = 0x10;
constexpr std::uint16_t keyControl = 0x11;
constexpr std::uint16_t keyMenu = 0x12;  // Alt
constexpr std::uint16_t keyPause = 0x13;
constexpr std::uint16_t keyCapsLock = 0x14;
constexpr std::uint16_t keyEscape = 0x1B;
constexpr std::uint16_t keySpace = 0x20;
constexpr std::uint16_t keyLeft = 0x25;
constexpr std::uint16_t keyDelete = 0x2E;
constexpr std::uint16_t keyA = 0x41;
constexpr std::uint16_t keyLeftWindows = 0x5B;
constexpr std::uint16_t keyF1 = 0x70;
constexpr std::uint16_t keyF12 = 0x7B;
constexpr std::uint16_t keyNumLock = 0x90;
constexpr std::uint16_t keyScrollLock = 0x91;

ConsoleEvent down(std::uint16_t key, std::uint16_t character = 0) {
    return {true, true, key, character};
}

ConsoleEvent up(std::uint16_t key, std::uint16_t character = 0) {
    return {true, false, key, character};
}

ConsoleEvent otherEvent() {
    return {};  // mouse, focus, window size, menu
}

class QueueOfRecords final : public ConsoleInputQueue {
public:
    explicit QueueOfRecords(std::deque<ConsoleEvent> events) : events(std::move(events)) {}

    std::optional<ConsoleEvent> peek() override {
        if (events.empty()) {
            return std::nullopt;
        }
        return events.front();
    }

    void take() override { events.pop_front(); }

    std::deque<ConsoleEvent> events;
};

TEST(ConsoleKey, WhatCountsAsAKeyPress) {
    struct Case {
        std::string name;
        ConsoleEvent event;
        bool counts;
    };

    const Case cases[] = {
        {"a letter", down(keyA, 'a'), true},
        {"Ctrl with a letter (a control character)", down(keyA, 0x01), true},
        {"space", down(keySpace, ' '), true},
        {"Enter", down(keyReturn, '\r'), true},
        {"Escape", down(keyEscape, 0x1B), true},
        {"a character beyond ASCII", down(0xDE, 0x00E4), true},
        {"F1", down(keyF1), true},
        {"F12", down(keyF12), true},
        {"a cursor key", down(keyLeft), true},
        {"Delete", down(keyDelete), true},
        {"Shift alone", down(keyShift), false},
        {"Ctrl alone", down(keyControl), false},
        {"Alt alone", down(keyMenu), false},
        {"Caps Lock", down(keyCapsLock), false},
        {"Num Lock", down(keyNumLock), false},
        {"Scroll Lock", down(keyScrollLock), false},
        {"the Windows key alone", down(keyLeftWindows), false},
        {"Pause", down(keyPause), false},
        {"a letter going up", up(keyA, 'a'), false},
        {"F1 going up", up(keyF1), false},
        {"another event", otherEvent(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countsAsKeyPress(c.event), c.counts);
    }
}

TEST(ConsoleKey, EventsThatDoNotCountAreTakenOnTheWayToAKey) {
    QueueOfRecords queue({down(keyShift), otherEvent(), up(keyShift), down(keyA, 'A'), up(keyA)});
    EXPECT_TRUE(keyPressWaiting(queue));
    ASSERT_EQ(queue.events.size(), 2u);  // the key press stays until it is read
    EXPECT_TRUE(keyPressWaiting(queue));
    takeWaitingKeyPress(queue);
    EXPECT_FALSE(keyPressWaiting(queue));
    EXPECT_TRUE(queue.events.empty());  // its key-up went too: it does not count
}

TEST(ConsoleKey, OnlyEventsThatDoNotCountMeanNoKey) {
    QueueOfRecords queue({down(keyControl), up(keyControl), otherEvent(), down(keyCapsLock)});
    EXPECT_FALSE(keyPressWaiting(queue));
    EXPECT_TRUE(queue.events.empty());
    takeWaitingKeyPress(queue);  // nothing to take: returns at once
    EXPECT_TRUE(queue.events.empty());
}

TEST(ConsoleKey, ReadingTakesOneKeyPressOfMany) {
    QueueOfRecords queue({down(keyA, 'a'), down(keyF1), down(keySpace, ' ')});
    takeWaitingKeyPress(queue);
    ASSERT_EQ(queue.events.size(), 2u);
    EXPECT_EQ(queue.events.front().virtualKey, keyF1);
}

}  // namespace
}  // namespace quintora
